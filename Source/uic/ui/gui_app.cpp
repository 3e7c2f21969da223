#include "ui/gui_app.h"

#include <atomic>

namespace {
std::atomic<std::uint32_t> g_filter_busy{0};
std::atomic<std::uint8_t> g_pending_action{0};
}  // namespace

void setFilterstatus(std::uint32_t value) { g_filter_busy.store(value); }
std::uint32_t getFilterstatus() { return g_filter_busy.load(); }

void GUI_App_SetPendingAction() { g_pending_action.store(1); }
std::uint8_t GUI_App_IsPendingAction() { return g_pending_action.load(); }
