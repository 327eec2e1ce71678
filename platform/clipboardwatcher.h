#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Reports every new text on the system clipboard while it lives. Without a
// windowing system there is no clipboard and nothing is reported.
class ClipboardWatcher : public QObject
{
    Q_OBJECT

public:
    explicit ClipboardWatcher(std::function<void(const QString &text)> onText, QObject *parent = nullptr);
    ~ClipboardWatcher() override;

private:
    void clipboardChanged();

    std::function<void(const QString &)> m_onText;
};
