#pragma once

#include <QByteArray>
#include <QString>

// A named POSIX shared-memory block private to the user: the name gets the
// exchange prefix in front (exchangeprefix.h) and the user id appended, a new
// block is made with mode 0600, and an existing one is used only when we own
// it and nobody else may read or write it.
//
// Any local user can create a name in /dev/shm first. When the plain name
// is held by another user (or is open to others), the creating side takes
// the plain name with a random part appended, which nobody else can guess,
// and publishes it in a file of our private runtime folder; the opening
// side follows a published name. notice() then says which name is in use.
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
    // Removes the name from the system, and a published name with it; the
    // mapping stays valid until detach.
    void unlink();

    // For a block that another process creates: when the plain name is
    // held by someone else, publishes a name of ours for that process to
    // create (keeping one published before) and says so in notice(); when
    // the plain name is free or ours, withdraws a published one. True when
    // a published name is in place.
    bool reserveName();

    bool isAttached() const { return m_data != nullptr; }
    bool createdHere() const { return m_created; }
    char *data() const { return m_data; }
    qint64 size() const { return m_size; }
    QString errorString() const { return m_error; }
    QByteArray systemName() const { return m_systemName; }
    // The plain name was found held by someone else at the last attach.
    bool nameTaken() const { return m_nameTaken; }
    // Which name is used instead of the plain one, and why; empty while
    // the plain name is used.
    QString notice() const { return m_notice; }

    // The file in the runtime folder that publishes the name in use for
    // the block called name (prefixed like the block); empty when there is
    // no private runtime folder.
    static QString publishedFile(const QString &name);

private:
    enum class Holder { Free, Ours, Other, Unknown };
    Holder holderOfPlainName(QString *why) const;
    bool mapOpened(int fd, bool readOnly);
    bool createFallback(const QString &why);
    void setNotice(const QString &why, const QByteArray &used);

    QString m_name;
    QByteArray m_plainName;
    QByteArray m_systemName;
    qint64 m_wanted;
    qint64 m_size = 0;
    char *m_data = nullptr;
    bool m_created = false;
    bool m_nameTaken = false;
    QString m_error;
    QString m_notice;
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
