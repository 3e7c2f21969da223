/*
 * Brings the clock, language, display, sound and vat tuning screens to a known start before each
 * test and gives the tests helpers to work them. Set-up starts the clock object on the framework
 * inherited from the statistics fixture, resets the screen modules over a fake backlight and then
 * empties the CAN capture. The helpers type into the open keypad, confirm popups, and read back
 * the sent notices and the backlight level.
 */
#include "setting_fixture.h"

#include "control/clock/clock_ao.h"
#include "gui/gui.h"
#include "params/param_ids.h"
#include "screens/settings/clock_language/date_time.h"
#include "screens/settings/clock_language/language.h"
#include "screens/settings/manager/screen_saver.h"
#include "screens/settings/manager/sound.h"
#include "screens/settings/diagnostics/vat_tuning.h"
#include "gui/edit.h"
#include "ui/keyboard.h"
#include "ui/keypad_entry.h"
#include "ui/popup_window.h"
#include "ui/screen_router.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {
constexpr std::uint8_t kClockPriority = 6;
constexpr std::size_t kClockQueue = 32;
}  // namespace

// The brightness file is written before the modules are reset, so the backlight already has its
// level of 7 when they start over.
void reset_setting_screens(TempRoot& root)
{
    root.mkdir("/sys/class/backlight/backlight");
    root.write("/sys/class/backlight/backlight/brightness", "7\n");
    // The timer table was emptied: no saver timer is left from an earlier test.
    gScreenSaver_Reset();
    gDateTime_Reset();
    gLanguage_Reset();
    gBrightness_Reset();
    gSound_Reset();
    gVatTuning_Reset();
}

void SettingScreenTest::SetUp()
{
    StatsTest::SetUp();
    // The clock object takes the screens' sets (deterministic, like the audio object).
    audio_fw_->start(*RTC_getAO(), kClockPriority, kClockQueue);
    audio_fw_->settle();
    reset_setting_screens(root_);
    // Drops whatever was sent during set-up, so the notices a test reads are its own.
    can_.clear();
}

void SettingScreenTest::TearDown()
{
    UI_ClosePopup();
    UI_ClearKeypadActive();
    StatsTest::TearDown();
}

std::vector<SettingScreenTest::Notice> SettingScreenTest::notices() const
{
    std::vector<Notice> out;
    // Both values are sent high byte first: bytes 0x01 and 0x2C give 1 * 256 + 44 = 300.
    for (const CanMsg& m : can_.frames(SETTING_CHANGED_FRAME)) {
        out.push_back(Notice{m.data[1], static_cast<std::uint16_t>(m.data[2] << 8 | m.data[3]),
                             static_cast<std::uint16_t>(m.data[4] << 8 | m.data[5])});
    }
    return out;
}

bool SettingScreenTest::keypad_open() { return UI_KeyboardShared().window != 0 && UI_KeypadGetEditField() != 0; }

std::string SettingScreenTest::keypad_field()
{
    const WM_HWIN f = UI_KeypadGetEditField();
    if (f == 0) return "";
    std::array<char, UI_ENTRY_BUFFER_SIZE> text{};
    EDIT_GetText(f, text.data(), static_cast<int>(text.size()));
    return text.data();
}

void SettingScreenTest::keypad_enter(const std::string& entry)
{
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_TRUE(keypad_open());
    EDIT_SetText(UI_KeypadGetEditField(), entry.c_str());
    tap_item(UI_KeyboardShared().window, UI_KEYPAD_OK_ID);
}

void SettingScreenTest::keypad_cancelled()
{
    ASSERT_TRUE(keypad_open());
    tap_item(UI_KeyboardShared().window, UI_KEYPAD_CANCEL_ID);
}

int SettingScreenTest::popup()
{
    // Lets queued work finish first, since the popup may be raised by it.
    audio_fw_->settle();
    return UI_GetPopupWindow() != 0 ? UI_GetPopupId() : -1;
}

void SettingScreenTest::popup_ok()
{
    audio_fw_->settle();
    tap_item(UI_GetPopupWindow(), UI_POPUP_OK_ID);
}

int SettingScreenTest::backlight_level() const
{
    if (!root_.exists("/sys/class/backlight/backlight/brightness")) return -1;
    return std::atoi(root_.read("/sys/class/backlight/backlight/brightness").c_str());
}

