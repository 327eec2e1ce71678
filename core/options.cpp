/*
 * Keeps the program's settings as children of the root of one XML document, one element per option
 * named in OptionTable, plus a second document that holds the plug-in sections. An option with no
 * element reads as its table default. Reads go through an index from option number to element,
 * which is rebuilt whenever the root or its children revision changes. Writes create the element
 * when needed, so only options that were set or loaded are saved. The ignore, extension and filter
 * lists mirror their options and write back on change, except while refillLists fills them.
 */
#include "core/options.h"

#include "base/programfolder.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

namespace {

// One table row: the element name, and the defaults that GetStr, GetBool and GetInt return when
// the option has no element. Every row carries all three defaults, whichever way the option is
// read.
struct OptionInfo
{
    const char *name;
    const char *text;  // nullptr: empty
    bool boolean;
    qint64 integer;
};

// Index, name and the three defaults of every option; the type in the
// comment is how the program reads it.
constexpr OptionInfo OptionTable[] = {
    {"MinimizeClose", nullptr, true, 0}, // 0 Boolean
    {"StartMinimized", nullptr, true, 0}, // 1 Boolean
    {"DownloadDir", nullptr, true, 0}, // 2 folder
    {"CounterType", nullptr, true, 0}, // 3 integer
    {"SelectedPage", "AllDownloads", true, 0}, // 4 text
    {"ShowDetails", nullptr, true, 0}, // 5 Boolean
    {"DetailsHeight", nullptr, true, 50}, // 6 integer
    {"TipOfTheDay", nullptr, true, 0}, // 7 Boolean
    {"DownloadHide", nullptr, true, 0}, // 8 Boolean
    {"ErrorWait", nullptr, true, 10}, // 9 integer
    {"MiscMaxDown", nullptr, true, 3}, // 10 integer
    {"NntpHosts", nullptr, true, 0}, // 11 section
    {"NntpSpool", nullptr, true, 0}, // 12 text
    {"ToolBarPositions", nullptr, true, 0}, // 13 text
    {"MonitorPrompt", nullptr, true, 0}, // 14 Boolean
    {"Proxies", nullptr, true, 0}, // 15 section
    {"AnonEmail", "anonymous@example.com", true, 0}, // 16 text
    {"ProjectHistory", nullptr, true, 0}, // 17 text
    {"LimitHistory", nullptr, true, 5000}, // 18 integer
    {"HistoryNoProject", nullptr, true, 0}, // 19 Boolean
    {"SaveHistory", nullptr, false, 0}, // 20 Boolean
    {"BinaryFirst", nullptr, true, 0}, // 21 Boolean
    {"DropVisible", nullptr, true, 0}, // 22 Boolean
    {"DropAlpha", nullptr, true, 200}, // 23 integer
    {"DropTop", nullptr, true, 0}, // 24 integer
    {"DropLeft", nullptr, true, 0}, // 25 integer
    {"DropSize", nullptr, true, 0}, // 26 unused
    {"NntpCycling", nullptr, true, 30}, // 27 integer
    {"ConfHistory", nullptr, true, 0}, // 28 Boolean
    {"ConfProject", nullptr, true, 0}, // 29 Boolean
    {"ConfDown", nullptr, true, 0}, // 30 Boolean
    {"MainWidth", nullptr, true, 400}, // 31 integer
    {"MainHeight", nullptr, true, 600}, // 32 integer
    {"MainTop", nullptr, true, 0}, // 33 integer
    {"MainLeft", nullptr, true, 0}, // 34 integer
    {"ProjectSound", nullptr, false, 0}, // 35 Boolean
    {"NoSound", nullptr, false, 0}, // 36 Boolean
    {"RememberDir", nullptr, false, 0}, // 37 Boolean
    {"ThreadPriority", nullptr, true, 3}, // 38 integer
    {"DownloadPriority", nullptr, true, 100}, // 39 integer
    {"AvoidCollisions", nullptr, true, 0}, // 40 Boolean
    {"RetrieveDate", nullptr, true, 0}, // 41 Boolean
    {"MonitorCtrl", nullptr, false, 0}, // 42 Boolean
    {"MonitorDisabled", nullptr, false, 0}, // 43 Boolean
    {"MonitorExplorer", nullptr, true, 0}, // 44 Boolean
    {"MonitorIgnore", nullptr, true, 0}, // 45 text
    {"MonitorExt", ".zip,.exe,.rar,.ace,.tar", true, 0}, // 46 text
    {"MonitorNetscape", nullptr, true, 0}, // 47 Boolean
    {"MonitorClipboard", nullptr, false, 0}, // 48 Boolean
    {"MinimizeTray", nullptr, true, 0}, // 49 Boolean
    {"MinimizeDone", nullptr, false, 0}, // 50 Boolean
    {"AutoRestore", nullptr, true, 0}, // 51 Boolean
    {"AutoCloseMsg", nullptr, true, 0}, // 52 Boolean
    {"LaunchWindows", nullptr, true, 0}, // 53 Boolean
    {"HintsDisabled", nullptr, false, 0}, // 54 Boolean
    {"HintsMinimized", nullptr, true, 0}, // 55 Boolean
    {"AutoCloseDelay", nullptr, true, 5}, // 56 integer
    {"ShowGrids", nullptr, true, 0}, // 57 Boolean
    {"ShowBar", nullptr, true, 0}, // 58 Boolean
    {"RestoreSimple", nullptr, false, 0}, // 59 Boolean
    {"DisplaySmallSize", nullptr, true, 0}, // 60 Boolean
    {"UseLog", nullptr, true, 0}, // 61 Boolean
    {"Columns", nullptr, true, 0}, // 62 section
    {"DetailLog", nullptr, false, 0}, // 63 Boolean
    {"Filtering", nullptr, true, 0}, // 64 Boolean
    {"Filters", nullptr, true, 0}, // 65 section
    {"BarWidth", nullptr, true, 100}, // 66 integer
    {"WebNoDialog", nullptr, true, 0}, // 67 Boolean
    {"Language", nullptr, true, 0}, // 68 text
    {"HintNewDownload", nullptr, true, 0}, // 69 Boolean
    {"HintDownEnd", nullptr, true, 0}, // 70 Boolean
    {"HintDownError", nullptr, true, 0}, // 71 Boolean
    {"HintPrjEnded", nullptr, true, 0}, // 72 Boolean
    {"HintSpamKilled", nullptr, true, 0}, // 73 Boolean
    {"HintPopupKilled", nullptr, false, 0}, // 74 Boolean
    {"Antivirus", nullptr, true, 0}, // 75 text
    {"AntivirusParams", "%file%", true, 0}, // 76 text
    {"AntiExtensions", nullptr, true, 0}, // 77 text
    {"DownloadPaths", nullptr, true, 0}, // 78 text
    {"ProjectAutoSave", nullptr, true, 15}, // 79 integer
    {"AddUrlsWidth", nullptr, true, 450}, // 80 integer
    {"AddUrlsHeight", nullptr, true, 420}, // 81 integer
    {"SupportRobot", nullptr, false, 0}, // 82 Boolean
    {"LastUpdateCheck", nullptr, true, 0}, // 83 integer
    {"NoHintsNNTP", nullptr, true, 0}, // 84 Boolean
    {"OptionsWidth", nullptr, true, 0}, // 85 integer
    {"OptionsHeight", nullptr, true, 0}, // 86 integer
    {"Scheduler", nullptr, true, 0}, // 87 section
    {"ShowDownloadsTray", nullptr, false, 0}, // 88 Boolean
    {"AutoShowDownloads", nullptr, false, 0}, // 89 Boolean
    {"DetailedDownProp", nullptr, true, 0}, // 90 Boolean
    {"DisableMentorix", nullptr, false, 0}, // 91 Boolean
    {"SpeedIndicator", nullptr, false, 0}, // 92 Boolean
    {"MonitorLeech", nullptr, true, 0}, // 93 Boolean
    {"AutoDownloads", nullptr, true, 5}, // 94 integer
    {"DownAutoStart", nullptr, true, 0}, // 95 Boolean
    {"DownAutoExecute", nullptr, false, 0}, // 96 Boolean
};
// A row's position is its option index, so the table must stay in step with the opt constants.
// This check catches only a difference in the count.
static_assert(std::size(OptionTable) == OptionCount);

const QString PluginsName = QStringLiteral("Plugins");
const QString FiltersName = QStringLiteral("Filters");
const QString FilterItemName = QStringLiteral("Item");
const QString FilterValueName = QStringLiteral("Value");
const QString MaxDownloadsName = QStringLiteral("MaxDownloads");
// The download limit per protocol when a plug-in section has no MaxDownloads.
constexpr qint64 DefaultMaxDownloads = 3;
// The relaunch setting is the existence of this file in the program folder, kept outside the
// settings document.
constexpr const char *RelaunchFile = "relaunch.dat";

// Guards every table access. An index out of range reads as empty, false or 0 and is never
// written.
bool validIndex(int index)
{
    return index >= 0 && index < OptionCount;
}

// A name with each character folded as the element look-ups fold it when
// they ignore case.
QString foldedName(const QString &name)
{
    QString folded = name;
    // Folded one UTF-16 unit at a time, the same way for table names and element names, so both
    // sides of the hash look-up agree.
    for (QChar &c : folded)
        c = c.toCaseFolded();
    return folded;
}

// Option index by folded name.
const QHash<QString, int> &optionIndexes()
{
    // Built once, on first use, from the table. Folded keys let a name in any letter case find its
    // index.
    static const QHash<QString, int> indexes = [] {
        QHash<QString, int> map;
        for (int index = 0; index < OptionCount; ++index)
            map.insert(foldedName(QString::fromLatin1(OptionTable[index].name)), index);
        return map;
    }();
    return indexes;
}

// The reading rules shared by options, named values and section values.
bool elementBool(const XmlElement *e, bool defaultValue)
{
    // A missing element gives the caller's default. A present one is read by XmlElement's own
    // rules.
    return e ? e->boolValue(defaultValue) : defaultValue;
}

qint64 elementInt(const XmlElement *e, qint64 defaultValue)
{
    // A present element is read with -1 as the fallback passed to intValue, so defaultValue
    // applies only when the element is missing.
    return e ? e->intValue(-1) : defaultValue;
}

QString elementStr(const XmlElement *e, const QString &defaultValue)
{
    return e ? e->value() : defaultValue;
}

} // namespace

