#pragma once

#include "platform/sharedblock.h"

// The "SIVANO_XCHANGE" block shared with a second instance and the browser
// side. Each field has one writer: the program writes Name, History,
// ProgramDir and LanguagePrefix; the browser side (and a second instance,
// for FilePath) writes the rest, and the program clears those after use.
class ExchangeBlock
{
public:
    static constexpr qint64 Size = 4104;
    static constexpr int NameOffset = 0;
    static constexpr int MapPendingOffset = 256;
    static constexpr int UrlOffset = 257;
    static constexpr int FilePathOffset = 513;
    static constexpr int HistoryOffset = 769;
    static constexpr int ProgramDirOffset = 3329;
    static constexpr int LanguagePrefixOffset = 3585;
    static constexpr int InterceptTextOffset = 3841;
    static constexpr int PendingCommandOffset = 4100;
    static_assert(HistoryOffset == FilePathOffset + ShortText::FieldSize);
    static_assert(ProgramDirOffset == HistoryOffset + 10 * ShortText::FieldSize);
    static_assert(InterceptTextOffset + ShortText::FieldSize == 4097);
    static_assert(PendingCommandOffset + 4 == Size);

    static constexpr int HistoryCount = 10;

    // name is the block's name without the user id; tests give their own.
    explicit ExchangeBlock(const QString &name = QStringLiteral("SIVANO_XCHANGE"));

    // The running instance creates the block (or takes over its own);
    // a second instance only opens it.
    bool create() { return m_block.attach(SharedBlock::Mode::CreateOrOpen); }
    bool open() { return m_block.attach(SharedBlock::Mode::OpenExisting); }
    void close() { m_block.detach(); }
    void unlink() { m_block.unlink(); }
    bool isOpen() const { return m_block.isAttached(); }
    bool createdHere() const { return m_block.createdHere(); }
    QString errorString() const { return m_block.errorString(); }
    // Set when the plain name is held by someone else: the name used instead.
    QString notice() const { return m_block.notice(); }
    QByteArray systemName() const { return m_block.systemName(); }

    QString Name() const { return text(NameOffset); }
    void SetName(const QString &value) { setText(NameOffset, value); }
    quint8 MapPending() const;
    void SetMapPending(quint8 value);
    QString Url() const { return text(UrlOffset); }
    void SetUrl(const QString &value) { setText(UrlOffset, value); }
    QString FilePath() const { return text(FilePathOffset); }
    void SetFilePath(const QString &path) { setText(FilePathOffset, path); }
    // index 0 to HistoryCount - 1; others read empty and write nothing.
    QString History(int index) const;
    void SetHistory(int index, const QString &value);
    QString ProgramDir() const { return text(ProgramDirOffset); }
    void SetProgramDir(const QString &value) { setText(ProgramDirOffset, value); }
    QString LanguagePrefix() const { return text(LanguagePrefixOffset); }
    void SetLanguagePrefix(const QString &value) { setText(LanguagePrefixOffset, value); }
    QString InterceptText() const { return text(InterceptTextOffset); }
    void SetInterceptText(const QString &value) { setText(InterceptTextOffset, value); }
    // Little-endian signed 32-bit; 0 means none.
    qint32 PendingCommand() const;
    void SetPendingCommand(qint32 value);

private:
    QString text(int offset) const;
    void setText(int offset, const QString &value);

    SharedBlock m_block;
};
