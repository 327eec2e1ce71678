#pragma once

#include "core/engine/project.h"

// A news project: fetches the messages and multi-part posts of news groups.
// So far it holds what every project holds; the project file names this
// kind "Nntp".
class TPNntp : public TSProject
{
    Q_OBJECT

public:
    QString TypeName() const override;
    void SaveToXml(XmlElement *element) const override;
};
