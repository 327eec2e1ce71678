/*
 * Builds the context menu of one download's tray icon and turns its three items into calls on that
 * download. Pause and Cancel both go through SetStatus, with dsPaused or dsStopped, and Properties
 * goes through ShowProperties; each looks the download up by serial at the moment of the click.
 */
#include "ui/forms/downtraypopup.h"

#include "contract/notifier.h"
#include "contract/plugindownload.h"
#include "core/downloadevents.h"
#include "core/sucker.h"
#include "ui/forms/downloadlist.h"

#include <exception>

TDownTrayPopup::TDownTrayPopup(qint64 serial, QWidget *parent)
    : QMenu(parent)
    , m_serial(serial)
{
    setObjectName(QStringLiteral("DownTrayPopup"));
    m_pause = addAction(tr("&Pause"));
    m_pause->setObjectName(QStringLiteral("actTrayPause"));
    m_cancel = addAction(tr("&Cancel"));
    m_cancel->setObjectName(QStringLiteral("actTrayCancel"));
    addSeparator();
    m_properties = addAction(tr("&Properties..."));
    m_properties->setObjectName(QStringLiteral("actTrayProp"));
    connect(m_pause, &QAction::triggered, this, [this] { SetStatus(dsPaused); });
    connect(m_cancel, &QAction::triggered, this, [this] { SetStatus(dsStopped); });
    connect(m_properties, &QAction::triggered, this, &TDownTrayPopup::ShowProperties);
}

TDownTrayPopup::~TDownTrayPopup() = default;

void TDownTrayPopup::SetStatus(quint8 status)
{
    // When findDownload no longer resolves the serial, the item does nothing.
    TPluginDownload *download = findDownload(m_serial);
    if (!download)
        return;
    // What the plug-in raises here is of no concern to the menu.
    try {
        download->SetStatus(status);
    } catch (const std::exception &) {
    }
}

void TDownTrayPopup::ShowProperties()
{
    TPluginDownload *download = findDownload(m_serial);
    if (!download)
        return;
    // Standard exceptions from the properties call are swallowed just as in SetStatus; any other
    // exception passes on to the caller.
    try {
        download->ShowProperties();
    } catch (const std::exception &) {
    }
}
