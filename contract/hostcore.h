#pragma once

class TSivanoCore;

// The program's side of the contract, for the contract's own windows that a
// plug-in opens without handing them its host (a download's properties):
// the program publishes it on the application object, which the program and
// every plug-in share, while it lives.
namespace HostCore {

void publish(TSivanoCore *core);
// Takes it back, when it is still the one published.
void withdraw(TSivanoCore *core);
// Null in a process where the program published none (tests of a plug-in).
TSivanoCore *find();

} // namespace HostCore
