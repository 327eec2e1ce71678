#pragma once

#include "ui/forms/optionspage.h"

#include <array>

class TZrHotkey;

// The hot-key page: the two bypass keys and the three system-wide hot keys,
// each a box that switches it on and the key combination.
class TOptionsHotkeysPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsHotkeysPage(TfoOptions *owner);
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

private:
    enum Key { Popups, Banners, PopupAdd, DownAdd, PopupDirect, KeyCount };
    std::array<QCheckBox *, KeyCount> m_boxes{};
    std::array<TZrHotkey *, KeyCount> m_keys{};
};
