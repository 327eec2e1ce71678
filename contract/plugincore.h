#pragma once

#include "contract/shorttext.h"

#include <QKeySequence>

class QObject;
class TSivanoCore;

enum TPluginKind : quint8 {
    pkTool = 0,
    pkProtocol = 1,
};

enum TPluginFlag : quint8 {
    pfAbout = 1,    // ShowAbout may be called
    pfOptions = 2,  // ShowOptions may be called
};

// The one object a plug-in library's CreateClass returns; the host drives
// the plug-in through it. The host deletes it before it unloads the library.
// The order of the virtual operations is part of the contract, reserved
// slots included.
class TPluginCore
{
public:
    TSivanoCore *Core = nullptr;
    qint32 EntryCount = 0;  // tool: menu entries; protocol: schemes served
    quint8 Kind = pkTool;
    TShortText Title;       // title and version, shown on the host's plug-ins page
    quint8 Flags = 0;

    explicit TPluginCore(TSivanoCore *core) : Core(core) {}
    virtual ~TPluginCore();

    TPluginCore(const TPluginCore &) = delete;
    TPluginCore &operator=(const TPluginCore &) = delete;

    // Index: a menu entry, 0 to EntryCount - 1.
    virtual qint32 GetImageIndex(qint32 Index) = 0;                        // 0
    virtual QKeySequence GetShortCut(qint32 Index) = 0;                    // 1
    virtual TShortText GetName(qint32 Index) = 0;                          // 2
    // "-" makes a separator.
    virtual TShortText GetCaption(qint32 Index) = 0;                       // 3
    virtual TShortText GetHint(qint32 Index) = 0;                          // 4
    virtual void LoadOptions() = 0;                                        // 6
    virtual void SaveOptions() = 0;                                        // 7
    virtual void Reserved8() {}                                            // 8, never called
    virtual void SetLanguage(const TShortText &Lang) = 0;                  // 9
    virtual void OptionsChanged() = 0;                                     // 10
    virtual void Idle() = 0;                                               // 11
    virtual void Reserved12() {}                                           // 12, never called
    virtual void ShowAbout() = 0;                                          // 13
    virtual void ShowOptions() = 0;                                        // 14
    // '' means the built-in images.
    virtual void SetSkin(const TShortText &Path) = 0;                      // 15
    // The host sends "notify" with the text of every notification.
    virtual TShortText SendMessage(const TShortText &Msg, const TShortText &Param) = 0; // 16
    virtual QObject *GetObject() = 0;                                      // 17
};

// A plug-in that adds entries to the host's menus.
class TPluginTools : public TPluginCore
{
public:
    using TPluginCore::TPluginCore;

    virtual qint32 GetMenuKind(qint32 Index) = 0;                          // 18
    virtual void Execute(qint32 Index) = 0;                                // 19
    // True: the plug-in took the address or file.
    virtual bool OpenUrl(const TShortText &Url) = 0;                       // 20
};
