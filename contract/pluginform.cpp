#include "contract/pluginform.h"

#include "contract/sivanocore.h"

#include <QIODevice>
#include <QIcon>
#include <QPixmap>

TPluginForm::TPluginForm(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
}

TPluginForm::~TPluginForm()
{
    if (!m_sivano)
        return;
    // The host may already be tearing its list down; a failure here must not
    // stop the window from going away.
    try {
        m_sivano->RemoveForm(this);
    } catch (...) {
    }
}

void TPluginForm::RegisterForm()
{
    if (m_sivano)
        m_sivano->AddForm(this);
}

void TPluginForm::GetIcon(QIODevice *Stream)
{
    if (!Stream)
        return;
    const QIcon icon = windowIcon();
    if (icon.isNull())
        return;
    icon.pixmap(32, 32).save(Stream, "PNG");
}

void TPluginForm::showEvent(QShowEvent *event)
{
    QFont f = font();
    // Not a literal: Qt's font cache keeps the family text after the window
    // is gone, and a literal's characters go away when the library that
    // holds them is unloaded.
    f.setFamily(QString::fromLatin1("arial"));
    setFont(f);
    QWidget::showEvent(event);
}
