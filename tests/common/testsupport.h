#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary program folder for one test: SIVANO_HOME points at it while
// the object lives, so nothing a test does touches the user's files.
class TempProgramFolder
{
public:
    TempProgramFolder();
    ~TempProgramFolder();

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};
