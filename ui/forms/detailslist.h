#pragma once

#include <QTreeWidget>

class TPluginDownload;

// The details panel under the download lists: the log of one download,
// one line each, coloured by the line's first character (">" sent, "<"
// received, anything else a remark).
class TDetailsList : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TDetailsList(QWidget *parent = nullptr);
    ~TDetailsList() override;

    // Clears the panel and shows download: its name and address, then the
    // status lines it keeps ("status=0", "status=1", ... up to the first
    // empty one).
    void ShowDownload(TPluginDownload *download, qint64 serial);
    // Empties the panel; it then shows no download.
    void ClearDownload();
    // The serial id of the download shown; 0 for none.
    qint64 Serial() const { return m_serial; }
    // A new last line, focused and scrolled into view.
    void AppendLine(const QString &text);
    QStringList Lines() const;

    // Background of a line by its first character.
    static QColor LineColor(const QString &line);
    // The text drawn for a line: without a leading "<", "=" or ">", and cut
    // from its end until it fits width.
    static QString DrawnText(const QString &line, const QFontMetrics &metrics, int width);

    // How far the column stays inside the panel.
    static constexpr int ColumnMargin = 40;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    qint64 m_serial = 0;
};
