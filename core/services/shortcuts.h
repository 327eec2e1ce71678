#pragma once

#include <QString>

#include <atomic>
#include <functional>

class GlobalHotKeys;
class KeyboardState;
class XmlElement;

// What the three system hot keys do; the controller and the main window
// fill these in. Each runs on the user-interface thread.
struct TShortCutActions
{
    std::function<void()> AddPopupDialog;     // "PopupAdd"
    std::function<void()> QuickDownload;      // "DownAdd"
    std::function<void()> AddForegroundTitle; // "PopupDirect"
};

// The five key combinations of the user: two bypass keys, held while an
// event happens, and three system-wide hot keys. Keys are 16-bit
// combinations of the shortcut encoding (platform/virtualkeys.h).
class TShortCuts
{
public:
    enum HotKeyId { PopupAddId = 1, DownAddId = 2, PopupDirectId = 3 };

    // hotKeys and keyboard may be null: no hot keys, no key held.
    TShortCuts(GlobalHotKeys *hotKeys, KeyboardState *keyboard, TShortCutActions actions = {});
    ~TShortCuts();

    TShortCuts(const TShortCuts &) = delete;
    TShortCuts &operator=(const TShortCuts &) = delete;

    // element is the "Shortcuts" element, or null when there is none.
    bool LoadFromXml(const XmlElement *element);
    void SaveToXml(XmlElement *element) const;

    // The bypass keys are read by the pop-up watcher thread.
    bool PopupsActive() const { return m_popupsActive; }
    void SetPopupsActive(bool value) { m_popupsActive = value; }
    quint16 PopupsKey() const { return m_popupsKey; }
    void SetPopupsKey(quint16 value) { m_popupsKey = value; }
    bool BannersActive() const { return m_bannersActive; }
    void SetBannersActive(bool value) { m_bannersActive = value; }
    quint16 BannersKey() const { return m_bannersKey; }
    void SetBannersKey(quint16 value) { m_bannersKey = value; }

    bool PopupAddActive() const { return m_popupAddActive; }
    quint16 PopupAddKey() const { return m_popupAddKey; }
    void SetPopupAddActive(bool value);
    void SetPopupAddKey(quint16 value);
    bool DownAddActive() const { return m_downAddActive; }
    quint16 DownAddKey() const { return m_downAddKey; }
    void SetDownAddActive(bool value);
    void SetDownAddKey(quint16 value);
    bool PopupDirectActive() const { return m_popupDirectActive; }
    quint16 PopupDirectKey() const { return m_popupDirectKey; }
    void SetPopupDirectActive(bool value);
    void SetPopupDirectKey(quint16 value);

    // The three system hot keys at once, in the order of their ids: each
    // is let go first, so that two of them can swap keys.
    struct SystemKey
    {
        bool Active = false;
        quint16 Key = 0;
    };
    void SetSystemKeys(const SystemKey &popupAdd, const SystemKey &downAdd, const SystemKey &popupDirect);
    // True when the id's key is grabbed and works now.
    bool Registered(int id) const;
    // False when the desktop has no system-wide hot keys at all.
    bool HotKeysAvailable() const;
    // True when key could be a system hot key: it is the working key of one
    // of the three, or no other program holds it.
    bool KeyFree(quint16 key);

    // True when the key codes of the modifiers held right now (Shift 16,
    // Ctrl 17, Alt 18) add up to key. Safe from any thread.
    bool ModifiersDown(quint16 key) const;
    // True when that one key is held right now, whatever else is.
    bool KeyHeld(int virtualKey) const;

    // Called with the id of a received hot key.
    void HandleHotKey(int id);
    // The quick download is the main window's command: the window sets it
    // while it lives and clears it when it goes.
    void SetQuickDownload(std::function<void()> action) { m_actions.QuickDownload = std::move(action); }

    // The stored defaults of the five shortcuts, as text.
    static const QString DefaultPopupsKey;
    static const QString DefaultBannersKey;
    static const QString DefaultPopupAddKey;
    static const QString DefaultDownAddKey;
    static const QString DefaultPopupDirectKey;

private:
    void SetActive(int id, std::atomic<bool> &active, quint16 key, bool value);
    bool RegisterKey(int id, quint16 key);
    quint16 KeyOf(int id) const;

    GlobalHotKeys *m_hotKeys;
    KeyboardState *m_keyboard;
    TShortCutActions m_actions;

    std::atomic<bool> m_popupsActive{true};
    std::atomic<quint16> m_popupsKey{0};
    std::atomic<bool> m_bannersActive{true};
    std::atomic<quint16> m_bannersKey{0};
    std::atomic<bool> m_popupAddActive{false};
    std::atomic<quint16> m_popupAddKey{0};
    std::atomic<bool> m_downAddActive{false};
    std::atomic<quint16> m_downAddKey{0};
    std::atomic<bool> m_popupDirectActive{false};
    std::atomic<quint16> m_popupDirectKey{0};
    // Ids whose key is grabbed now (bit 1 << id).
    int m_registered = 0;
};
