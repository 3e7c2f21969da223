/*
 * Drives the configuration screens by widget id and answers the keypad and popup through their
 * shared windows. Those windows outlive a single screen, so teardown closes the popup and clears
 * the keypad before the base class shuts down.
 */
#include "config_fixture.h"

#include "gui/edit.h"
#include "params/param_db.h"
#include "screens/cook/lanes/lane_config.h"
#include "ui/keyboard.h"
#include "ui/keypad_entry.h"
#include "ui/popup_window.h"
#include "ui/screen_router.h"

#include <gtest/gtest.h>

void ConfigScreensTest::SetUp()
{
    UiHomeTest::SetUp();
    full_vat();
}

void ConfigScreensTest::TearDown()
{
    UI_ClosePopup();
    UI_ClearKeypadActive();
    UiHomeTest::TearDown();
}

void ConfigScreensTest::full_vat()
{
    set_param(VAT_LIB_SIZE, 0);
    // The vat type is loaded from the parameter, so this must follow the write above.
    gLaneConf_LoadVatType();
}

void ConfigScreensTest::open(ScreenId screen)
{
    UI_SwitchScreen(screen);
    exec();
}

void ConfigScreensTest::tap(int id) { tap_item(main_window(), id); }

// Both are needed, since keypad_enter writes to the field and then taps in the window.
bool ConfigScreensTest::keypad_open() { return UI_KeyboardShared().window != 0 && UI_KeypadGetEditField() != 0; }

void ConfigScreensTest::keypad_enter(const std::string& entry)
{
    ASSERT_TRUE(keypad_open());
    EDIT_SetText(UI_KeypadGetEditField(), entry.c_str());
    tap_item(UI_KeyboardShared().window, UI_KEYPAD_OK_ID);
}

void ConfigScreensTest::press_ok() { tap_item(UI_GetPopupWindow(), UI_POPUP_OK_ID); }

std::uint32_t ConfigScreensTest::value(ParamId id) { return NVM_paramGetValue(id); }
