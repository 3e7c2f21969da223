#include "ui/app_flags.h"

#include <atomic>

namespace {

std::atomic<std::uint8_t> g_menu_loaded{0};

}  // namespace

void GUI_App_SetMenuLoaded(std::uint8_t value) { g_menu_loaded.store(value); }

std::uint8_t GUI_App_IsMenuLoaded() { return g_menu_loaded.load(); }
