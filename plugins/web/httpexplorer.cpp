#include "httpexplorer.h"

namespace WebRover {

TfoHttpExplorer::TfoHttpExplorer(QWidget *parent)
    : TExplorerFilesForm({QStringLiteral("Filename"), QStringLiteral("Type"), QStringLiteral("Size"), QStringLiteral("Url")},
                         2, QStringLiteral("Address"), parent)
{
    setObjectName(QStringLiteral("foHttpExplorer"));
    setWindowTitle(QStringLiteral("Http Explorer"));
}

} // namespace WebRover
