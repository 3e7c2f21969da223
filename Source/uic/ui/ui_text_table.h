#pragma once
// The text table as generated from texts/texts.tsv: the entry of (language,
// id) is at language x UI_TEXT_COUNT + id; nullptr where an id has no string.

#include "ui/ui_text.h"

extern const char* const UiTextTable[UI_LANGUAGE_COUNT * UI_TEXT_COUNT];
