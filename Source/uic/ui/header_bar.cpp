#include "ui/header_bar.h"

// No header bar exists yet.
void UI_UpdateLanguageToggle() {}