// The handlers write a list back into its option on every change, except while m_loading is set.
TOptions::TOptions()
    : Xml(QStringLiteral("Options")), PluginsXml(PluginsName)
{
    IgnoreList.setChangeHandler([this] {
        if (!m_loading)
            SetStr(optMonitorIgnore, IgnoreList.commaText());
    });
    ExtList.setChangeHandler([this] {
        if (!m_loading)
            SetStr(optMonitorExt, ExtList.commaText());
    });
    Filters.setChangeHandler([this] {
        if (!m_loading)
            writeFilters();
    });
    // The lists mirror their options from the start, defaults included.
    refillLists();
}

TOptions::~TOptions() = default;

QString TOptions::OptionName(int index)
{
    return validIndex(index) ? QString::fromLatin1(OptionTable[index].name) : QString();
}

QString TOptions::DefaultStr(int index)
{
    // The download folder's default is asked of the system at each call and given a trailing
    // slash. An empty answer stays empty.
    if (index == optDownloadDir) {
        QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (!dir.isEmpty() && !dir.endsWith(u'/'))
            dir += u'/';
        return dir;
    }
    // A null text in the table gives an empty string.
    return validIndex(index) ? QString::fromUtf8(OptionTable[index].text) : QString();
}

bool TOptions::DefaultBool(int index)
{
    return validIndex(index) ? OptionTable[index].boolean : false;
}

