#pragma once

#include <QWidget>

class QIODevice;
class TSivanoCore;

// Base of every window a plug-in opens. Once Sivano is set and RegisterForm
// called, the window is in the host's list of open windows until it is
// destroyed.
class TPluginForm : public QWidget
{
    Q_OBJECT

public:
    explicit TPluginForm(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TPluginForm() override;

    TSivanoCore *Sivano() const { return m_sivano; }
    void SetSivano(TSivanoCore *sivano) { m_sivano = sivano; }

    void RegisterForm();
    // Writes the window's icon into Stream as a PNG picture.
    Q_INVOKABLE void GetIcon(QIODevice *Stream);

protected:
    void showEvent(QShowEvent *event) override;

private:
    TSivanoCore *m_sivano = nullptr;
};
