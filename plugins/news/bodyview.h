#pragma once

#include <QTextBrowser>

namespace NewsRover {

// The message body box: read-only, addresses as links reported by
// anchorClicked (never followed by the box itself), and Ctrl with the
// mouse wheel zooming the font between MinPoints and MaxPoints.
class TBodyView : public QTextBrowser
{
    Q_OBJECT

public:
    static constexpr int MinPoints = 2;
    static constexpr int MaxPoints = 20;

    explicit TBodyView(QWidget *parent = nullptr);

    int PointSize() const;
    // One step of the wheel: up is larger.
    void Zoom(bool up);
    // Lines as the body, the caret at the start.
    void ShowLines(const QStringList &lines);

protected:
    void wheelEvent(QWheelEvent *event) override;
};

} // namespace NewsRover
