/*
 * Collects e-mail addresses from fetched content and keeps each address once, ignoring letter
 * case, together with the page where it was first seen. Process scans the content as Latin-1 text
 * with an address pattern. ProcessFile passes only page files, except in news projects. Every find
 * goes to OnEmail before the lower-cased set m_known drops repeats. The list is saved to the
 * project file, read back from it and exported through HarvestExport.
 */
#include "core/engine/hemail.h"

#include "contract/plugindownload.h"
#include "core/engine/harvestexport.h"
#include "core/engine/project.h"
#include "core/strings.h"
#include "base/xmldocument.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QRegularExpression &addressPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("[_a-zA-Z\\d\\-\\.]+@[_a-zA-Z\\d\\-]+(\\.[_a-zA-Z\\d\\-]+)+"));
    return pattern;
}

QList<HarvestRow> rowsOf(const QList<TEmail> &emails)
{
    QList<HarvestRow> rows;
    rows.reserve(emails.size());
    for (const TEmail &email : emails)
        rows.append({email.Name, email.Page});
    return rows;
}

} // namespace

TSHEmail::TSHEmail(TSProject *project) : TSHandler(project, QStringLiteral("TSHEmail"))
{
}

TSHEmail::~TSHEmail() = default;

void TSHEmail::Process()
{
    if (!Content)
        return;
    // Byte text: each byte is one character, so nothing can fail to decode.
    const QString text = QString::fromLatin1(Content->data());
    QRegularExpressionMatchIterator matches = addressPattern().globalMatch(text);
    while (matches.hasNext())
        AddEmail(matches.next().captured(0));
}

void TSHEmail::ProcessFile(const QString &fileName)
{
    // Cleared so that, when no Download is set, this file's addresses are not credited to a page
    // left by an earlier AddAddress.
    CurrentPage.clear();
    const bool news = Project && Project->TypeName() == QLatin1String("Nntp");
    if (!news) {
        const QString ext = QFileInfo(fileName).suffix().toLower();
        // The extension is looked up with its dot in the page-extension text, so "htm" must appear
        // there as ".htm".
        if (ext.isEmpty() || !QString(Strings::PageExtensions).contains(QLatin1Char('.') + ext))
            return;
    }
    TSHandler::ProcessFile(fileName);
}

void TSHEmail::AddEmail(const QString &address)
{
    if (OnEmail)
        OnEmail(this, address);
    // OnEmail hears every find, repeats included; only the first spelling of an address is stored.
    if (m_known.contains(address.toLower()))
        return;
    append(address, Download ? Download->Url : CurrentPage);
}

void TSHEmail::AddAddress(const QString &address, const QString &page)
{
    CurrentPage = page;
    // Text without an @ is dropped, but CurrentPage has been set anyway.
    if (address.contains(QLatin1Char('@')))
        AddEmail(address);
}

void TSHEmail::append(const QString &address, const QString &page)
{
    TEmail email;
    email.Name = address;
    email.Page = page;
    email.Address = address.toLower();
    m_known.insert(email.Address);
    Emails.append(email);
}

bool TSHEmail::LoadFromXml(const XmlElement *element)
{
    if (!element)
        return false;
    for (const XmlElement *child : element->children(QStringLiteral("Email"))) {
        // A child missing either attribute fails the load, and the children read before it stay
        // added.
        if (!child->hasAttribute(QStringLiteral("Value")) || !child->hasAttribute(QStringLiteral("Page")))
            return false;
        append(child->attribute(QStringLiteral("Value")), child->attribute(QStringLiteral("Page")));
    }
    return true;
}

void TSHEmail::SaveToXml(XmlElement *element) const
{
    element->setName(QStringLiteral("Emails"));
    for (const TEmail &email : Emails) {
        XmlElement *child = element->addChild(QStringLiteral("Email"));
        child->setAttribute(QStringLiteral("Value"), email.Name);
        child->setAttribute(QStringLiteral("Page"), email.Page);
    }
}

bool TSHEmail::Export(const QString &fileName, QString *error) const
{
    return HarvestExport::write(fileName, HarvestExport::Emails, rowsOf(Emails), error);
}

bool TSHEmail::ExportFiltered(const QString &fileName, const QString &search, QString *error) const
{
    if (search.isEmpty())
        return Export(fileName, error);
    return HarvestExport::writeFiltered(fileName, HarvestExport::Emails, rowsOf(Emails), search, error);
}
