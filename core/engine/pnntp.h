#pragma once

#include "core/engine/project.h"

// A news project: fetches the messages and multi-part posts of news groups.
// So far it adds the protocols it fetches and its end of project; the
// project file names this kind "Nntp".
class TPNntp : public TSProject
{
    Q_OBJECT

public:
    QString TypeName() const override;
    void SaveToXml(XmlElement *element) const override;

    // News posts of this many bytes or more are not scanned by the handlers.
    static constexpr qint64 AnalyseLimit = 10240;

protected:
    QStringList ExecuteProtocols() const override;
    // The news project queues its groups itself.
    void QueueStartPoints() override;
    bool AnalyseContent(TPluginDownload *download) const override;
    bool KeepsHistory() const override;
    bool Completing() override;
};
