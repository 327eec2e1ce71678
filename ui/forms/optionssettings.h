/*
 * Declares ten Preferences pages, each a TOptionsPage that owns its generated form through a
 * std::unique_ptr to a forward-declared Ui class. The seven pages that override ReadSettings and
 * WriteSettings add their own loading and storing around the base class's. The History, Hints and
 * Confirmations pages leave both to TOptionsPage entirely. The Downloads page also overrides
 * RefusedField, and keeps its four spin boxes and a folder string as fields.
 */
#pragma once

#include "ui/forms/optionspage.h"

#include <array>
#include <memory>

namespace Ui {
// Only forward declarations: a std::unique_ptr to an incomplete type needs the destructor defined
// where the type is complete, which is why every page declares its destructor out of line.
class TOptionsAntivirusPage;
class TOptionsConfirmationsPage;
class TOptionsDownloadsPage;
class TOptionsHintsPage;
class TOptionsHistoryPage;
class TOptionsInterfacePage;
class TOptionsMonitorPage;
class TOptionsProjectsPage;
class TOptionsSkinsPage;
class TOptionsSpeedPage;
}

// The pages of the Preferences dialog whose controls are settings of the
// option table, most of them one to one.

class TOptionsInterfacePage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsInterfacePage(TfoOptions *owner);
    ~TOptionsInterfacePage() override;
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

private:
    std::unique_ptr<Ui::TOptionsInterfacePage> ui;
};

class TOptionsHistoryPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsHistoryPage(TfoOptions *owner);
    ~TOptionsHistoryPage() override;

private:
    // Handlers with no override of the settings methods, so what the History page does beyond the
    // base class happens through these two.
    void ExtendedLogClick(bool checked);
    void LogButtonClick();

    std::unique_ptr<Ui::TOptionsHistoryPage> ui;
};

class TOptionsDownloadsPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsDownloadsPage(TfoOptions *owner);
    ~TOptionsDownloadsPage() override;
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;
    // An override of the base class's hook that takes a string pointer for the reason and returns
    // a widget of this page.
    QWidget *RefusedField(QString *reason) override;

private:
    void RadioClick();

    std::unique_ptr<Ui::TOptionsDownloadsPage> ui;
    // Four spin boxes, null until the constructor sets them, since the braces value-initialise
    // every pointer.
    std::array<QSpinBox *, 4> m_simul{};
    // A folder held between the page's methods rather than read from the form each time.
    QString m_readFolder;
};

class TOptionsSpeedPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsSpeedPage(TfoOptions *owner);
    ~TOptionsSpeedPage() override;
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

private:
    std::unique_ptr<Ui::TOptionsSpeedPage> ui;
    // HTTP, FTP, NNTP and Misc.
    std::array<QCheckBox *, 4> m_limit{};
    // Four spin boxes, as many as m_limit has check boxes, and null likewise until set.
    std::array<QSpinBox *, 4> m_speed{};
};

class TOptionsMonitorPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsMonitorPage(TfoOptions *owner);
    ~TOptionsMonitorPage() override;
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

private:
    std::unique_ptr<Ui::TOptionsMonitorPage> ui;
};

class TOptionsProjectsPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsProjectsPage(TfoOptions *owner);
    ~TOptionsProjectsPage() override;
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

private:
    std::unique_ptr<Ui::TOptionsProjectsPage> ui;
};

class TOptionsHintsPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsHintsPage(TfoOptions *owner);
    ~TOptionsHintsPage() override;

private:
    std::unique_ptr<Ui::TOptionsHintsPage> ui;
};

class TOptionsConfirmationsPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsConfirmationsPage(TfoOptions *owner);
    ~TOptionsConfirmationsPage() override;

private:
    std::unique_ptr<Ui::TOptionsConfirmationsPage> ui;
};

class TOptionsAntivirusPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsAntivirusPage(TfoOptions *owner);
    ~TOptionsAntivirusPage() override;
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

private:
    std::unique_ptr<Ui::TOptionsAntivirusPage> ui;
};

class TOptionsSkinsPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsSkinsPage(TfoOptions *owner);
    ~TOptionsSkinsPage() override;
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

private:
    std::unique_ptr<Ui::TOptionsSkinsPage> ui;
};
