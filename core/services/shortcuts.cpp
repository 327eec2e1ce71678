/*
 * Keeps five keyboard settings: the Popups and Banners combinations, which are only stored and can
 * be tested against the held modifiers with ModifiersDown, and three hot keys grabbed system-wide
 * through GlobalHotKeys under their own ids. m_registered holds one bit per id, set only when its
 * grab succeeded. HandleHotKey turns a reported id into the matching action hook. Each change to a
 * hot key's key or active flag goes through SetActive, which releases the old grab before trying
 * the new one.
 */
#include "core/services/shortcuts.h"

#include "base/xmldocument.h"
#include "platform/desktopwindows.h"
#include "platform/globalhotkeys.h"
#include "platform/virtualkeys.h"

const QString TShortCuts::DefaultPopupsKey = QStringLiteral("Ctrl");
const QString TShortCuts::DefaultBannersKey = QStringLiteral("Ctrl");
const QString TShortCuts::DefaultPopupAddKey = QStringLiteral("Ctrl+Shift+Alt+P");
const QString TShortCuts::DefaultDownAddKey = QStringLiteral("Ctrl+Shift+Alt+Ins");
// Of the same kind as its two neighbours, on a letter no browser binds with
// all three modifiers.
const QString TShortCuts::DefaultPopupDirectKey = QStringLiteral("Ctrl+Shift+Alt+T");

namespace {

const QString ElementName = QStringLiteral("Shortcuts");
const QString ActiveAttr = QStringLiteral("Active");
const QString ValueAttr = QStringLiteral("Value");

struct Loaded
{
    bool active;
    quint16 key;
};

// No element or no such child gives both defaults. A child lacking Value keeps the default key
// text, and an empty or missing Active keeps the default flag.
Loaded loadItem(const XmlElement *element, const QString &name, const QString &defaultText, bool defaultActive)
{
    const XmlElement *item = element ? element->child(name) : nullptr;
    if (!item)
        return {defaultActive, VirtualKeys::textToShortCut(defaultText)};
    const QString keyText = item->hasAttribute(ValueAttr) ? item->attribute(ValueAttr) : defaultText;
    const QString activeText = item->attribute(ActiveAttr);
    const bool active = activeText.isEmpty() ? defaultActive : XmlElement::parseBool(activeText);
    return {active, VirtualKeys::textToShortCut(keyText)};
}

void saveItem(XmlElement *element, const QString &name, bool active, quint16 key)
{
    XmlElement *item = element->addChild(name);
    item->setBoolAttribute(ActiveAttr, active);
    // The key is written as the text VirtualKeys gives, the form loadItem reads back.
    item->setAttribute(ValueAttr, VirtualKeys::shortCutToText(key));
}

} // namespace

TShortCuts::TShortCuts(GlobalHotKeys *hotKeys, KeyboardState *keyboard, TShortCutActions actions)
    : m_hotKeys(hotKeys)
    , m_keyboard(keyboard)
    , m_actions(std::move(actions))
{
    // The keys start at their defaults; nothing is grabbed until an active flag is set.
    m_popupsKey = VirtualKeys::textToShortCut(DefaultPopupsKey);
    m_bannersKey = VirtualKeys::textToShortCut(DefaultBannersKey);
    m_popupAddKey = VirtualKeys::textToShortCut(DefaultPopupAddKey);
    m_downAddKey = VirtualKeys::textToShortCut(DefaultDownAddKey);
    m_popupDirectKey = VirtualKeys::textToShortCut(DefaultPopupDirectKey);
}

TShortCuts::~TShortCuts()
{
    // Only the three hot key ids are released; without GlobalHotKeys nothing was grabbed.
    if (!m_hotKeys)
        return;
    for (int id : {PopupAddId, DownAddId, PopupDirectId})
        m_hotKeys->unregisterHotKey(id);
}

