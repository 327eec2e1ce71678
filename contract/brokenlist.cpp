/*
 * Records a download list that could not be read whole. keep copies the file aside and builds the
 * log line, message fills the user's text, and tell shows that text later. keep comes first, since
 * the copy's name decides which text message picks and fills in for %copy%.
 */
#include "contract/brokenlist.h"

#include "base/brokenfile.h"
#include "contract/downloadtexts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace BrokenList {

QString keep(const QString &fileName, const QString &reason, QString *copy)
{
    QString error;
    *copy = BrokenFile::keep(fileName, false, &error);
    QString line = QStringLiteral("Broken download list ") + fileName + QStringLiteral(" (") + reason + QLatin1Char(')');
    // With no copy, the line carries BrokenFile's error instead of a name.
    line += copy->isEmpty() ? QStringLiteral("; no copy kept: ") + error : QStringLiteral("; kept as ") + *copy;
    return line;
}

QString message(const TDownloadTexts &texts, const QString &fileName, const QString &reason, const QString &copy)
{
    QString text = copy.isEmpty() ? texts.ListBrokenNoCopy : texts.ListBroken;
    text.replace(QLatin1String("%file%"), fileName, Qt::CaseInsensitive);
    text.replace(QLatin1String("%reason%"), reason, Qt::CaseInsensitive);
    text.replace(QLatin1String("%copy%"), copy, Qt::CaseInsensitive);
    return text;
}

void tell(QObject *context, const TDownloadTexts &texts, const QString &fileName, const QString &reason,
          const QString &copy)
{
    // Without a widget application, as in a console run, there is nothing to show the box on.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // A pointer, not a copy: the box reads the texts when it appears, in the language set by then.
    const TDownloadTexts *source = &texts;
    // After any question the program is asking at its start: a box under
    // a modal one could not be answered before it.
    auto *wait = new QTimer(context);
    // Checked every 200 ms. The timer is a child of context, so it goes with context if no box was
    // shown yet.
    wait->setInterval(200);
    QObject::connect(wait, &QTimer::timeout, context, [wait, context, source, fileName, reason, copy] {
        if (QApplication::activeModalWidget())
            return;
        wait->deleteLater();
        wait->stop();
        // Not modal: the program goes on while the user reads it.
        auto *box = new QMessageBox(QMessageBox::Warning, QApplication::applicationDisplayName(),
                                    message(*source, fileName, reason, copy), QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        const QPointer<QMessageBox> shown(box);
        // When the user closes the box first, it is deleted then, shown reads null, and deleting
        // null does nothing.
        QObject::connect(context, &QObject::destroyed, [shown] { delete shown.data(); });
        box->show();
    });
    wait->start();
}

} // namespace BrokenList
