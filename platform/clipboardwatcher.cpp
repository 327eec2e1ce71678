/*
 * Forwards each non-empty clipboard text to the callback given at construction, by listening for
 * the clipboard's change signal.
 */
#include "platform/clipboardwatcher.h"

#include <QClipboard>
#include <QGuiApplication>

ClipboardWatcher::ClipboardWatcher(std::function<void(const QString &text)> onText, QObject *parent)
    : QObject(parent), m_onText(std::move(onText))
{
    // Without a QGuiApplication there is no clipboard, so nothing is connected and the callback
    // never runs.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &ClipboardWatcher::clipboardChanged);
}

ClipboardWatcher::~ClipboardWatcher() = default;

void ClipboardWatcher::clipboardChanged()
{
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (!text.isEmpty() && m_onText)
        m_onText(text);
}
