#include "ui/forms/optionshotkeys.h"

#include "core/services/shortcuts.h"
#include "core/sucker.h"
#include "ui/controls/zrhotkey.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>

TOptionsHotkeysPage::TOptionsHotkeysPage(TfoOptions *owner)
    : TOptionsPage(owner, QStringLiteral("Hotkeys"))
{
    QGroupBox *g = addGroup(tr("Hotkeys "));
    QGridLayout *grid = addGrid(g);
    const struct
    {
        const char *Box;
        QString Caption;
        const char *Edit;
    } rows[KeyCount] = {
        {"HotPopupCheck", tr("Do not kill popups "), "PopupHotkey"},
        {"HotBannerCheck", tr("Do not block banners"), "BannerHotkey"},
        {"HotAddPopupCheck", tr("Add a popup rule"), "PopAddHotkey"},
        {"AddDownloadBox", tr("Add a quick download"), "AddDownHotkey"},
        {"HotPopupDirectBox", tr("Add current window as popup"), "AddPopupHotKey"},
    };
    for (int i = 0; i < KeyCount; ++i) {
        m_boxes[i] = new QCheckBox(rows[i].Caption, g);
        m_boxes[i]->setObjectName(QLatin1String(rows[i].Box));
        m_keys[i] = new TZrHotkey(g);
        m_keys[i]->setObjectName(QLatin1String(rows[i].Edit));
        m_keys[i]->setEnabled(false);
        // The system-wide hot keys need a key; the two bypass keys are
        // modifiers held alone.
        m_keys[i]->SetKeyRequired(i >= PopupAdd);
        grid->addWidget(m_boxes[i], i, 0);
        grid->addWidget(m_keys[i], i, 1);
        connect(m_boxes[i], &QCheckBox::toggled, m_keys[i], &QWidget::setEnabled);
    }
    finish();
}

void TOptionsHotkeysPage::ReadSettings(TOptions &)
{
    if (!Sucker || !Sucker->ShortCuts)
        return;
    const TShortCuts &s = *Sucker->ShortCuts;
    const std::array<bool, KeyCount> active = {s.PopupsActive(), s.BannersActive(), s.PopupAddActive(),
                                               s.DownAddActive(), s.PopupDirectActive()};
    const std::array<quint16, KeyCount> keys = {s.PopupsKey(), s.BannersKey(), s.PopupAddKey(), s.DownAddKey(),
                                                s.PopupDirectKey()};
    for (int i = 0; i < KeyCount; ++i) {
        m_boxes[i]->setChecked(active[i]);
        m_keys[i]->SetShortcut(keys[i]);
        m_keys[i]->setEnabled(active[i]);
    }
}

void TOptionsHotkeysPage::WriteSettings(TOptions &)
{
    if (!Sucker || !Sucker->ShortCuts)
        return;
    TShortCuts &s = *Sucker->ShortCuts;
    // The bypass keys are no system hot keys: stored directly.
    s.SetPopupsActive(m_boxes[Popups]->isChecked());
    s.SetPopupsKey(m_keys[Popups]->Shortcut());
    s.SetBannersActive(m_boxes[Banners]->isChecked());
    s.SetBannersKey(m_keys[Banners]->Shortcut());
    // Each setter registers its system hot key again.
    s.SetPopupAddKey(m_keys[PopupAdd]->Shortcut());
    s.SetPopupAddActive(m_boxes[PopupAdd]->isChecked());
    s.SetDownAddActive(m_boxes[DownAdd]->isChecked());
    s.SetDownAddKey(m_keys[DownAdd]->Shortcut());
    s.SetPopupDirectActive(m_boxes[PopupDirect]->isChecked());
    s.SetPopupDirectKey(m_keys[PopupDirect]->Shortcut());
}
