#pragma once

#include "plugins/explorer/kitnamespace.h"

#include <QString>
#include <QStringList>

#include <map>

namespace SIVANO_EXPLORER_NS {

// Fills the "%s" and "%d" placeholders of a text from a language file with
// args in order; "%%" gives "%". A placeholder without an argument becomes
// empty and any other "%" stays as written, so a broken translation can
// only give an odd text.
QString formatText(const QString &format, const QStringList &args);

// The part of a window caption that names the window: the text after the
// first " - " ("host - FTP Explorer" gives "FTP Explorer"), or the whole
// caption when it has none.
QString baseCaption(const QString &caption);

// File-name mask match ignoring letter case over the whole name: "*" takes
// any run of characters, "?" one character, "[set]" one character of the
// set ("[a-c]" ranges, "[!set]" any character outside it). A "[" without
// its "]" matches itself.
bool matchesMask(const QString &name, const QString &mask);

// True when an address fits the contract's short texts (255 bytes of
// UTF-8). Longer ones are refused with a status text: a cut address would
// fetch something else.
bool fitsShortText(const QString &address);

// A file name taken from an address, its escapes decoded as UTF-8, as
// people read it and as it is saved. The name stays as it came when the
// escapes are not UTF-8 or decode to "/", a control character, "." or "..".
QString readableName(const QString &name);

// A line a protocol plug-in reports, as people read it: its marks go ("<"
// before the reason of a failure, "=" before the server's own words). The
// reason, when the line gives one, goes to *reason.
QString shownLine(const QString &line, QString *reason);

// One translatable text of a library: its key in the language file's
// "Strings" section and its English default.
struct TTextDefault
{
    const char *Key;
    const char *Text;
};

// The translatable texts of a library by key. The texts live as long as
// the object and never move, so a translator can hold their addresses.
class TExplorerTexts
{
public:
    void add(const QString &key, const QString &text);
    // The current text of key; the key itself when it is unknown.
    QString text(const QString &key) const;
    // Calls f(key, variable) for every text, in key order.
    template<typename F>
    void forEach(F &&f)
    {
        for (auto &[key, value] : m_texts)
            f(key, &value);
    }

private:
    std::map<QString, QString> m_texts;
};

} // namespace SIVANO_EXPLORER_NS
