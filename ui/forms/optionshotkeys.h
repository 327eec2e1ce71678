#pragma once

#include "ui/forms/optionspage.h"

#include <array>
#include <memory>

class TZrHotkey;

namespace Ui {
class TOptionsHotkeysPage;
}

// The hot-key page: the two bypass keys and the three system-wide hot keys,
// each a box that switches it on and the key combination.
class TOptionsHotkeysPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsHotkeysPage(TfoOptions *owner);
    ~TOptionsHotkeysPage() override;
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;
    // A system hot key that is no usable combination, one that another of
    // the three already has, or one another program holds.
    QWidget *RefusedField(QString *reason) override;

private:
    enum Key { Popups, Banners, PopupAdd, DownAdd, PopupDirect, KeyCount };
    std::unique_ptr<Ui::TOptionsHotkeysPage> ui;
    std::array<QCheckBox *, KeyCount> m_boxes{};
    std::array<TZrHotkey *, KeyCount> m_keys{};
};
