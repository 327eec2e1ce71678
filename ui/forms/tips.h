#pragma once

#include "ui/forms/sform.h"

#include <memory>

class XmlDocument;

namespace Ui {
class TfoTips;
}

// "Sivano - Tip of the day": one tip at a time from the tips file of the
// current language, starting after a random one. Not modal, on top, with no
// owner; it frees itself on closing.
class TfoTips : public TSForm
{
    Q_OBJECT

public:
    explicit TfoTips(QWidget *parent = nullptr);
    ~TfoTips() override;

    // The main window's step at start-up (when TipOfTheDay is on): opens
    // the window, or nothing when the tips file does not load or holds no
    // tip.
    static TfoTips *ShowTipOfTheDay();

    // "Languages/<Language>_tips.xml" in the program folder; empty when the
    // setting is no plain language name.
    static QString TipsFile(const QString &language);

    int TipCount() const;
    int TipIndex = 0;
    QString TipText() const;
    // Shows the tip after TipIndex, wrapping to the first; with no tips the
    // window closes.
    void NextTip();
    // Whether the file loaded and the window still stands.
    bool IsOpen() const { return !m_closed; }

private:
    void CloseNow();

    std::unique_ptr<Ui::TfoTips> ui;
    std::unique_ptr<XmlDocument> m_tips;
    bool m_closed = false;
};
