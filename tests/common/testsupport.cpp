/*
 * Points SIVANO_HOME at the temporary folder while the object lives, then restores or unsets the
 * earlier value.
 */
#include "testsupport.h"

TempProgramFolder::TempProgramFolder()
{
    m_hadPrevious = qEnvironmentVariableIsSet("SIVANO_HOME");
    m_previous = qgetenv("SIVANO_HOME");
    qputenv("SIVANO_HOME", m_dir.path().toUtf8());
}

TempProgramFolder::~TempProgramFolder()
{
    if (m_hadPrevious)
        qputenv("SIVANO_HOME", m_previous);
    else
        qunsetenv("SIVANO_HOME");
}
