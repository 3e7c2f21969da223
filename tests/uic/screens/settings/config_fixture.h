#pragma once
// The service list and the configuration screens it opens, under test: the
// started screen framework on the home screen of a full vat, and helpers to
// open a screen, tap its widgets by id and answer its keypad and its popup.

#include "uic/ui/ui_fixture.h"

#include "params/param_ids.h"

#include <cstdint>
#include <string>

class ConfigScreensTest : public UiHomeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fryer of one full vat.
    static void full_vat();
    static void open(ScreenId screen);
    void tap(int id);
    // The keypad a value screen opened: an entry put into its field and its
    // OK tapped (the screen's check decides whether it closes).
    static bool keypad_open();
    void keypad_enter(const std::string& entry);
    // The popup's OK, which leads on to the screen the popup names.
    void press_ok();
    static std::uint32_t value(ParamId id);
};