bool TShortCuts::LoadFromXml(const XmlElement *element)
{
    Loaded item = loadItem(element, QStringLiteral("Popups"), DefaultPopupsKey, true);
    m_popupsActive = item.active;
    m_popupsKey = item.key;
    item = loadItem(element, QStringLiteral("Banners"), DefaultBannersKey, true);
    m_bannersActive = item.active;
    m_bannersKey = item.key;
    const Loaded popupAdd = loadItem(element, QStringLiteral("PopupAdd"), DefaultPopupAddKey, true);
    m_popupAddKey = popupAdd.key;
    const Loaded downAdd = loadItem(element, QStringLiteral("DownAdd"), DefaultDownAddKey, true);
    m_downAddKey = downAdd.key;
    const Loaded popupDirect = loadItem(element, QStringLiteral("PopupDirect"), DefaultPopupDirectKey, true);
    m_popupDirectKey = popupDirect.key;
    // The three hot keys are grabbed with their loaded keys. A failed grab leaves its bit clear
    // while the active flag stays as loaded.
    SetPopupAddActive(popupAdd.active);
    SetDownAddActive(downAdd.active);
    SetPopupDirectActive(popupDirect.active);
    return true;
}

void TShortCuts::SaveToXml(XmlElement *element) const
{
    element->setName(ElementName);
    saveItem(element, QStringLiteral("Popups"), m_popupsActive, m_popupsKey);
    saveItem(element, QStringLiteral("Banners"), m_bannersActive, m_bannersKey);
    saveItem(element, QStringLiteral("PopupAdd"), m_popupAddActive, m_popupAddKey);
    saveItem(element, QStringLiteral("DownAdd"), m_downAddActive, m_downAddKey);
    saveItem(element, QStringLiteral("PopupDirect"), m_popupDirectActive, m_popupDirectKey);
}

void TShortCuts::SetActive(int id, std::atomic<bool> &active, quint16 key, bool value)
{
    // The old grab is released and its bit cleared first, so a changed key never stays grabbed
    // beside the new one and turning a key off leaves nothing held.
    if (m_hotKeys)
        m_hotKeys->unregisterHotKey(id);
    m_registered &= ~(1 << id);
    active = value;
    // active keeps the requested value even when the grab fails; Registered tells the two apart.
    if (value && RegisterKey(id, key))
        m_registered |= 1 << id;
}

void TShortCuts::SetSystemKeys(const SystemKey &popupAdd, const SystemKey &downAdd, const SystemKey &popupDirect)
{
    // All three grabs are released and every flag cleared before the new keys are grabbed. A
    // combination passed from one action to another is therefore already free when the second asks
    // for it.
    for (int id : {PopupAddId, DownAddId, PopupDirectId})
        if (m_hotKeys)
            m_hotKeys->unregisterHotKey(id);
    m_registered = 0;
    m_popupAddActive = false;
    m_downAddActive = false;
    m_popupDirectActive = false;
    m_popupAddKey = popupAdd.Key;
    m_downAddKey = downAdd.Key;
    m_popupDirectKey = popupDirect.Key;
    SetPopupAddActive(popupAdd.Active);
    SetDownAddActive(downAdd.Active);
    SetPopupDirectActive(popupDirect.Active);
}

bool TShortCuts::Registered(int id) const
{
    return (m_registered & (1 << id)) != 0;
}

bool TShortCuts::HotKeysAvailable() const
{
    return m_hotKeys && m_hotKeys->available();
}

quint16 TShortCuts::KeyOf(int id) const
{
    switch (id) {
    case PopupAddId:
        return m_popupAddKey;
    case DownAddId:
        return m_downAddKey;
    case PopupDirectId:
        return m_popupDirectKey;
    default:
        return 0;
    }
}

