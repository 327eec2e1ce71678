#pragma once

#include "core/engine/project.h"

// An FTP project: walks FTP folders from its start addresses.
// So far it adds the protocols it fetches and its end of project; the
// project file names this kind "Ftp".
class TPFtp : public TSProject
{
    Q_OBJECT

public:
    QString TypeName() const override;
    void SaveToXml(XmlElement *element) const override;

protected:
    QStringList ExecuteProtocols() const override;
    bool Completing() override;
};
