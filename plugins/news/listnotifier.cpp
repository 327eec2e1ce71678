/*
 * Reports a group-list download to the group chooser. Log lines become chooser lines, and failure
 * or success ends the chooser's listing and then shows a message box. Each report runs inside
 * Guarded. The box is queued to the application object, so it opens after the plug-in's call has
 * returned, parented to the chooser only if the chooser still exists.
 */
#include "listnotifier.h"

#include "nntpselect.h"
#include "pluginnntpexp.h"

#include "plugins/explorer/explorerboxes.h"
#include "plugins/explorer/explorertexts.h"

#include <QCoreApplication>

namespace NewsRover {

namespace {

// The box opens once the host's call has returned: a box's event loop must
// not run inside the protocol plug-in's report.
void showLater(QPointer<TfoNntpSelect> parent, const QString &text)
{
    // The lambda copies the QPointer and the text, so it still works after this notifier is gone;
    // a chooser deleted meanwhile makes data() null, and the box opens without a parent.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [parent, text] { Guarded([&] { ExplorerBoxes::current().information(parent.data(), text); }); },
        Qt::QueuedConnection);
}

} // namespace

TListNotifier::TListNotifier(TfoNntpSelect *select)
    : TGroupListNotifier(NotifierEvents::NewsGroupList)
    , Select(select)
{
}

TListNotifier::~TListNotifier()
{
    if (Select && Select->ListNotifier == this)
        Select->ListNotifier = nullptr;
}

void TListNotifier::OnLog(const TShortText &Text)
{
    // The base class handles each line before the chooser sees it.
    TGroupListNotifier::OnLog(Text);
    Guarded([&] {
        if (Select)
            Select->ListLine(Text.toString());
    });
}

void TListNotifier::ListFailed()
{
    Guarded([this] {
        const QString failed = NewsText(QStringLiteral("NewErrorList"));
        if (Select)
            Select->ListEnded(failed);
        // The failure box adds LinesText() after the message, and it is queued even when Select is
        // null.
        showLater(Select, failed + QLatin1Char('\n') + LinesText());
    });
}

void TListNotifier::GroupsDownloaded(qint64 count)
{
    Guarded([&] {
        // The group count fills the text's placeholder through formatText.
        const QString done = formatText(NewsText(QStringLiteral("GroupDownloaded")), {QString::number(count)});
        if (Select)
            Select->ListEnded(done);
        showLater(Select, done);
    });
}

} // namespace NewsRover
