/*
 * Start points are the addresses a project begins from: web, FTP and news. Each is saved as a
 * "StartPoint" element whose "Type" attribute picks the class on load. TStartPoints owns them in
 * order; its LoadFromXml checks that every child has a type before adding any, then appends them
 * and gives repeated identifiers fresh ones. A web start point filters found links by its mask,
 * which is a wildcard or, when Expert, a regular expression. It also filters by levels:
 * ComputeLevels counts a link as one step in when it lies under the base folder and one step out
 * otherwise, and WithinLevels compares those counts with limits where a negative limit means none.
 */
#include "core/engine/startpoint.h"

#include "contract/plugindownload.h"
#include "core/engine/projectservices.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "base/utils.h"
#include "base/xmldocument.h"

#include <QRegularExpression>
#include <QSet>

#include <limits>

namespace {

// Clamps instead of wrapping, so a stored 5000000000 becomes 2147483647 rather than a negative
// level.
qint32 toInt32(qint64 value)
{
    return qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// The extension of the last name of an address, with its dot.
QString addressExtension(const QString &url)
{
    for (qsizetype i = url.size() - 1; i >= 0; --i) {
        const QChar c = url.at(i);
        if (c == QLatin1Char('.'))
            return url.mid(i);
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            break;
    }
    return QString();
}

// Lower case, without the first "www." and the first scheme prefix, so that
// addresses with and without them compare alike.
QString levelKey(const QString &address)
{
    QString s = address.toLower();
    for (const QLatin1String prefix : {QLatin1String("www."), QLatin1String("http://"), QLatin1String("https://"),
                                       QLatin1String("ftp://")}) {
        const qsizetype at = s.indexOf(prefix);
        if (at >= 0)
            s.remove(at, prefix.size());
    }
    return s;
}

QRegularExpression maskExpression(const QString &mask)
{
    // The mask is used unanchored, so Accept passes an address when the expression matches any
    // part of it.
    return QRegularExpression(mask);
}

} // namespace

// --- TStartPoint -------------------------------------------------------------

TStartPoint::TStartPoint()
    : Id(QString::number(ProjectServices().newId()))
{
}

TStartPoint::~TStartPoint() = default;

// All three children are required. A status outside 0..255 becomes 255 rather than being truncated
// into range.
bool TStartPoint::LoadFromXml(const XmlElement *element)
{
    if (!element)
        return false;
    const XmlElement *address = element->child(QStringLiteral("Address"));
    const XmlElement *status = element->child(QStringLiteral("Status"));
    const XmlElement *id = element->child(QStringLiteral("Id"));
    if (!address || !status || !id)
        return false;
    Address = address->value();
    Id = id->value();
    const qint64 s = status->intValue(255);
    Status = quint8(s >= 0 && s <= 255 ? s : 255);
    return true;
}

void TStartPoint::SaveToXml(XmlElement *element) const
{
    element->setName(QStringLiteral("StartPoint"));
    element->setAttribute(QStringLiteral("Type"), TypeName());
    element->addChild(QStringLiteral("Address"), Address);
    element->addChild(QStringLiteral("Status"), QString::number(Status));
    element->addChild(QStringLiteral("Id"), Id);
}

// The base class lets every address pass; TWStartPoint narrows this with its mask.
bool TStartPoint::Accept(const QString &) const
{
    return true;
}

QString CutUrlParameters(const QString &url)
{
    int slashes = 0;
    for (qsizetype i = 0; i < url.size(); ++i) {
        const QChar c = url.at(i);
        if (c == QLatin1Char('/'))
            ++slashes;
        else if (c == QLatin1Char(';') || c == QLatin1Char('?') || (c == QLatin1Char(':') && slashes >= 3))
            return url.left(i);
    }
    return url;
}

// --- TWStartPoint ------------------------------------------------------------

QString TWStartPoint::TypeName() const
{
    return QStringLiteral("Http");
}

bool TWStartPoint::LoadFromXml(const XmlElement *element)
{
    if (!TStartPoint::LoadFromXml(element))
        return false;
    // A missing value reads as -1, which WithinLevels treats as no limit.
    LevelIn = toInt32(element->childInt(QStringLiteral("LevelIn"), -1));
    LevelOut = toInt32(element->childInt(QStringLiteral("LevelOut"), -1));
    Level = toInt32(element->childInt(QStringLiteral("Level"), -1));
    const XmlElement *mask = element->child(QStringLiteral("Mask"));
    Mask = mask ? mask->value() : QString();
    // Without a mask or its Expert attribute the load fails, though the levels and mask read so
    // far stay set.
    if (!mask || !mask->hasAttribute(QStringLiteral("Expert")))
        return false;
    bool ok = false;
    Expert = XmlElement::parseBool(mask->attribute(QStringLiteral("Expert")), &ok);
    if (!ok)
        return false;
    // An invalid expression is only logged here; from then on Accept refuses every address for
    // this start point.
    if (Expert && !TSUtils::TrimControls(Mask).isEmpty()) {
        const QRegularExpression re = maskExpression(Mask);
        if (!re.isValid())
            ProjectServices().log(QStringLiteral("Start point ") + Address
                                  + QStringLiteral(": the mask is not a valid regular expression (")
                                  + re.errorString() + QStringLiteral("); it lets no address pass"));
    }
    return true;
}

void TWStartPoint::SaveToXml(XmlElement *element) const
{
    TStartPoint::SaveToXml(element);
    element->addChild(QStringLiteral("LevelIn"), QString::number(LevelIn));
    element->addChild(QStringLiteral("LevelOut"), QString::number(LevelOut));
    element->addChild(QStringLiteral("Level"), QString::number(Level));
    element->addChild(QStringLiteral("Mask"), Mask)->setBoolAttribute(QStringLiteral("Expert"), Expert);
}

bool TWStartPoint::Accept(const QString &url) const
{
    // A mask of only control characters counts as empty and lets everything pass.
    if (TSUtils::TrimControls(Mask).isEmpty())
        return true;
    if (!Expert)
        return TSUtils::MatchWildcard(Mask, url);
    const QRegularExpression re = maskExpression(Mask);
    return re.isValid() && re.match(url).hasMatch();
}

void TWStartPoint::ComputeLevels(TPluginDownload *page, const QString &link, qint32 &levelIn, qint32 &levelOut) const
{
    const QString base = levelKey(GetBaseDir());
    levelIn = page ? page->GetValue(QStringLiteral("levelin")).trimmed().toInt() : 0;
    levelOut = page ? page->GetValue(QStringLiteral("levelout")).trimmed().toInt() : 0;
    if (!base.isEmpty() && levelKey(link).startsWith(base))
        ++levelIn;
    else
        ++levelOut;
}

bool TWStartPoint::WithinLevels(qint32 levelIn, qint32 levelOut, const QString &url) const
{
    // Images are fetched whatever their depth, so a page within the limits keeps its pictures.
    if (TSucker::ExtensionInList(addressExtension(url), Strings::ImageExtensions))
        return true;
    if (LevelIn >= 0 && levelIn > LevelIn)
        return false;
    if (LevelOut >= 0 && levelOut > LevelOut)
        return false;
    // The sum is taken in 64 bits so two counts near the 32-bit maximum cannot overflow past the
    // check.
    if (Level >= 0 && qint64(levelIn) + levelOut > Level)
        return false;
    return true;
}

QString TWStartPoint::GetBaseDir() const
{
    const QString s = CutUrlParameters(Address);
    qsizetype p = s.size() - 1;
    bool named = false;  // the last segment looks like a file or host name
    for (; p >= 0; --p) {
        const QChar c = s.at(p);
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            break;
        if (c == QLatin1Char('.') || c == QLatin1Char(':') || c == QLatin1Char(';') || c == QLatin1Char('?'))
            named = true;
    }
    if (!named)
        return s.endsWith(QLatin1Char('/')) ? s : s + QLatin1Char('/');
    if (p < 0)
        return QString();
    // A bare host right after "scheme://" is itself the folder.
    const qsizetype scheme = s.indexOf(QLatin1String("://"));
    if (scheme >= 0 && p == scheme + 2)
        return s + QLatin1Char('/');
    return s.left(p + 1);
}

// --- TFStartPoint ------------------------------------------------------------

QString TFStartPoint::TypeName() const
{
    return QStringLiteral("Ftp");
}

bool TFStartPoint::LoadFromXml(const XmlElement *element)
{
    if (!TStartPoint::LoadFromXml(element))
        return false;
    Level = toInt32(element->childInt(QStringLiteral("Level"), -1));
    return true;
}

void TFStartPoint::SaveToXml(XmlElement *element) const
{
    TStartPoint::SaveToXml(element);
    element->addChild(QStringLiteral("Level"), QString::number(Level));
}

// --- TNStartPoint ------------------------------------------------------------

QString TNStartPoint::TypeName() const
{
    return QStringLiteral("Nntp");
}

bool TNStartPoint::LoadFromXml(const XmlElement *element)
{
    if (!TStartPoint::LoadFromXml(element))
        return false;
    LastHeader = toInt32(element->childInt(QStringLiteral("LastHeader"), -1));
    return true;
}

void TNStartPoint::SaveToXml(XmlElement *element) const
{
    TStartPoint::SaveToXml(element);
    element->addChild(QStringLiteral("LastHeader"), QString::number(LastHeader));
}

// --- TStartPoints ------------------------------------------------------------

TStartPoints::TStartPoints() = default;
TStartPoints::~TStartPoints() = default;

TStartPoint *TStartPoints::GetItem(int index) const
{
    // An index out of range gives null rather than failing.
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

template<typename T>
T *TStartPoints::append()
{
    auto item = std::make_unique<T>();
    T *raw = item.get();
    m_items.push_back(std::move(item));
    return raw;
}

TWStartPoint *TStartPoints::AddWeb()
{
    return append<TWStartPoint>();
}

TFStartPoint *TStartPoints::AddFtp()
{
    return append<TFStartPoint>();
}

TNStartPoint *TStartPoints::AddNntp()
{
    return append<TNStartPoint>();
}

// The type is matched without regard to case. An unknown or missing type adds nothing and gives
// null.
TStartPoint *TStartPoints::AddFromXml(const XmlElement *element)
{
    const QString type = element ? element->attribute(QStringLiteral("Type")) : QString();
    TStartPoint *point = nullptr;
    if (type.compare(QLatin1String("Http"), Qt::CaseInsensitive) == 0)
        point = AddWeb();
    else if (type.compare(QLatin1String("Ftp"), Qt::CaseInsensitive) == 0)
        point = AddFtp();
    else if (type.compare(QLatin1String("Nntp"), Qt::CaseInsensitive) == 0)
        point = AddNntp();
    if (point)
        point->LoadFromXml(element);
    return point;
}

// The removed point is handed to the caller; an index out of range gives null and changes nothing.
std::unique_ptr<TStartPoint> TStartPoints::Delete(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    auto item = std::move(m_items[size_t(index)]);
    m_items.erase(m_items.begin() + index);
    return item;
}

bool TStartPoints::LoadFromXml(const XmlElement *element)
{
    if (!element)
        return false;
    const QList<XmlElement *> children = element->children();
    // A start point without a type makes the whole file unreadable: check
    // them all before any is added.
    for (const XmlElement *child : children) {
        if (!child->hasAttribute(QStringLiteral("Type")))
            return false;
    }
    // Identifiers already in the list are included, so points loaded into a non-empty list cannot
    // clash with those already there.
    QSet<QString> ids;
    for (int i = 0; i < Count(); ++i)
        ids.insert(GetItem(i)->Id);
    for (const XmlElement *child : children) {
        TStartPoint *point = AddFromXml(child);
        if (!point)
            continue;
        // Identifiers name start points in the views; a repeated one (a
        // hand-edited file, or one made across sessions) gets a fresh one.
        if (ids.contains(point->Id)) {
            const QString old = point->Id;
            // Drawing continues until an identifier is unused, whether by a point already in the
            // list or by one loaded earlier in this call.
            do {
                point->Id = QString::number(ProjectServices().newId());
            } while (ids.contains(point->Id));
            ProjectServices().log(QStringLiteral("Start point ") + point->Address + QStringLiteral(": identifier ")
                                  + old + QStringLiteral(" is used twice; it becomes ") + point->Id);
        }
        ids.insert(point->Id);
    }
    return true;
}

void TStartPoints::SaveToXml(XmlElement *element) const
{
    element->setName(QStringLiteral("StartPoints"));
    for (const auto &point : m_items)
        point->SaveToXml(element->addChild(QStringLiteral("StartPoint")));
}

int TStartPoints::CountNew() const
{
    int n = 0;
    // Only start points whose Status is exactly 1 are counted.
    for (const auto &point : m_items)
        n += point->Status == 1 ? 1 : 0;
    return n;
}
