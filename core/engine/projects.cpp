#include "core/engine/projects.h"

#include "core/engine/project.h"

void TSProjects::Remove(qint32 id)
{
    m_items.removeIf([id](const TSProject *p) { return p->Id == id; });
}
