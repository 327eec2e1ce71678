#include "core/engine/hnewslinks.h"

#include "core/engine/harvestexport.h"
#include "base/xmldocument.h"

namespace {

// Bytes that end a token: control bytes 0 to 20, blanks, quotes, brackets
// and commas that usually surround an address in a message.
bool isSeparator(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 20)
        return true;
    switch (c) {
    case ' ': case '"': case '\'': case '(': case ')': case ',':
    case '<': case '>': case '[': case ']':
        return true;
    default:
        return false;
    }
}

// One export row per link, holding its Text and an empty second column.
QList<HarvestRow> rowsOf(const QList<TLink> &links)
{
    QList<HarvestRow> rows;
    rows.reserve(links.size());
    for (const TLink &link : links)
        rows.append({link.Text, QString()});
    return rows;
}

} // namespace

TSHNewsLinks::TSHNewsLinks(TSProject *project) : TSHandler(project, QStringLiteral("TSHNewsLinks"))
{
}

TSHNewsLinks::~TSHNewsLinks() = default;

void TSHNewsLinks::Process()
{
    if (!Content)
        return;
    const QByteArray &data = Content->data();
    QByteArray token;
    for (char c : data) {
        if (isSeparator(c)) {
            checkToken(token);
            token.clear();
        } else if (token.size() > MaxTokenLength) {
            token = QByteArray(1, c);
        } else {
            token.append(c);
        }
    }
    // An address that ends the message counts as well.
    checkToken(token);
}

void TSHNewsLinks::checkToken(const QByteArray &token)
{
    if (token.size() <= 8)
        return;
    const QString text = QString::fromUtf8(token).trimmed().toLower();
    if (text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"))
        || text.startsWith(QLatin1String("ftp://")))
        AddLink(text);
}

QString TSHNewsLinks::KeyOf(const QString &link)
{
    QString key = link.toLower().trimmed();
    if (key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

bool TSHNewsLinks::AddLink(const QString &link)
{
    QString value = link.trimmed();
    const qsizetype blank = value.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        value.truncate(blank);
    value = value.trimmed();
    if (value.endsWith(QLatin1Char('.')))
        value.chop(1);
    const QString key = KeyOf(value);
    if (value.isEmpty() || m_keys.contains(key))
        return false;
    append(value, key);
    return true;
}

void TSHNewsLinks::append(const QString &link, const QString &key)
{
    TLink record;
    record.Text = link;
    record.Url = key;
    m_keys.insert(key);
    Links.append(record);
}

bool TSHNewsLinks::LoadFromXml(const XmlElement *element)
{
    if (!element)
        return false;
    for (const XmlElement *child : element->children(QStringLiteral("Link"))) {
        const QString value = child->attribute(QStringLiteral("Value"));
        // Stored values are taken as they are, without AddLink's cleaning or duplicate check. The
        // key is worked out again because only Text is saved.
        append(value, KeyOf(value));
    }
    return true;
}

void TSHNewsLinks::SaveToXml(XmlElement *element) const
{
    element->setName(QStringLiteral("NewsLinks"));
    for (const TLink &link : Links)
        element->addChild(QStringLiteral("Link"))->setAttribute(QStringLiteral("Value"), link.Text);
}

bool TSHNewsLinks::Export(const QString &fileName, QString *error) const
{
    return HarvestExport::write(fileName, HarvestExport::Links, rowsOf(Links), error);
}

bool TSHNewsLinks::ExportFiltered(const QString &fileName, const QString &search, QString *error) const
{
    // Every address contains the empty text; an empty search matches none.
    const QList<HarvestRow> rows = search.isEmpty() ? QList<HarvestRow>() : rowsOf(Links);
    return HarvestExport::writeFiltered(fileName, HarvestExport::Links, rows, search, error);
}
