#pragma once

#include <QMenu>

// The menu of one download's own tray icon: pause, cancel, properties. It
// holds the download's serial id and looks the download up when an item is
// chosen, so a download freed meanwhile makes the items do nothing.
class TDownTrayPopup : public QMenu
{
    Q_OBJECT

public:
    explicit TDownTrayPopup(qint64 serial, QWidget *parent = nullptr);
    ~TDownTrayPopup() override;

    qint64 Serial() const { return m_serial; }
    QAction *PauseAction() const { return m_pause; }
    QAction *CancelAction() const { return m_cancel; }
    QAction *PropertiesAction() const { return m_properties; }

private:
    void SetStatus(quint8 status);
    void ShowProperties();

    qint64 m_serial;
    QAction *m_pause;
    QAction *m_cancel;
    QAction *m_properties;
};
