/*
 * Tests the chooser that uses Qt's dialogs and the scripted chooser used by the window tests.
 * onNextDialog schedules a zero-delay timer before a chooser call opens its modal dialog. The
 * timer then fires inside that dialog's own loop, finds it as the active modal widget, and accepts
 * or rejects it as a user would. ChooserScope puts a scripted chooser in place of
 * Chooser::current() for as long as the scope lives.
 */
#include "common/scriptedchooser.h"
#include "common/testsupport.h"
#include "ui/chooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs act on the modal dialog of type T that opens next.
template<typename T>
void onNextDialog(std::function<void(T *)> act)
{
    // Must be called before the dialog opens, because the timer runs only once the dialog's modal
    // loop starts.
    QTimer::singleShot(0, [act] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        act(dialog);
    });
}

} // namespace

// The program's chooser is Qt's dialogs; the scripted one stands in for the
// user in the window tests.
class TestChooser : public QObject
{
    Q_OBJECT

private slots:
    void saveBoxAddsTheSuffixAndReportsTheFilter()
    {
        QTemporaryDir dir;
        FileRequest request;
        request.Caption = QStringLiteral("Export");
        request.Folder = dir.path();
        request.Filters = {QStringLiteral("Web page (*.html)"), QStringLiteral("Comma text (*.csv)")};
        request.FilterIndex = 0;
        request.DefaultSuffix = QStringLiteral("csv");
        onNextDialog<QFileDialog>([&](QFileDialog *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Export"));
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("Web page (*.html)"));
            dialog->selectNameFilter(QStringLiteral("Comma text (*.csv)"));
            // The name is typed without a suffix; the returned path gets .csv, and FilterIndex
            // reports the filter picked in the box.
            dialog->selectFile(QStringLiteral("list"));
            static_cast<QDialog *>(dialog)->accept();
        });
        QCOMPARE(Chooser::current().saveFile(nullptr, request), dir.filePath(QStringLiteral("list.csv")));
        QCOMPARE(request.FilterIndex, 1);
    }

    void cancelledBoxesAnswerNothing()
    {
        FileRequest request;
        request.FilterIndex = 3;
        onNextDialog<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
        QVERIFY(Chooser::current().openFile(nullptr, request).isEmpty());
        // A cancelled open box leaves the caller's FilterIndex untouched.
        QCOMPARE(request.FilterIndex, 3);

        QString text = QStringLiteral("kept");
        onNextDialog<QInputDialog>([](QInputDialog *dialog) {
            dialog->setTextValue(QStringLiteral("typed"));
            dialog->reject();
        });
        QVERIFY(!Chooser::current().inputText(nullptr, QStringLiteral("Category"), QStringLiteral("Name"), &text));
        // Rejecting discards what was typed, and the caller's text stays as it was.
        QCOMPARE(text, QStringLiteral("kept"));

        onNextDialog<QInputDialog>([](QInputDialog *dialog) {
            // The box opens with the caller's current text already filled in.
            QCOMPARE(dialog->textValue(), QStringLiteral("kept"));
            dialog->setTextValue(QStringLiteral("typed"));
            dialog->accept();
        });
        QVERIFY(Chooser::current().inputText(nullptr, QStringLiteral("Category"), QStringLiteral("Name"), &text));
        QCOMPARE(text, QStringLiteral("typed"));
    }

    void scriptedChooserAnswersInOrderAndThenCancels()
    {
        ChooserScope scope;
        QCOMPARE(&Chooser::current(), &scope.chooser());
        // Answers are used in the order given: first a path with its filter index, then a text.
        scope->answer(QStringLiteral("/tmp/a.txt"), 1);
        scope->answer(QStringLiteral("New name"));
        FileRequest request;
        request.Caption = QStringLiteral("Open list");
        QCOMPARE(Chooser::current().openFile(nullptr, request), QStringLiteral("/tmp/a.txt"));
        QCOMPARE(request.FilterIndex, 1);
        QString text = QStringLiteral("Old name");
        QVERIFY(Chooser::current().inputText(nullptr, QStringLiteral("Rename"), QStringLiteral("Name"), &text));
        QCOMPARE(text, QStringLiteral("New name"));
        // With its answers used up, the scripted chooser cancels, so folder returns empty.
        QVERIFY(Chooser::current().folder(nullptr, QStringLiteral("Folder"), QStringLiteral("/tmp")).isEmpty());
        // Boxes records each box asked for, answered or not, with its kind, caption and starting
        // text.
        QCOMPARE(scope->Boxes.size(), 3);
        QCOMPARE(scope->Boxes.at(0).Caption, QStringLiteral("Open list"));
        QCOMPARE(scope->Boxes.at(1).Text, QStringLiteral("Old name"));
        QCOMPARE(scope->Boxes.at(2).Kind, QStringLiteral("folder"));
    }
};

QTEST_MAIN(TestChooser)
#include "tst_chooser.moc"
