#pragma once

#include "core/engine/project.h"

// An FTP project: walks FTP folders from its start addresses.
// So far it holds what every project holds; the project file names this
// kind "Ftp".
class TPFtp : public TSProject
{
    Q_OBJECT

public:
    QString TypeName() const override;
    void SaveToXml(XmlElement *element) const override;
};
