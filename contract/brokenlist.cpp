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
    const TDownloadTexts *source = &texts;
    QTimer::singleShot(0, context, [context, source, fileName, reason, copy] {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        // Not modal: the program goes on starting while the user reads it.
        auto *box = new QMessageBox(QMessageBox::Warning, QApplication::applicationDisplayName(),
                                    message(*source, fileName, reason, copy), QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        const QPointer<QMessageBox> shown(box);
        QObject::connect(context, &QObject::destroyed, [shown] { delete shown.data(); });
        box->show();
    });
}

} // namespace BrokenList
