// Element kinds 8 (lane button of the home screen) and 14 (plain button with
// its own window callback), the lane table and the widget slot helper.

#include "ui/element_kinds.h"

#include "gui/button.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "platform/bounded_string.h"
#include "screens/cook/lanes/lane_products.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <array>
#include <cstring>
#include <string_view>

namespace {

// Lanes 0..11 are the widgets 2969..2980 while they exist.
std::array<UiLaneButtonState*, UI_LANE_COUNT> g_lanes{};

// The lower bound is tested first because the subtraction is unsigned and would wrap for a smaller
// id. Id 2969 gives lane 0, 2980 gives 11, and 2981 gives 12, which is out of range and returns
// -1.
int lane_of(std::uint32_t id)
{
    if (id < static_cast<std::uint32_t>(UI_LANE_FIRST_ID)) return -1;
    const std::uint32_t lane = id - static_cast<std::uint32_t>(UI_LANE_FIRST_ID);
    return lane < UI_LANE_COUNT ? static_cast<int>(lane) : -1;
}

constexpr std::size_t kGroupNameSize = 64;
// One buffer serves every group, so a name returned by UI_GroupNameText holds only until the next
// call overwrites it.
char g_group_name[kGroupNameSize];

}  // namespace

int UI_DrawLaneButtonElement(WM_HWIN window, const void* desc, void* record, int x, int y)
{
    const auto* d = static_cast<const UiLaneButtonDesc*>(desc);
    auto* rec = static_cast<UiLaneButtonState*>(record);
    if (d == nullptr || rec == nullptr) return -1;
    // The widget is created on the first draw only. Later draws leave it where it is and just
    // return the descriptor's result.
    if (rec->widget == 0) {
        rec->widget = BUTTON_CreateEx(x, y, d->width, d->height, window, WM_CF_SHOW, 0, static_cast<int>(rec->id));
        if (rec->widget == 0) return -1;
        // The table keeps a pointer to the caller's record, so the record must stay alive until
        // UI_DeleteLaneButtonElement or UI_ResetLaneTable drops it. An id outside the lane range
        // still gets a working button but no entry.
        if (const int lane = lane_of(rec->id); lane >= 0) g_lanes[static_cast<std::size_t>(lane)] = rec;
        WM_SetCallback(rec->widget, gLaneProducts_OnLaneButton);
    }
    return static_cast<int>(d->result);
}

void UI_DeleteLaneButtonElement(void* record)
{
    auto* rec = static_cast<UiLaneButtonState*>(record);
    if (rec == nullptr) return;
    // The entry is found by record pointer and cleared before the widget goes, so
    // UI_LaneButtonInvalidate cannot reach a deleted window through it.
    for (auto& entry : g_lanes) {
        if (entry == rec) entry = nullptr;
    }
    UI_DeleteWidget(&rec->widget);
}

void UI_LaneButtonInvalidate(std::uint32_t lane)
{
    if (lane >= UI_LANE_COUNT || g_lanes[lane] == nullptr) return;
    WM_InvalidateWindow(g_lanes[lane]->widget);
}

const UiLaneButtonState* UI_GetLaneButton(std::uint32_t lane) { return lane < UI_LANE_COUNT ? g_lanes[lane] : nullptr; }

// Only the pointers are dropped; widgets and records stay as they are.
void UI_ResetLaneTable() { g_lanes.fill(nullptr); }

int UI_DrawPlainButtonElement(WM_HWIN window, const void* desc, void* record, int x, int y)
{
    const auto* d = static_cast<const UiPlainButtonDesc*>(desc);
    auto* rec = static_cast<UiElementState*>(record);
    if (d == nullptr || rec == nullptr) return -1;
    UiDrawLock lock(UiDrawLock::List);
    if (rec->widget == 0) {
        rec->widget = BUTTON_CreateEx(x, y, d->width, d->height, window, WM_CF_SHOW, 0, static_cast<int>(rec->id));
        if (rec->widget == 0) return -1;
        // Without a callback in the descriptor the widget keeps the standard button behaviour.
        if (d->callback != nullptr) WM_SetCallback(rec->widget, d->callback);
        for (unsigned i : {BUTTON_CI_UNPRESSED, BUTTON_CI_PRESSED, BUTTON_CI_DISABLED}) BUTTON_SetBkColor(rec->widget, i, GUI_WHITE);
    }
    return static_cast<int>(d->result);
}

void UI_DeletePlainButtonElement(void* record)
{
    auto* rec = static_cast<UiElementState*>(record);
    if (rec != nullptr) UI_DeleteWidget(&rec->widget);
}

// Takes the address of the handle so that it can be zeroed. A zero handle makes a second delete
// harmless and lets the next draw create the widget again.
void UI_DeleteWidget(WM_HWIN* slot)
{
    if (slot == nullptr || *slot == 0) return;
    WM_DeleteWindow(*slot);
    *slot = 0;
}

const char* UI_GroupNameText(std::uint32_t group)
{
    const char* name = nullptr;
    NVM_groupFieldGet(0, static_cast<std::uint8_t>(group), &name, UI_GetLanguage());
    // strnlen bounds the scan, so a name that fills its whole field without a terminator is not
    // read past its end.
    const std::string_view text = name != nullptr ? std::string_view(name, strnlen(name, PLIB_GROUP_NAME_SIZE)) : "";
    copy_cut(g_group_name, sizeof g_group_name, text);
    return g_group_name;
}
