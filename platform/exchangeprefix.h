#pragma once

#include <QString>

// The names a running copy of the program is reached by (its shared blocks,
// its instance channel and its instance locks) may carry a prefix taken from
// the environment. Copies started with different prefixes never meet, so a
// test or a packaged trial can run a copy beside the one the user works in.
// Without the variable the names are the plain ones the browser side knows.
namespace ExchangePrefix {

inline constexpr char Variable[] = "SIVANO_EXCHANGE_PREFIX";
inline constexpr int MaxLength = 32;

// Letters, digits, "-" and "_", at most MaxLength of them: the prefix ends
// up in shared-memory names and in file names of the runtime folder. The
// empty text is valid and means no prefix.
bool isValid(const QString &prefix);

// The prefix the environment sets; empty when unset or not valid (the
// program refuses to start with a prefix that is not valid).
QString current();

// name with the current prefix in front.
QString apply(const QString &name);

} // namespace ExchangePrefix
