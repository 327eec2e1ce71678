// The settings file: the options and the parts the controller reads from
// the same document (statistics, history categories; the skins only take
// four names and would spend the time loading their icons). Whatever
// loads must save to a file that loads again into the same settings, and
// saving that gives the very same text: a user's settings never drift or
// grow from one run to the next.
#include "fuzztree.h"

#include "core/engine/historycats.h"
#include "core/options.h"
#include "core/services/statistics.h"

namespace {

// The names a settings document is made of.
QStringList settingsNames()
{
    QStringList names;
    for (int i = 0; i < OptionCount; ++i)
        names << TOptions::OptionName(i);
    names << QStringLiteral("Plugins") << QStringLiteral("Skins") << QStringLiteral("Statistics")
          << QStringLiteral("HistoryCats") << QStringLiteral("Category") << QStringLiteral("Item")
          << QStringLiteral("Value") << QStringLiteral("Name") << QStringLiteral("Id") << QStringLiteral("Auto")
          << QStringLiteral("Extensions") << QStringLiteral("Dir") << QStringLiteral("Small")
          << QStringLiteral("Large") << QStringLiteral("Tray") << QStringLiteral("Bars") << QStringLiteral("Drop")
          << QStringLiteral("Down") << QStringLiteral("DownHttp") << QStringLiteral("MaxDownloads")
          << QStringLiteral("Update") << QStringLiteral("Url") << QStringLiteral("Total")
          << QStringLiteral("Version");
    return names;
}

int elementCount(const XmlElement *e)
{
    int n = 1;
    for (int i = 0; i < e->childCount(); ++i)
        n += elementCount(e->childAt(i));
    return n;
}

struct Settings
{
    TOptions Options;
    TStatistics Statistics;
    TSHistoryCats Categories;

    // In the controller's order.
    void load(const XmlElement *root)
    {
        if (const XmlElement *e = root->child(QStringLiteral("HistoryCats")))
            Categories.LoadFromXml(e);
        if (const XmlElement *e = root->child(QStringLiteral("Statistics")))
            Statistics.LoadFromXml(e);
        Options.LoadFromXml(root);
    }

    QByteArray save()
    {
        XmlDocument doc(QStringLiteral("Options"));
        XmlElement *root = doc.root();
        Statistics.SaveToXml(root->addChild(QStringLiteral("Statistics")));
        Categories.SaveToXml(root->addChild(QStringLiteral("HistoryCats")));
        Options.SaveToXml(root);
        return doc.saveToData();
    }
};

// Every option reads the same through each typed getter.
void compareOptions(const TOptions &a, const TOptions &b, const QByteArray &s1, const QByteArray &s2)
{
    for (int i = 0; i < OptionCount; ++i) {
        if (sameLineEnds(a.GetStr(i)) != sameLineEnds(b.GetStr(i)) || a.GetInt(i) != b.GetInt(i)
            || a.GetBool(i) != b.GetBool(i) || sameLineEnds(a.GetDir(i)) != sameLineEnds(b.GetDir(i)))
            fuzzFail(qPrintable(QStringLiteral("option %1 reads differently after a save").arg(TOptions::OptionName(i))),
                     s1, s2);
    }
    if (sameLineEnds(a.IgnoreList.commaText()) != sameLineEnds(b.IgnoreList.commaText())
        || sameLineEnds(a.ExtList.commaText()) != sameLineEnds(b.ExtList.commaText())
        || a.Filters.items() != b.Filters.items())
        fuzzFail("a list mirror differs after a save", s1, s2);
    if (a.HistoryLimit() < 0)
        fuzzFail("negative history limit");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QStringList names = settingsNames();
    XmlDocument input;
    if (!FuzzTree(data, size).build(input, QStringLiteral("Options"), names))
        return 0;
    // The controller sets any other document aside unread.
    if (input.root()->name().compare(QLatin1String("Options"), Qt::CaseInsensitive) != 0)
        return 0;

    Settings first;
    first.load(input.root());
    const QByteArray s1 = first.save();

    XmlDocument saved;
    if (!saved.loadFromData(s1))
        fuzzFail("saved settings do not load", s1);
    if (saved.root()->name() != QLatin1String("Options"))
        fuzzFail("saved settings have another root", s1);
    // Loading keeps at most what it was given, plus one element per part.
    if (elementCount(saved.root()) > 2 * elementCount(input.root()) + 8)
        fuzzFail("saved settings grew", s1);

    Settings second;
    second.load(saved.root());
    const QByteArray s2 = second.save();
    compareOptions(first.Options, second.Options, s1, s2);
    if (sameLineEnds(s1) != sameLineEnds(s2))
        fuzzFail("settings changed from one save to the next", s1, s2);
    return 0;
}
