#pragma once

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class TDownloadTexts;

namespace Ui {
class TfoDownloadProperties;
}

// What the properties window of a download shows, and the fields the user
// may change there.
struct TDownloadFacts
{
    // A range of the file, both ends included.
    struct Part
    {
        qint64 From = 0;
        qint64 To = 0;
        bool Received = false;
        bool operator==(const Part &other) const = default;
    };

    QString Url;
    // False where the protocol sends no referer.
    bool WithReferer = true;
    QString Referer;
    QString FileName;
    // A running transfer writes its file: the name cannot change now.
    bool FileFixed = false;
    qint64 Size = -1; // -1: not known yet
    qint64 Received = 0;
    quint8 Status = 0;
    // Why it failed or was refused, as the download said it.
    QString Reason;
    QList<Part> Parts;
    QString User;
    QString Password;
    quint8 Priority = 0;
    // 0: the protocol fetches a file in one piece.
    int ThreadsCount = 0;
    // -1: the protocol does not try again.
    int Retries = -1;
    QDateTime ServerDate;
    QDateTime FileDate;

    // The parts of a file of size bytes of which the missing ranges (start,
    // length; a length of -1 runs to the end) are not yet on disk.
    static QList<Part> PartsOf(qint64 size, const QList<QPair<qint64, qint64>> &missing);
    // The priority a stored value is shown with, here and in the lists:
    // 0 to 5 as they are, any other value (the default 100 among them) as
    // Normal, which is how the queue takes it.
    static int ShownPriority(int priority) { return priority >= 0 && priority <= 5 ? priority : 3; }
};

// The properties window of one download: what it is, how far it got and
// why it stopped; OK hands the changed fields to the download, Cancel
// leaves it as it was. It is deleted when it closes. texts must outlive it.
class TfoDownloadProperties : public QDialog
{
    Q_OBJECT

public:
    using Apply = std::function<void(const TDownloadFacts &)>;

    TfoDownloadProperties(const TDownloadFacts &facts, const TDownloadTexts &texts, Apply apply,
                          QWidget *parent = nullptr);
    ~TfoDownloadProperties() override;

    // A download's window, kept in window: brought to the front when it
    // shows, else opened anew with the facts asked for now.
    static void Open(QPointer<TfoDownloadProperties> &window, const std::function<TDownloadFacts()> &facts,
                     const TDownloadTexts &texts, Apply apply);

    // The assistant's page for the window, played on F1.
    static constexpr const char *HelpPage = "Main_DownloadProperties";

    // The facts with the user's changes.
    TDownloadFacts Edited() const;
    void accept() override;

    std::unique_ptr<Ui::TfoDownloadProperties> ui;

protected:
    // A change of language: the captions, the status and the parts' states
    // in the language the texts now hold.
    void changeEvent(QEvent *event) override;

private:
    void fill(const TDownloadFacts &facts);
    void translate();
    void showStates();

    TDownloadFacts m_facts;
    // The plug-in's texts, which follow the program's language; they outlive
    // the window, which its download closes when it goes.
    const TDownloadTexts &m_texts;
    Apply m_apply;
};
