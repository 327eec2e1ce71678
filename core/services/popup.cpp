#include "core/services/popup.h"

TSPopup::TSPopup() = default;
TSPopup::~TSPopup() = default;
