#pragma once

#include "core/engine/project.h"

// A web project: walks a site from its start addresses by link levels and filters.
// So far it adds the protocols it fetches and its end of project; the
// project file names this kind "Web".
class TPWeb : public TSProject
{
    Q_OBJECT

public:
    QString TypeName() const override;
    void SaveToXml(XmlElement *element) const override;

protected:
    QStringList ExecuteProtocols() const override;
    bool Completing() override;
};
