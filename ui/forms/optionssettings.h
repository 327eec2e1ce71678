#pragma once

#include "ui/forms/optionspage.h"

#include <array>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TPathEdit;

// The pages of the Preferences dialog whose controls are settings of the
// option table, most of them one to one.

class TOptionsInterfacePage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsInterfacePage(TfoOptions *owner);
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

private:
    QCheckBox *m_minimizeTray;
    QCheckBox *m_launchWindows;
};

class TOptionsHistoryPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsHistoryPage(TfoOptions *owner);

private:
    void ExtendedLogClick(bool checked);
    void LogButtonClick();

    QCheckBox *m_extendedLog;
};

class TOptionsDownloadsPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsDownloadsPage(TfoOptions *owner);
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

private:
    void RadioClick();

    QRadioButton *m_alwaysUse;
    QRadioButton *m_rememberLast;
    TPathEdit *m_directory;
    QCheckBox *m_autoDownloads;
    QSpinBox *m_autoDownSpin;
    std::array<QSpinBox *, 4> m_simul{};
};

class TOptionsSpeedPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsSpeedPage(TfoOptions *owner);
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

private:
    std::array<QCheckBox *, 4> m_limit{};
    std::array<QSpinBox *, 4> m_speed{};
    QComboBox *m_threadPriority;
    QComboBox *m_downloadPriority;
};

class TOptionsMonitorPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsMonitorPage(TfoOptions *owner);
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

private:
    QCheckBox *m_explorer;
    QCheckBox *m_netscape;
    QCheckBox *m_clipboard;
    QCheckBox *m_relaunch;
    QPlainTextEdit *m_types;
    QPlainTextEdit *m_ignore;
};

class TOptionsProjectsPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsProjectsPage(TfoOptions *owner);
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

private:
    QCheckBox *m_autoSave;
    QSpinBox *m_autoSaveSpin;
    QCheckBox *m_cycling;
    QSpinBox *m_cyclingSpin;
};

class TOptionsHintsPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsHintsPage(TfoOptions *owner);
};

class TOptionsConfirmationsPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsConfirmationsPage(TfoOptions *owner);
};

class TOptionsAntivirusPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsAntivirusPage(TfoOptions *owner);
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

private:
    TPathEdit *m_program;
    QLineEdit *m_params;
    QLineEdit *m_extensions;
};

class TOptionsSkinsPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsSkinsPage(TfoOptions *owner);
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

private:
    QComboBox *m_tray;
    QComboBox *m_bars;
    QComboBox *m_drop;
    QComboBox *m_down;
};