qint64 TOptions::DefaultInt(int index)
{
    return validIndex(index) ? OptionTable[index].integer : 0;
}

const XmlElement *TOptions::option(int index) const
{
    if (!validIndex(index))
        return nullptr;
    const XmlElement *root = Xml.root();
    // Adding or removing a child under the root changes its revision, so the next read rebuilds
    // the whole index. A replaced root is caught by comparing the pointer.
    if (root != m_indexedRoot || root->childrenRevision() != m_indexedRevision)
        indexOptions();
    return m_byIndex[size_t(index)];
}

void TOptions::indexOptions() const
{
    const XmlElement *root = Xml.root();
    // Reset first, so that options whose elements are gone fall back to their defaults.
    m_byIndex.fill(nullptr);
    const QHash<QString, int> &indexes = optionIndexes();
    for (int i = 0; i < root->childCount(); ++i) {
        const XmlElement *element = root->childAt(i);
        const QString name = element->name();
        const auto found = indexes.constFind(foldedName(name));
        // The first element of a name counts, as in a plain look-up.
        if (found == indexes.cend() || m_byIndex[size_t(found.value())])
            continue;
        // Only names that also match the table name case-insensitively are indexed.
        if (name.compare(QLatin1String(OptionTable[found.value()].name), Qt::CaseInsensitive) == 0)
            m_byIndex[size_t(found.value())] = element;
    }
    // Recording the root and its revision lets option() skip the scan until either of them
    // changes.
    m_indexedRoot = root;
    m_indexedRevision = root->childrenRevision();
}

