#pragma once

#include "core/engine/project.h"

#include <QDateTime>

// A news project: fetches the messages and multi-part posts of news groups.
// Each group is a start point; its listing reports every message, and the
// project queues the ones it wants as downloads of their own. A cyclic
// project never completes: once idle it lists its groups again, from the
// last message it already has.
class TPNntp : public TSProject
{
    Q_OBJECT

public:
    // On: every part of a multi-part post is queued; off: single messages
    // and first parts only. A new project has both off; a project file
    // without them reads them as on.
    bool Binaries = false;
    bool Cyclic = false;

    QString TypeName() const override;
    void Execute() override;
    void SetValue(TPluginDownload *download, const QString &name, const QString &value) override;
    void SetStatus(quint8 status) override;
    void SaveToXml(XmlElement *element) const override;

    // News posts of this many bytes or more are not scanned by the handlers.
    static constexpr qint64 AnalyseLimit = 10240;

protected:
    bool LoadKindFromXml(const XmlElement *element) override;
    QStringList ExecuteProtocols() const override;
    // The news project queues its groups itself.
    void QueueStartPoints() override;
    bool AnalyseContent(TPluginDownload *download) const override;
    bool KeepsHistory() const override;
    bool Completing() override;

private:
    // Queues the listing of every group that is not being fetched; only the
    // new ones unless all is set.
    void queueGroups(bool all);
    bool isDownloading(const QString &url) const;
    void addMessage(TPluginDownload *listing, const QString &reference);
    // Seconds a cyclic project rests between two passes over its groups.
    qint64 cyclingSeconds() const;

    // When the last pass of a cyclic project ended; unset before the first.
    QDateTime m_passEnded;
};
