#pragma once

#include "contract/grouplistnotifier.h"

#include <QPointer>

namespace NewsRover {

class TfoNntpSelect;

// Follows the group-list download the chooser starts and tells the user how
// it ended. Once the chooser lets go (Select cleared) it still reports,
// without a parent window.
class TListNotifier : public TGroupListNotifier
{
public:
    explicit TListNotifier(TfoNntpSelect *select);
    ~TListNotifier() override;

    QPointer<TfoNntpSelect> Select;

    void OnLog(const TShortText &Text) override;

protected:
    void ListFailed() override;
    void GroupsDownloaded(qint64 count) override;
};

} // namespace NewsRover
