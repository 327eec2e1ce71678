/*
 * Edits the five hot keys held by the shortcut service rather than the options object, so
 * ReadSettings and WriteSettings ignore their argument and do nothing without that service. Boxes
 * and key editors sit in two parallel arrays indexed by the Key enum: the first two are the bypass
 * keys and the last three are the system-wide ones. RefusedField checks only the ticked system
 * keys, before anything is written.
 */
#include "ui/forms/optionshotkeys.h"

#include "core/services/shortcuts.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "ui/controls/zrhotkey.h"
#include "platform/virtualkeys.h"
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
        // Each editor is tied to the box with the same index.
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
        // An inactive key's editor starts greyed out, matching its unticked box.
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
    // The three are registered again together, so that two can swap keys.
    auto key = [this](int i) {
        return TShortCuts::SystemKey{m_boxes[i]->isChecked(), m_keys[i]->Shortcut()};
    };
    s.SetSystemKeys(key(PopupAdd), key(DownAdd), key(PopupDirect));
}

QWidget *TOptionsHotkeysPage::RefusedField(QString *reason)
{
    // Accelerator marks are stripped from the box caption, so "Add &URL" appears as "Add URL" in
    // the message.
    auto caption = [this](int i) { return m_boxes[i]->text().remove(QLatin1Char('&')).trimmed(); };
    // Each ticked system key runs three checks in order: a usable combination, a repeat of an
    // earlier ticked key, then a key held elsewhere. The first failure is returned.
    for (int i = PopupAdd; i < KeyCount; ++i) {
        if (!m_boxes[i]->isChecked())
            continue;
        const quint16 key = m_keys[i]->Shortcut();
        if (!VirtualKeys::systemWide(key)) {
            *reason = Strings::formatText(Strings::HotKeyNeedsModifier, {caption(i)});
            return m_keys[i];
        }
        // Only keys before i are compared, so an equal pair is reported once, on the later key,
        // naming the earlier one's caption.
        for (int other = PopupAdd; other < i; ++other)
            if (m_boxes[other]->isChecked() && m_keys[other]->Shortcut() == key) {
                *reason = Strings::formatText(Strings::HotKeyTwice, {VirtualKeys::shortCutToText(key), caption(other)});
                return m_keys[i];
            }
        // Without the service this last check is skipped and the key is accepted.
        if (Sucker && Sucker->ShortCuts && !Sucker->ShortCuts->KeyFree(key)) {
            *reason = Strings::formatText(Strings::HotKeyTaken, {VirtualKeys::shortCutToText(key)});
            return m_keys[i];
        }
    }
    return nullptr;
}
