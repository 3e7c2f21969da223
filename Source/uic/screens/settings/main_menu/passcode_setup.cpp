#include "screens/settings/main_menu/passcode_setup.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/bounded_string.h"
#include "screens/settings/widgets/menu_list.h"
#include "ui/keyboard.h"
#include "ui/keypad_entry.h"
#include "ui/screen_router.h"

#include <array>
#include <cstring>

namespace {

constexpr std::uint16_t kTextPasscodeSetup = 419;
constexpr std::size_t kCodeSize = 15;  // a stored access code with its NUL
constexpr std::array<ParamId, 4> kLevelCodes = {PASSCODE_LEVEL0, PASSCODE_LEVEL1, PASSCODE_LEVEL2, PASSCODE_LEVEL3};

std::uint8_t g_selected = 0;
// The pending-code record: the first entry and the level saved last.
std::array<char, kCodeSize> g_new_code{};
std::uint8_t g_saved_level = 0;

// A row chooses its level and asks for the new code.
template <std::uint8_t Level>
void choose(std::uint32_t, std::uintptr_t, std::uint32_t)
{
    g_selected = Level;
    UI_PasscodeRequest(UI_PURPOSE_NEW_CODE, 1);
    UI_SetKeypadActive();
    UI_OpenPasscodeKeypad();
}

constexpr std::array<MenuRow, 4> kRows = {{
    {0, 363, PASSCODE_SETUP_MENUS_ID, SCREEN_PASSCODE_SETUP, UI_FLAG_CALLBACK, choose<0>},
    {0, 443, PASSCODE_SETUP_RECIPES_ID, SCREEN_PASSCODE_SETUP, UI_FLAG_CALLBACK, choose<1>},
    {0, 496, PASSCODE_SETUP_SETTINGS_ID, SCREEN_PASSCODE_SETUP, UI_FLAG_CALLBACK, choose<2>},
    {1, 110, PASSCODE_SETUP_DIAGNOSTICS_ID, SCREEN_PASSCODE_SETUP, UI_FLAG_CALLBACK, choose<3>},
}};
MenuList g_menu(SCREEN_PASSCODE_SETUP, kRows);

}  // namespace

std::uint8_t gPasscodeSetup_GetLevel() { return g_saved_level; }

void gPasscodeSetup_SetLevel(std::uint8_t level) { g_selected = level; }
std::uint8_t gPasscodeSetup_GetSelectedLevel() { return g_selected; }

void gPasscodeSetup_StoreNewCode(const char* code)
{
    g_new_code.fill('\0');
    if (code != nullptr) copy_cut(g_new_code.data(), g_new_code.size(), code);
}

const char* gPasscodeSetup_GetNewCode() { return g_new_code.data(); }

void gPasscodeSetup_SaveCode(const char* code)
{
    // Without a level there is no code the CAN manager could send.
    if (code == nullptr || g_selected >= kLevelCodes.size()) return;
    std::array<char, kCodeSize> stored{};
    copy_cut(stored.data(), stored.size(), code);
    NVM_paramSet(kLevelCodes[g_selected], stored.data());
    g_saved_level = g_selected;
    NVM_paramSetValue(ACCESS_CODE_SEND_PENDING, 1);
}

void gPasscodeSetup_SelectFirstPage() { g_menu.set_page(0); }
std::size_t gPasscodeSetup_GetPage() { return g_menu.page(); }

int gEvPasscodeSetupHandler(std::size_t, const UiEvent* event)
{
    // The router names the screen being entered before this one is left.
    if (event != nullptr && event->code == UI_EVT_EXIT && UI_GetCurrentScreen() != SCREEN_PASSCODE_SETUP) {
        UI_KeyboardClose();
        UI_PasscodeKeypadClose();
    }
    return g_menu.handle(event, kTextPasscodeSetup, MenuHooks{});
}
