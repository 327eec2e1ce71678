#include "core/services/shortcuts.h"

TShortCuts::TShortCuts() = default;
TShortCuts::~TShortCuts() = default;
