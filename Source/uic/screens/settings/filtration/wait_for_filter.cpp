/*
 * Shows one screen with two faces, a question and a waiting notice, switched by one atomic page
 * flag. Both faces live in a single layout, and show_page() turns the flag into the hidden marks
 * that leave one of them visible. A released button updates the flag and, for YES and NO, commands
 * the right vat.
 */
#include "screens/settings/filtration/wait_for_filter.h"

#include "control/vat/vat_manager.h"
#include "gui/fonts.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/element_kinds.h"
#include "ui/layout.h"
#include "ui/screen_convention.h"
#include "ui/screen_ids.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"

#include <array>
#include <atomic>

namespace {

std::atomic<std::uint8_t> g_waiting_page{0};

const UiTextDesc kQuestion{800, 60, &GUI_Font32, nullptr, nullptr, 1160, GUI_BLACK, GUI_TA_CENTER};
const UiTextDesc kWaiting{800, 60, &GUI_Font32, nullptr, nullptr, 1157, GUI_BLACK, GUI_TA_CENTER};
const std::array<UiButtonDesc, 3> kButtons = {
    gSetting_AnswerButton(606, 192, 120, &GUI_Font32),
    gSetting_AnswerButton(389, 192, 120, &GUI_Font32),
    gSetting_AnswerButton(1095, 192, 120, &GUI_Font32),
};
std::array<UiElementState, 3> g_states{};
// Question: text, YES, NO; waiting: text, CANCEL.
const std::array<UiElement, 5> kElements = {{
    {UI_ELEM_STATIC_TEXT, 0, 110, &kQuestion},
    {UI_ELEM_BUTTON, 170, 220, &kButtons[0]},
    {UI_ELEM_BUTTON, 438, 220, &kButtons[1]},
    {UI_ELEM_STATIC_TEXT, 0, 110, &kWaiting},
    {UI_ELEM_BUTTON, 304, 220, &kButtons[2]},
}};
// Runs parallel to kElements: each button has its state at the same index and the texts have none.
std::array<void*, 5> g_runtime = {nullptr, &g_states[0], &g_states[1], nullptr, &g_states[2]};
std::array<std::uint32_t, 5> g_hidden{};
const UiScreenLayout kLayout{SCREEN_WAIT_FOR_FILTER, kElements.size(), kElements.data(), g_runtime.data(),
                             g_hidden.data()};

void show_page()
{
    // Reduced to exactly 0 or 1, since 1 - waiting is unsigned and would wrap for anything larger.
    // Waiting gives {1, 1, 1, 0, 0}: the question's three elements hidden, the notice and CANCEL
    // shown.
    const std::uint32_t waiting = g_waiting_page.load() != 0 ? 1 : 0;
    g_hidden = {waiting, waiting, waiting, 1 - waiting, 1 - waiting};
}

void set_targets()
{
    // Each state is rebuilt around its existing widget handle, which must not be lost. YES targets
    // this same screen, so the waiting page can follow; NO and CANCEL lead home.
    g_states[0] = UiElementState{g_states[0].widget, nullptr, SCREEN_WAIT_FOR_FILTER, SCREEN_WAIT_FOR_FILTER, 0,
                                 WAIT_FOR_FILTER_YES_ID};
    g_states[1] = UiElementState{g_states[1].widget, nullptr, SCREEN_WAIT_FOR_FILTER, SCREEN_HOME, 0,
                                 WAIT_FOR_FILTER_NO_ID};
    g_states[2] = UiElementState{g_states[2].widget, nullptr, SCREEN_WAIT_FOR_FILTER, SCREEN_HOME, 0,
                                 WAIT_FOR_FILTER_CANCEL_ID};
}

void released(int id)
{
    switch (id) {
    case WAIT_FOR_FILTER_YES_ID:
        // Set before the vat is resumed, so the waiting page is already selected when the vat
        // acts.
        g_waiting_page.store(1);
        VAT_heatingResume(VAT_getAO(VAT_ID_RIGHT));
        break;
    case WAIT_FOR_FILTER_NO_ID:
        g_waiting_page.store(0);
        VAT_turnOff(VAT_getAO(VAT_ID_RIGHT));
        break;
    case WAIT_FOR_FILTER_CANCEL_ID:
        // Ends the waiting only; the vat is left as it is.
        g_waiting_page.store(0);
        break;
    default:
        break;
    }
    show_page();
}

}  // namespace

// Both functions change just the flag; the hidden marks follow when the screen is next drawn or a
// button is released.
void gWaitForFilter_ShowQuestion() { g_waiting_page.store(0); }
void gWaitForFilter_ShowWaiting() { g_waiting_page.store(1); }

std::uint8_t gWaitForFilter_IsWaitingShown()
{
    // The flag keeps its value after the screen is left, so without the screen check an old 1
    // would still count as waiting.
    return UI_GetCurrentScreen() == SCREEN_WAIT_FOR_FILTER && g_waiting_page.load() != 0 ? 1 : 0;
}

// No inactivity timer: the screen waits as long as the crew wants.
int gWaitForFilter_Handler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{
        242, &kLayout, set_targets, [](WM_HWIN) { show_page(); }, nullptr, released, SettingTimer::none, 0};
    return gSetting_ScreenEvent(screen, event);
}
