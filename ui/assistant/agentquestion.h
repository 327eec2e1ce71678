#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class TAgentScript;
class XmlElement;

// The balloon beside the character that offers the choices of a question,
// one radio button each. Clicking one answers the question; the balloon
// deletes itself when it closes, answered or not (Escape closes it too).
class TfoAgentQuestion : public QWidget
{
    Q_OBJECT

public:
    explicit TfoAgentQuestion(QWidget *parent = nullptr);
    ~TfoAgentQuestion() override;

    // Builds the balloon for a "case" item beside the character whose screen
    // rectangle is given.
    void ShowChoices(const XmlElement *item, int left, int top, int width, int height);
    // The answer of a choice button: the balloon hides, tells the player
    // and closes.
    void ChoiceClick(QAbstractButton *button);

    // Where the answer goes; the player may be gone by then.
    QPointer<TAgentScript> Player;

    // The narrowest the balloon gets, whatever its captions.
    static constexpr int DesignWidth = 120;
    static constexpr int DesignHeight = 40;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor hintColor() const;
};
