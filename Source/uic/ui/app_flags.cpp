#include "ui/app_flags.h"

#include <atomic>

namespace {

std::atomic<std::uint8_t> g_menu_loaded{0};
std::atomic<std::uint8_t> g_duplicate_unit{0};

}  // namespace

void GUI_App_SetMenuLoaded(std::uint8_t value) { g_menu_loaded.store(value); }

std::uint8_t GUI_App_IsMenuLoaded() { return g_menu_loaded.load(); }

void GUI_App_SetDuplicateUnit() { g_duplicate_unit.store(1); }

void GUI_App_ClearDuplicateUnit() { g_duplicate_unit.store(0); }

std::uint8_t GUI_App_IsDuplicateUnit() { return g_duplicate_unit.load(); }
