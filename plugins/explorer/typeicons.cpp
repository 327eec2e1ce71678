/*
 * Maps file names to a type name and one shared icon per type, caching at two levels. IconFor
 * first resolves the type name through m_bySuffix, or asks the shell and remembers the answer by
 * suffix. It then returns the icon already stored for that name, or builds one from the small and
 * large shell icons and appends it. m_names, m_icons and m_index are kept in step, and Clear
 * empties all four containers together.
 */
#include "plugins/explorer/typeicons.h"

#include "contract/shellinfo.h"

#include <QApplication>
#include <QStyle>

namespace SIVANO_EXPLORER_NS {

QIcon TTypeIcons::IconFor(const QString &fileName, QString *typeName)
{
    // The suffix starts at the first dot, so "a.tar.gz" gives ".tar.gz"; a name with no dot gives
    // an empty suffix, which is never cached and always asks the shell.
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot);
    QString name;
    if (const auto known = m_bySuffix.constFind(suffix); !suffix.isEmpty() && known != m_bySuffix.cend()) {
        name = *known;
    } else {
        name = ShellInfo::GetShellTypeName(fileName);
        if (!suffix.isEmpty())
            m_bySuffix.insert(suffix, name);
    }
    if (typeName)
        *typeName = name;
    if (const auto known = m_index.constFind(name); known != m_index.cend())
        return m_icons.at(*known);
    QIcon both;
    for (bool large : {false, true}) {
        const QIcon each = ShellInfo::GetShellIcon(fileName, large);
        for (const QSize &size : each.availableSizes())
            both.addPixmap(each.pixmap(size));
    }
    // Without an icon theme, one built-in icon stands for every type.
    if (both.isNull() && qApp)
        both = qApp->style()->standardIcon(QStyle::SP_FileIcon);
    // m_index holds each name's position in m_names and m_icons, so all three must grow together
    // for TypeNames to stay in icon order.
    m_index.insert(name, int(m_names.size()));
    m_names.append(name);
    m_icons.append(both);
    return both;
}

void TTypeIcons::Clear()
{
    m_names.clear();
    m_icons.clear();
    m_index.clear();
    m_bySuffix.clear();
}

} // namespace SIVANO_EXPLORER_NS
