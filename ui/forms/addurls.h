#pragma once

#include "ui/forms/sform.h"

#include <QHash>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <memory>

class QAction;
class QListWidget;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class TfoAddUrls;
}

// "Add Urls": a check list of addresses. In normal use, modeless and freeing
// itself on close, "&Ok" adds the ticked ones through the add-download
// prompt as one batch. In confirmation use the caller shows it modally and
// reads the ticked addresses itself; it then owns the window.
class TfoAddUrls : public TSForm
{
    Q_OBJECT

public:
    explicit TfoAddUrls(QWidget *parent = nullptr);
    ~TfoAddUrls() override;

    // Fills the list from a marker character and the comma text of the
    // referring page and the addresses.
    void SetUrls(const QString &Text);
    // Element 0 stays; a later one goes when it holds "javas" or a later
    // one equals it, letter case ignored. Comma text in and out.
    static QString RemoveDuplicates(const QString &Text);
    static QStringList RemoveDuplicates(const QStringList &List);

    // Confirmation use: adds nothing, hides "Use Referer", captions the
    // window with the project's name.
    void SetConfirmOnly(const QString &projectName);
    bool ConfirmOnly() const { return m_confirmOnly; }
    QString Referer() const { return m_referer; }
    // The addresses of the ticked rows, in list order.
    QStringList CheckedUrls() const;

    QTreeWidget *UrlList() const;
    QMenu *MoreMenu() const { return m_moreMenu; }
    QMenu *PopupMenu1() const { return m_popupMenu; }
    QAction *UseReferer() const { return m_useReferer; }

    // The list's column layout as "position=width,..." per column, and back.
    QString LayoutText() const;
    void ApplyLayout(const QString &text);

    // The extension a row counts under for "Choose Extensions": from the
    // last dot, "." for a name without one.
    static QString NameExtension(const QString &name);

    // Outside input cap: addresses taken from one text.
    static constexpr int MaxAddUrls = 10000;
    // A batch this large is confirmed first.
    static constexpr int ConfirmCount = 100;
    // A batch larger than this shows its progress.
    static constexpr int ProgressCount = 20;
    // How often filling and adding let the rest of the program run.
    static constexpr int EventsEveryMs = 50;

public slots:
    void AllButtonClick();
    void NoneButtonClick();
    void Invert1Click();
    void Check1Click();
    void Uncheck1Click();
    void CheckContainingClick();
    void actChooseExtensionExecute();
    void actSelectAllExecute();
    void OkButtonClick();

protected:
    void hideEvent(QHideEvent *event) override;

private slots:
    void MoreButtonClick();
    void PopupMenu1Popup();
    void actHelpExecute();

private:
    void setAllChecked(Qt::CheckState state);
    void loadLayout();
    void saveLayout();

    std::unique_ptr<Ui::TfoAddUrls> ui;
    QMenu *m_moreMenu = nullptr;
    QMenu *m_popupMenu = nullptr;
    QAction *m_useReferer = nullptr;
    QAction *m_check = nullptr;
    QAction *m_uncheck = nullptr;
    QString m_referer;
    bool m_confirmOnly = false;
    bool m_adding = false;
    QHash<QString, QString> m_typeByExtension;
    QHash<QString, QIcon> m_iconByType;
};

// "Choose Extensions": one ticked row per extension; the caller reads the
// ticked ones after OK.
class TfoChooseExtensions : public TSForm
{
    Q_OBJECT

public:
    explicit TfoChooseExtensions(const QStringList &extensions, QWidget *parent = nullptr);

    QStringList Checked() const;
    QListWidget *List() const { return m_list; }

private:
    QListWidget *m_list = nullptr;
};
