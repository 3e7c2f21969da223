/*
 * Runs a four-row chooser whose row order is also the stored value, which links the marking on
 * entry with the storing on confirm. Releasing a row only opens the restart popup; the type is
 * written when gBlowerType_SetFromButton is called with that row's window. The shared menu object
 * handles the events, and the entry hook marks the stored row and bars those the locale forbids.
 */
#include "screens/settings/diagnostics/blower_type.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/settings/widgets/menu_list.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/popups.h"

#include <array>

namespace {

constexpr std::uint16_t kTitle = 36;
constexpr std::uint8_t kSettingBlower = 159;
constexpr std::uint32_t kPopupRestart = 25;
constexpr std::uint32_t kLocaleNoSwitchBarred = 1;
constexpr int kPitch = 64;

void row_released(std::uint32_t, std::uintptr_t, std::uint32_t) { gBlowerType_Show(); }

// In the order of their stored values 0..3.
constexpr std::array<MenuRow, 4> kRows = {{
    {0, 2, BLOWER_AC_NO_SWITCH_ID, SCREEN_BLOWER_TYPE, UI_FLAG_CALLBACK, row_released},
    {0, 100, BLOWER_DC_NO_SWITCH_ID, SCREEN_BLOWER_TYPE, UI_FLAG_CALLBACK, row_released},
    {0, 3, BLOWER_AC_SWITCH_ID, SCREEN_BLOWER_TYPE, UI_FLAG_CALLBACK, row_released},
    {0, 101, BLOWER_DC_SWITCH_ID, SCREEN_BLOWER_TYPE, UI_FLAG_CALLBACK, row_released},
}};
MenuList g_menu(SCREEN_BLOWER_TYPE, kRows, MENU_DOWN_ID, MENU_UP_ID, kPitch);

void enter()
{
    const std::uint32_t stored = NVM_paramGetValue(BLOWER_TYPE);
    const bool barred = NVM_paramGetValue(LOCALE_TYPE) == kLocaleNoSwitchBarred;
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        // A stored value outside 0..3 equals no index, so no row is marked.
        g_menu.set_selected(kRows[i].button_id, i == stored);
        // The marked row stays marked even when it cannot be chosen.
        const bool no_switch = kRows[i].button_id == BLOWER_AC_NO_SWITCH_ID || kRows[i].button_id == BLOWER_DC_NO_SWITCH_ID;
        // With LOCALE_TYPE 1 the first two rows are disabled. A stored value of 1 then leaves the
        // second row both marked and disabled.
        g_menu.set_disabled(kRows[i].button_id, barred && no_switch);
    }
}

}  // namespace

int gEvBlowerTypeHandler(std::size_t, const UiEvent* event)
{
    MenuHooks hooks{};
    hooks.enter = enter;
    return g_menu.handle(event, kTitle, hooks);
}

void gBlowerType_Show() { UI_ShowPopup(SCREEN_BLOWER_TYPE, kPopupRestart); }

void gBlowerType_SetFromButton(WM_HWIN row)
{
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        const WM_HWIN w = g_menu.widget_of(kRows[i].button_id);
        // The zero test keeps a missing window from matching a row whose own widget handle is
        // zero.
        if (row == 0 || w != row) continue;
        NVM_paramSetValue(BLOWER_TYPE_SEND_PENDING, 1);
        // The index is the stored value, so choosing BLOWER_AC_SWITCH_ID writes 2; reordering
        // kRows would change the meaning of values already stored.
        gSetting_Store8(BLOWER_TYPE, i, kSettingBlower);
        return;
    }
}

bool gBlowerType_IsSelected(int row_id) { return g_menu.is_selected(row_id); }
bool gBlowerType_IsDisabled(int row_id) { return g_menu.is_disabled(row_id); }
WM_HWIN gBlowerType_RowWidget(int row_id) { return g_menu.widget_of(row_id); }