bool TShortCuts::KeyFree(quint16 key)
{
    // Without hot keys, or for a key never grabbed system-wide, nothing can clash, so the key
    // counts as free. A key one of the three already holds also counts as free.
    if (!HotKeysAvailable() || !VirtualKeys::systemWide(key))
        return true;
    for (int held : {PopupAddId, DownAddId, PopupDirectId})
        if (Registered(held) && KeyOf(held) == key)
            return true;
    // A grab of a moment under an id of its own tells whether another
    // program holds the combination.
    constexpr int TrialId = 0;
    // RegisterKey refuses only what the first test already let through, so here the trial fails
    // only when the grab itself is refused.
    const bool free = RegisterKey(TrialId, key);
    m_hotKeys->unregisterHotKey(TrialId);
    return free;
}

void TShortCuts::SetPopupAddActive(bool value) { SetActive(PopupAddId, m_popupAddActive, m_popupAddKey, value); }
void TShortCuts::SetDownAddActive(bool value) { SetActive(DownAddId, m_downAddActive, m_downAddKey, value); }
void TShortCuts::SetPopupDirectActive(bool value) { SetActive(PopupDirectId, m_popupDirectActive, m_popupDirectKey, value); }

void TShortCuts::SetPopupAddKey(quint16 value)
{
    m_popupAddKey = value;
    // Re-applying the current flag swaps the grab to the new key when the setting is on.
    SetPopupAddActive(m_popupAddActive);
}

void TShortCuts::SetDownAddKey(quint16 value)
{
    m_downAddKey = value;
    SetDownAddActive(m_downAddActive);
}

void TShortCuts::SetPopupDirectKey(quint16 value)
{
    m_popupDirectKey = value;
    SetPopupDirectActive(m_popupDirectActive);
}

// Only a combination with Ctrl or Alt, or a function key, is grabbed:
// grabbed system-wide, a plain letter or Shift would be taken from whatever
// the user types. Whether the grab worked is kept for the Preferences.
bool TShortCuts::RegisterKey(int id, quint16 key)
{
    if (!m_hotKeys || !VirtualKeys::systemWide(key))
        return false;
    // The Shift, Alt and Ctrl flags in key become GlobalHotKeys modifiers, and the low byte goes
    // as the key code. For example, Ctrl+Shift+Alt+P passes P's code with all three modifiers.
    int modifiers = 0;
    if (key & VirtualKeys::ShiftFlag)
        modifiers |= GlobalHotKeys::ModShift;
    if (key & VirtualKeys::AltFlag)
        modifiers |= GlobalHotKeys::ModAlt;
    if (key & VirtualKeys::CtrlFlag)
        modifiers |= GlobalHotKeys::ModControl;
    return m_hotKeys->registerHotKey(id, key & 0xFF, modifiers);
}

bool TShortCuts::ModifiersDown(quint16 key) const
{
    // An empty key would otherwise count as held whenever no modifier is,
    // and a bypass key left empty would block the pop-up killer for good.
    if (!m_keyboard || key == 0)
        return false;
    // The codes of the held Control, Shift and Alt keys are added up and must equal key exactly,
    // so one modifier more or fewer does not match.
    int sum = 0;
    for (int code : {VirtualKeys::KeyControl, VirtualKeys::KeyShift, VirtualKeys::KeyAlt}) {
        if (m_keyboard->isKeyDown(code))
            sum += code;
    }
    return sum == key;
}

bool TShortCuts::KeyHeld(int virtualKey) const
{
    return m_keyboard && m_keyboard->isKeyDown(virtualKey);
}

void TShortCuts::HandleHotKey(int id)
{
    // Each id maps to one action hook; an unknown id returns at once and an unset hook is skipped.
    const std::function<void()> *action = nullptr;
    switch (id) {
    case PopupAddId:
        action = &m_actions.AddPopupDialog;
        break;
    case DownAddId:
        action = &m_actions.QuickDownload;
        break;
    case PopupDirectId:
        action = &m_actions.AddForegroundTitle;
        break;
    default:
        return;
    }
    if (*action)
        (*action)();
}
