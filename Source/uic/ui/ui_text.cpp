#include "ui/ui_text.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "ui/ui_text_table.h"

#include <atomic>
#include <cstdint>

namespace {

// Written by the GUI task and by whoever reloads the language after a remote
// change or a settings import; read on every text lookup.
std::atomic<std::uint32_t> g_language{LANG_ENGLISH};

}  // namespace

const char* UI_GetTextIn(std::uint8_t language, std::uint16_t id)
{
    if (language >= UI_LANGUAGE_COUNT || id >= UI_TEXT_COUNT) return "";
    const char* text = UiTextTable[static_cast<std::size_t>(language) * UI_TEXT_COUNT + id];
    return text != nullptr ? text : "";
}

const char* UI_GetText(std::uint16_t id)
{
    return UI_GetTextIn(static_cast<std::uint8_t>(g_language.load(std::memory_order_relaxed)), id);
}

void UI_LoadLanguage()
{
    // The setting also arrives from other boards and from imported settings
    // files: a value outside the table falls back to English.
    const std::uint32_t language = NVM_paramGetValue(CURRENT_LANGUAGE);
    g_language.store(language < UI_LANGUAGE_COUNT ? language : std::uint32_t{LANG_ENGLISH}, std::memory_order_relaxed);
}

std::uint8_t UI_GetLanguage()
{
    return static_cast<std::uint8_t>(g_language.load(std::memory_order_relaxed));
}
