#include "core/engine/historycats.h"

#include "core/engine/history.h"
#include "core/engine/historyhost.h"
#include "base/programfolder.h"
#include "base/xmldocument.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Id of a category read without one.
constexpr qint32 NoId = -1;

} // namespace

bool TSHistoryCategory::LoadFromXml(const XmlElement *element)
{
    if (!element)
        return false;
    Name = element->attribute(QStringLiteral("Name"));
    Small = element->attribute(QStringLiteral("Small"));
    Large = element->attribute(QStringLiteral("Large"));
    Extensions = element->attribute(QStringLiteral("Extensions"));
    Auto = element->boolAttribute(QStringLiteral("Auto"), false);
    Dir = element->attribute(QStringLiteral("Dir"));
    Id = qint32(element->intAttribute(QStringLiteral("Id"), NoId));
    return true;
}

void TSHistoryCategory::SaveToXml(XmlElement *element) const
{
    element->setAttribute(QStringLiteral("Name"), Name);
    element->setAttribute(QStringLiteral("Small"), Small);
    element->setAttribute(QStringLiteral("Large"), Large);
    if (!Extensions.isEmpty())
        element->setAttribute(QStringLiteral("Extensions"), Extensions);
    element->setBoolAttribute(QStringLiteral("Auto"), Auto);
    if (!Dir.isEmpty())
        element->setAttribute(QStringLiteral("Dir"), Dir);
    element->setIntAttribute(QStringLiteral("Id"), Id);
}

void TSHistoryCategory::Assign(const TSHistoryCategory &source)
{
    Id = source.Id;
    Name = source.Name;
    // The dialog's copy may hold the resolved path of the very same icon;
    // the short name is kept then.
    if (source.Small != GetSmallIcon())
        Small = source.Small;
    if (source.Large != GetLargeIcon())
        Large = source.Large;
    Extensions = source.Extensions;
    Auto = source.Auto;
    Dir = source.GetDir();
}

QString TSHistoryCategory::GetDir() const
{
    if (Dir.isEmpty())
        return Dir;
    // Files from older versions end folders with "\".
    if (Dir.endsWith(QLatin1Char('\\')))
        return Dir.chopped(1) + QLatin1Char('/');
    return Dir.endsWith(QLatin1Char('/')) ? Dir : Dir + QLatin1Char('/');
}

QString TSHistoryCategory::iconPath(const QString &value)
{
    if (QDir::isAbsolutePath(value) && QFileInfo::exists(value))
        return value;
    // Anything else is a name in the program's own icon folder, never a
    // path relative to wherever the program happens to run.
    QString name = value;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    if (name == QLatin1String("..") || name == QLatin1String("."))
        name.clear();
    return ProgramFolder::filePath(QStringLiteral("Icons/") + name);
}

TSHistoryCategory *TSHistoryCats::Add()
{
    auto category = std::make_unique<TSHistoryCategory>();
    category->Id = freshId();
    m_items.push_back(std::move(category));
    return m_items.back().get();
}

qint32 TSHistoryCats::freshId(const QSet<qint32> &alsoTaken) const
{
    // The controller's counter restarts with every run while the ids of
    // saved categories stay: skip those already taken.
    qint32 id = HistoryHost().newId();
    for (int tries = 0; tries < 1000000 && (FindById(id) || alsoTaken.contains(id)); ++tries)
        id = HistoryHost().newId();
    return id;
}

void TSHistoryCats::Delete(qint32 id)
{
    if (TSHistory *history = HistoryHost().History)
        history->RemoveCategory(id);
    std::erase_if(m_items, [id](const auto &category) { return category->Id == id; });
}

TSHistoryCategory *TSHistoryCats::FindById(qint32 id) const
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        if ((*it)->Id == id)
            return it->get();
    }
    return nullptr;
}

TSHistoryCategory *TSHistoryCats::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[size_t(index)].get();
}

bool TSHistoryCats::LoadFromXml(const XmlElement *element)
{
    if (!element)
        return true;
    std::vector<TSHistoryCategory *> withoutId;
    for (const XmlElement *child : element->children()) {
        auto category = std::make_unique<TSHistoryCategory>();
        category->LoadFromXml(child);
        if (category->Id == NoId)
            withoutId.push_back(category.get());
        m_items.push_back(std::move(category));
    }
    // Given only now, so a fresh id never repeats one read later.
    for (TSHistoryCategory *category : withoutId)
        category->Id = freshId();
    return true;
}

void TSHistoryCats::SaveToXml(XmlElement *element) const
{
    if (!element)
        return;
    element->setName(QStringLiteral("HistoryCats"));
    for (const auto &category : m_items)
        category->SaveToXml(element->addChild(QStringLiteral("Category")));
}
