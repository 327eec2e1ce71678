#pragma once

#include "ui/forms/optionspage.h"

#include <memory>

class QListWidget;
class QPushButton;
class TPluginCore;

namespace Ui {
class TOptionsPluginsPage;
}

// The plug-ins page: every loaded plug-in with its About and Options boxes.
class TOptionsPluginsPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsPluginsPage(TfoOptions *owner);
    ~TOptionsPluginsPage() override;
    // A plug-in's own settings reach its sections through its own boxes.
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &) override {}

    // Flags bits of a plug-in object.
    static constexpr quint8 HasAbout = 1;
    static constexpr quint8 HasOptions = 2;

private slots:
    void PluginsListChange();
    void PAboutButtonClick();
    void POptionsButtonClick();

private:
    TPluginCore *selected() const;

    std::unique_ptr<Ui::TOptionsPluginsPage> ui;
};
