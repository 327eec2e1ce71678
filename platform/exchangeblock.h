#pragma once

#include "platform/sharedblock.h"

// The "SIVANO_XCHANGE" block shared with a second instance and the browser
// side. Only the fields the program reads or writes so far have accessors;
// the offsets of the whole layout are fixed here.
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

    ExchangeBlock();

    // The running instance creates the block (or takes over its own);
    // a second instance only opens it.
    bool create() { return m_block.attach(SharedBlock::Mode::CreateOrOpen); }
    bool open() { return m_block.attach(SharedBlock::Mode::OpenExisting); }
    void close() { m_block.detach(); }
    void unlink() { m_block.unlink(); }
    bool isOpen() const { return m_block.isAttached(); }
    bool createdHere() const { return m_block.createdHere(); }
    QString errorString() const { return m_block.errorString(); }

    QString FilePath() const { return text(FilePathOffset); }
    void SetFilePath(const QString &path) { setText(FilePathOffset, path); }

private:
    QString text(int offset) const;
    void setText(int offset, const QString &value);

    SharedBlock m_block;
};
