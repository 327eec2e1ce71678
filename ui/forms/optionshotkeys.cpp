#include "ui/forms/optionshotkeys.h"

#include "core/services/shortcuts.h"
#include "core/sucker.h"
#include "ui/controls/zrhotkey.h"
#include "ui/forms/formcontrols.h"

#include "ui_optionshotkeys.h"

#include <QCheckBox>

TOptionsHotkeysPage::TOptionsHotkeysPage(TfoOptions *owner)
    : TOptionsPage(owner)
    , ui(std::make_unique<Ui::TOptionsHotkeysPage>())
{
    ui->setupUi(this);
    m_boxes = {ui->HotPopupCheck, ui->HotBannerCheck, ui->HotAddPopupCheck, ui->AddDownloadBox, ui->HotPopupDirectBox};
    m_keys = {ui->PopupHotkey, ui->BannerHotkey, ui->PopAddHotkey, ui->AddDownHotkey, ui->AddPopupHotKey};
    for (int i = 0; i < KeyCount; ++i) {
        FormControls::bindCheck(m_boxes[i], m_keys[i]);
        // The system-wide hot keys need a key; the two bypass keys are
        // modifiers held alone.
        m_keys[i]->SetKeyRequired(i >= PopupAdd);
    }
}

TOptionsHotkeysPage::~TOptionsHotkeysPage() = default;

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
