#pragma once

#include "ui/forms/sform.h"

#include <memory>

class QLineEdit;

namespace Ui {
class TfoAddFilter;
}

// "Add Filter": turns the address of an advertisement into a banner-filter
// pattern the user can edit. It stays on top of the browser.
//
// Its tag chooses how it is used. Tag 1: free-standing, opened for an
// address from the browser; OK adds the pattern to the controller's filters
// (TSucker::AddFilter), and the opener lets it free itself on closing.
// Tag 0: modal, for the banner-filter list; the buttons only end it and the
// caller reads Filter().
class TfoAddFilter : public TSForm
{
    Q_OBJECT

public:
    explicit TfoAddFilter(QWidget *parent = nullptr);
    ~TfoAddFilter() override;

    // Fills the pattern edit from an address: each run of digits becomes
    // one "*", so the pattern also matches the banner's siblings.
    void SetUrl(const QString &address);
    static QString CompactUrl(const QString &address);

    QLineEdit *Filter() const;

    // A pattern without a literal character is refused with a message; the
    // dialog then stays open.
    void accept() override;

private:
    std::unique_ptr<Ui::TfoAddFilter> ui;
};
