#include "core/plugins.h"

TPlugins::TPlugins(TSivanoCore *) {}
TPlugins::~TPlugins() = default;
void TPlugins::StopAll() {}
void TPlugins::Idle() {}
void TPlugins::SendMessage(const QString &, const QString &) {}
qint64 TPlugins::GetSpeed() const { return 0; }
int TPlugins::GetActiveCount() const { return 0; }
int TPlugins::GetPendingCount() const { return 0; }
