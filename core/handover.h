#pragma once

#include <QString>
#include <QStringList>

// A second start of the program: it brings the running copy to the front
// and hands it the file or address named on the command line, then ends.
// The running copy may still be starting, so the channel is tried for a
// while; hand-overs of several second starts at once go one after the
// other, as the exchange block holds one address and one file name.
namespace HandOver {

// How long a second start waits for the running copy's channel.
inline constexpr int ListenWaitMs = 15 * 1000;
// How long it waits for the running copy to answer about its item: the
// running copy may ask the user about it first. Also the longest wait for
// the hand-overs before it.
inline constexpr int AnswerWaitMs = 10 * 60 * 1000;

// The whole second start. The exit code: 0 when the running copy answered
// and took the item, 1 otherwise, with the reason on standard error.
int run(const QString &channel, const QStringList &arguments);

} // namespace HandOver
