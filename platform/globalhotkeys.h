#pragma once

#include <functional>

// System-wide hot keys: a key combination that reaches the program whichever
// window has the focus.
class GlobalHotKeys
{
public:
    // The modifier bits a registration takes.
    enum Modifier { ModAlt = 1, ModControl = 2, ModShift = 4 };
    using Handler = std::function<void(int id)>;

    virtual ~GlobalHotKeys() = default;

    // virtualKey is a key code of the shortcut encoding (see virtualkeys.h).
    // False when the key is unknown or the combination is taken.
    virtual bool registerHotKey(int id, int virtualKey, int modifiers) = 0;
    virtual void unregisterHotKey(int id) = 0;
    // False where the desktop offers no system-wide hot keys at all.
    virtual bool available() const { return true; }

    // Called on the user-interface thread with the id of a pressed hot key.
    void setHandler(Handler handler) { m_handler = std::move(handler); }

protected:
    void activated(int id)
    {
        if (m_handler)
            m_handler(id);
    }

private:
    Handler m_handler;
};
