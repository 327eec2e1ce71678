#include "contract/zrtranslator.h"

#include "base/xmldocument.h"

ZrTranslator::ZrTranslator() = default;
ZrTranslator::~ZrTranslator() = default;

bool ZrTranslator::LoadFromFile(const QString &fileName, QString *error)
{
    auto document = std::make_unique<XmlDocument>();
    if (!document->loadFromFile(fileName)) {
        if (error)
            *error = QStringLiteral("Language not applied: %1").arg(document->errorString());
        return false;
    }
    m_document = std::move(document);
    m_fileName = fileName;
    VarMessages.translate(*m_document->root());
    if (error)
        error->clear();
    return true;
}

const XmlElement *ZrTranslator::Root() const
{
    return m_document ? m_document->root() : nullptr;
}

void ZrTranslator::Translate(QWidget *) const
{
}

QHash<QString, QString> ZrTranslator::Messages() const
{
    QHash<QString, QString> messages;
    const XmlElement *section = m_document ? m_document->root()->child(QLatin1String(TranslatorStrings::SectionName)) : nullptr;
    if (!section)
        return messages;
    for (const XmlElement *item : section->children()) {
        const QString text = item->value().isEmpty() ? item->attribute(QStringLiteral("Value")) : item->value();
        if (!text.isEmpty() && !messages.contains(item->name().toLower()))
            messages.insert(item->name().toLower(), text);
    }
    return messages;
}
