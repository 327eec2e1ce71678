#pragma once

#include <QList>

class TSProject;

// Stand-in until the projects list lands: holds the open projects without
// owning them.
class TSProjects
{
public:
    TSProjects() = default;
    ~TSProjects() = default;

    int Count() const { return int(m_items.size()); }
    TSProject *Items(int index) const { return m_items.at(index); }
    void Add(TSProject *project) { m_items.append(project); }
    // Every project with that Id leaves the list; none is destroyed.
    void Remove(qint32 id);

private:
    QList<TSProject *> m_items;
};
