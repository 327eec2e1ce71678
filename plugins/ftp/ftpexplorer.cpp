#include "ftpexplorer.h"

namespace FileRover {

TfoFtpExplorer::TfoFtpExplorer(QWidget *parent)
    : TExplorerFilesForm({QStringLiteral("Filename"), QStringLiteral("Type"), QStringLiteral("Size"),
                          QStringLiteral("Date"), QStringLiteral("Rights")},
                         2, QStringLiteral("Address "), parent)
{
    setObjectName(QStringLiteral("foFtpExplorer"));
    setWindowTitle(QStringLiteral("FTP Explorer"));
}

} // namespace FileRover
