#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Sivano"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Sivano"));
    window.show();
    return app.exec();
}
