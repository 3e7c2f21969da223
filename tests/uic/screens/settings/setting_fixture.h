#pragma once
// The date and time, language, display, sound and vat tuning screens under
// test: the statistics fixture's started screen framework on the home
// screen with a clock set by hand, every module of these screens at its
// start, the frames the CAN link sends, and helpers for the keypad that the
// screens open (its result is what the screens' own checks decide).

#include "stats_fixture.h"

#include "testkit/can_capture.h"

#include <cstdint>
#include <string>
#include <vector>

// The date and time, language, display, sound and vat tuning screens and
// the screen saver back at their start, over a backlight at level 7 in the
// root.
void reset_setting_screens(TempRoot& root);

class SettingScreenTest : public StatsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The setting-changed notices sent: {setting id, new value, old value}.
    struct Notice {
        std::uint8_t setting;
        std::uint16_t now;
        std::uint16_t before;
        bool operator==(const Notice&) const = default;
    };
    std::vector<Notice> notices() const;
    // The keypad the screen opened: an entry typed into its field and its
    // OK tapped (the purpose's check decides; an accepted entry closes the
    // keypad and the router goes on to the screen behind it), or its cancel.
    static bool keypad_open();
    static std::string keypad_field();
    void keypad_enter(const std::string& entry);
    void keypad_cancelled();
    // The popup shown last, and its OK.
    int popup();
    void popup_ok();
    // The backlight level in the root's brightness file (-1 when none).
    int backlight_level() const;

    CanCapture can_;
};

// Writes one frame of every stored value a test of the fixture cares about.
inline constexpr std::uint32_t SETTING_CHANGED_FRAME = 0x652;
