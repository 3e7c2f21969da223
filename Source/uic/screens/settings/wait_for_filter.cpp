/*
 * Keeps an atomic flag for the waiting page and reports it only while the screen is current, so a
 * request made beforehand counts once it opens.
 */
#include "screens/settings/wait_for_filter.h"

#include "platform/trace.h"
#include "ui/screen_ids.h"
#include "ui/screen_router.h"

#include <atomic>

namespace {
std::atomic<std::uint8_t> g_waiting_page{0};
}  // namespace

void gWaitForFilter_ShowWaiting()
{
    g_waiting_page.store(1);
    UIC_TRACE("waiting to filter");
}

std::uint8_t gWaitForFilter_IsWaitingShown()
{
    return UI_GetCurrentScreen() == SCREEN_WAIT_FOR_FILTER && g_waiting_page.load() != 0 ? 1 : 0;
}
