#pragma once

#include <QByteArray>
#include <QString>

// A named POSIX shared-memory block private to the user: the name gets the
// user id appended, a new block is made with mode 0600, and an existing one
// is used only when we own it and nobody else may read or write it.
class SharedBlock
{
public:
    // ReadOnly opens a block another process made and maps what it holds,
    // at most the size asked for; size() then tells how much that is.
    enum class Mode { CreateOrOpen, OpenExisting, ReadOnly };

    SharedBlock(const QString &name, qint64 size);
    ~SharedBlock();

    SharedBlock(const SharedBlock &) = delete;
    SharedBlock &operator=(const SharedBlock &) = delete;

    bool attach(Mode mode);
    void detach();
    // Removes the name from the system; the mapping stays valid until detach.
    void unlink();

    bool isAttached() const { return m_data != nullptr; }
    bool createdHere() const { return m_created; }
    char *data() const { return m_data; }
    qint64 size() const { return m_size; }
    QString errorString() const { return m_error; }
    QByteArray systemName() const { return m_systemName; }

private:
    QByteArray m_systemName;
    qint64 m_wanted;
    qint64 m_size = 0;
    char *m_data = nullptr;
    bool m_created = false;
    QString m_error;
};

// Short texts of the fixed-layout blocks: a length byte and up to 255 bytes
// of UTF-8, cut on a character boundary.
namespace ShortText {
constexpr int MaxBytes = 255;
constexpr int FieldSize = MaxBytes + 1;
QByteArray encode(const QString &text);
QString read(const char *field);
void write(char *field, const QString &text);
} // namespace ShortText