bool TOptions::GetBool(int index) const
{
    return elementBool(option(index), DefaultBool(index));
}

qint64 TOptions::GetInt(int index) const
{
    return elementInt(option(index), DefaultInt(index));
}

QString TOptions::GetStr(int index) const
{
    // The default may ask the system (the download folder): only when unset.
    const XmlElement *element = option(index);
    return element ? element->value() : DefaultStr(index);
}

QString TOptions::GetDir(int index) const
{
    QString dir = GetStr(index);
    // Backslashes become slashes and a trailing slash is added, so a stored "C:\dl" reads as
    // "C:/dl/".
    dir.replace(u'\\', u'/');
    // An empty folder stays empty rather than becoming the root folder.
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

void TOptions::writeOption(int index, const QString &text)
{
    // The element is created on the first write, and from then on SaveToXml saves the option.
    if (validIndex(index))
        Xml.root()->childOrAdd(OptionName(index))->setValue(text);
}

void TOptions::SetBool(int index, bool value)
{
    writeOption(index, XmlElement::boolText(value));
}

void TOptions::SetInt(int index, qint64 value)
{
    writeOption(index, QString::number(value));
    // Only the history limit notifies, after the value is stored, so the handler reads the new
    // limit.
    if (index == optLimitHistory && OnLimitHistory)
        OnLimitHistory();
}

void TOptions::SetStr(int index, const QString &value)
{
    writeOption(index, value);
}

qint64 TOptions::HistoryLimit() const
{
    // A negative stored limit reads as 0.
    return qMax<qint64>(0, GetInt(optLimitHistory));
}

void TOptions::applySetting(int index, bool value)
{
    if (OnApplySetting)
        OnApplySetting(index, value);
}

void TOptions::setSideEffect(int index, bool value)
{
    // The value is stored before the side effect runs, so a handler that reads it back sees the
    // new value.
    SetBool(index, value);
    applySetting(index, value);
}

void TOptions::SetMonitorExplorer(bool value) { setSideEffect(optMonitorExplorer, value); }
void TOptions::SetMonitorNetscape(bool value) { setSideEffect(optMonitorNetscape, value); }
void TOptions::SetMonitorClipboard(bool value) { setSideEffect(optMonitorClipboard, value); }
void TOptions::SetMinimizeTray(bool value) { setSideEffect(optMinimizeTray, value); }
void TOptions::SetLaunchWindows(bool value) { setSideEffect(optLaunchWindows, value); }

bool TOptions::GetRelaunch() const
{
    // Only the file's existence counts; its content is never read.
    return QFileInfo::exists(ProgramFolder::filePath(QString::fromLatin1(RelaunchFile)));
}

void TOptions::SetRelaunch(bool value)
{
    const QString file = ProgramFolder::filePath(QString::fromLatin1(RelaunchFile));
    if (!value) {
        QFile::remove(file);
        return;
    }
    // An existing marker is left untouched.
    if (QFileInfo::exists(file))
        return;
    // Opening for writing creates an empty file. A failure to open is ignored.
    QFile marker(file);
    if (marker.open(QIODevice::WriteOnly))
        marker.close();
}

bool TOptions::GetNamedBool(const QString &name, bool defaultValue) const
{
    // Named values are looked up directly under the options root, not through the index, so a
    // plug-in may read a table option or any other name.
    return elementBool(Xml.root()->child(name), defaultValue);
}

qint64 TOptions::GetNamedInt(const QString &name, qint64 defaultValue) const
{
    return elementInt(Xml.root()->child(name), defaultValue);
}

QString TOptions::GetNamedStr(const QString &name, const QString &defaultValue) const
{
    const XmlElement *element = Xml.root()->child(name);
    // The download folder's default is the desktop's, known only here: a
    // plug-in asking by name with a default of its own gets it too.
    if (!element && name.compare(OptionName(optDownloadDir), Qt::CaseInsensitive) == 0)
        return GetStr(optDownloadDir);
    return elementStr(element, defaultValue);
}

void TOptions::writeNamed(const QString &name, const QString &text)
{
    Xml.root()->childOrAdd(name)->setValue(text);
    // Every named write notifies. SetBool, SetInt and SetStr on table options do not, apart from
    // the history limit.
    if (OnNamedOptionChanged)
        OnNamedOptionChanged();
}

void TOptions::SetNamedBool(const QString &name, bool value)
{
    writeNamed(name, XmlElement::boolText(value));
}

void TOptions::SetNamedInt(const QString &name, qint64 value)
{
    writeNamed(name, QString::number(value));
}

void TOptions::SetNamedStr(const QString &name, const QString &value)
{
    writeNamed(name, value);
}

XmlElement *TOptions::FindSection(const QString &name) const
{
    // The plug-ins document is searched first, and a section that exists only under the options
    // root is still found.
    if (XmlElement *section = PluginsXml.root()->child(name))
        return section;
    return Xml.root()->child(name);
}

XmlElement *TOptions::GetSection(const QString &name)
{
    if (XmlElement *section = FindSection(name))
        return section;
    // A new section always goes into the plug-ins document, which SaveToXml saves under Plugins.
    return PluginsXml.root()->addChild(name);
}

const XmlElement *TOptions::pluginSection(const QString &name) const
{
    // Section reads look only in the plug-ins document, unlike FindSection, and never create a
    // section.
    return PluginsXml.root()->child(name);
}

qint64 TOptions::GetSectionInt(const QString &section, const QString &name, qint64 defaultValue) const
{
    const XmlElement *s = pluginSection(section);
    return elementInt(s ? s->child(name) : nullptr, defaultValue);
}

QString TOptions::GetSectionStr(const QString &section, const QString &name, const QString &defaultValue) const
{
    const XmlElement *s = pluginSection(section);
    return elementStr(s ? s->child(name) : nullptr, defaultValue);
}

bool TOptions::GetSectionBool(const QString &section, const QString &name, bool defaultValue) const
{
    const XmlElement *s = pluginSection(section);
    return elementBool(s ? s->child(name) : nullptr, defaultValue);
}

void TOptions::SetSectionInt(const QString &section, const QString &name, qint64 value)
{
    // GetSection creates a missing section, so a set value always has a place.
    GetSection(section)->setChildInt(name, value);
}

void TOptions::SetSectionStr(const QString &section, const QString &name, const QString &value)
{
    GetSection(section)->setChildValue(name, value);
}

void TOptions::SetSectionBool(const QString &section, const QString &name, bool value)
{
    GetSection(section)->setChildBool(name, value);
}

qint64 TOptions::GetMaxDownloadsHttp() const
{
    // Example: with no DownHttp section, or no MaxDownloads in it, the HTTP limit reads as 3.
    return GetSectionInt(QStringLiteral("DownHttp"), MaxDownloadsName, DefaultMaxDownloads);
}

qint64 TOptions::GetMaxDownloadsFtp() const
{
    return GetSectionInt(QStringLiteral("DownFtp"), MaxDownloadsName, DefaultMaxDownloads);
}

qint64 TOptions::GetMaxDownloadsNntp() const
{
    return GetSectionInt(QStringLiteral("DownNntp"), MaxDownloadsName, DefaultMaxDownloads);
}

void TOptions::SetMaxDownloadsHttp(qint64 value)
{
    SetSectionInt(QStringLiteral("DownHttp"), MaxDownloadsName, value);
}

void TOptions::SetMaxDownloadsFtp(qint64 value)
{
    SetSectionInt(QStringLiteral("DownFtp"), MaxDownloadsName, value);
}

void TOptions::SetMaxDownloadsNntp(qint64 value)
{
    SetSectionInt(QStringLiteral("DownNntp"), MaxDownloadsName, value);
}

void TOptions::writeFilters()
{
    XmlElement *section = GetSection(FiltersName);
    // Rewritten whole on each change: one Item per pattern, with its text in the Value attribute.
    section->clearChildren();
    for (const QString &pattern : Filters)
        section->addChild(FilterItemName)->setAttribute(FilterValueName, pattern);
}

void TOptions::refillLists()
{
    // Filled without writing back, so that nothing unset gets an element.
    m_loading = true;
    IgnoreList.setCommaText(GetStr(optMonitorIgnore));
    ExtList.setCommaText(GetStr(optMonitorExt));
    QStringList patterns;
    // Looked up without GetSection so that reading adds no empty section.
    const XmlElement *filters = pluginSection(FiltersName);
    // Filters come from the plug-ins section if it exists, otherwise from the options root.
    if (!filters)
        filters = Xml.root()->child(FiltersName);
    if (filters)
        for (const XmlElement *item : filters->children())
            patterns.append(item->attribute(FilterValueName));
    Filters.setItems(patterns);
    // Cleared only after all three lists are filled. From here on the handlers write back again.
    m_loading = false;
}

void TOptions::LoadFromXml(const XmlElement *root)
{
    if (!root)
        return;
    XmlElement *mine = Xml.root();
    for (int index = 0; index < OptionCount; ++index) {
        const QString name = OptionName(index);
        const XmlElement *loaded = root->child(name);
        // Elements already present win, so a value set before loading is kept. Loaded names
        // outside the table are not copied.
        if (loaded && !mine->child(name))
            mine->addChild(loaded->clone());
    }
    if (const XmlElement *plugins = root->child(PluginsName)) {
        // The loaded Plugins element replaces the plug-ins document's content. The root is named
        // Plugins again afterwards.
        PluginsXml.root()->assign(*plugins);
        PluginsXml.setRootName(PluginsName);
    }

    // Refilled after both documents are in place, since the filters may come from either one.
    refillLists();

    // The side effects run with the loaded values without writing them, so
    // that options never set stay unwritten.
    applySetting(optMinimizeTray, GetBool(optMinimizeTray));
    applySetting(optLaunchWindows, GetBool(optLaunchWindows));
    if (OnLoadPluginOptions)
        OnLoadPluginOptions();
    // The monitoring side effects run after OnLoadPluginOptions, and the tray and start-up ones
    // before it.
    applySetting(optMonitorExplorer, GetBool(optMonitorExplorer));
    applySetting(optMonitorNetscape, GetBool(optMonitorNetscape));
    applySetting(optMonitorClipboard, GetBool(optMonitorClipboard));
}

void TOptions::SaveToXml(XmlElement *root)
{
    if (!root)
        return;
    // Named Plugins before the plug-ins write their sections, so that the copy added first to root
    // carries that name.
    PluginsXml.setRootName(PluginsName);
    if (OnSavePluginOptions)
        OnSavePluginOptions();
    root->addChild(PluginsXml.root()->clone());
    // Only options that have elements are saved, in table order after the Plugins copy. Named
    // values outside the table, and any later duplicate element of a name, are not saved.
    for (int index = 0; index < OptionCount; ++index)
        if (const XmlElement *e = option(index))
            root->addChild(e->clone());
}
