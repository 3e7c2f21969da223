#pragma once
// A started GUI kit with the main screen window, zeroed parameters, an empty
// timer table and every module of the screen framework back at its start.
// Touches go through the kit; timers tick by hand; what was drawn is read
// back from the kit's test view and what the placeholders of other
// subsystems were asked to do from the trace.

#include "control/vat/vat_manager.h"
#include "gui/gui_fixture.h"
#include "params/param_db.h"
#include "qf/qf_test.h"
#include "testkit/trace_capture.h"
#include "ui/element_kinds.h"
#include "ui/layout.h"
#include "ui/screen_table.h"
#include "ui/ui_event.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class UiTest : public GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // GUI task passes until the kit has nothing left to paint.
    static void exec();
    // Soft-timer ticks (10 ms each).
    static void tick(int n);
    // Screen coordinates of a widget's centre.
    static GUI_POINT centre_of(WM_HWIN widget);
    static void tap_widget(WM_HWIN widget);
    // Taps item id of a dialog window and lets the kit answer; fails when
    // the window has no such item.
    static void tap_item(WM_HWIN dialog, int id);
    // Writes the frame as painted so far (or part of it) as a PNG in the
    // test output folder, for people to look at.
    static void write_png(const std::string& name, const GUI_RECT* area = nullptr);
    // The same once the kit has painted all it has to.
    static void picture(const std::string& name, const GUI_RECT* area = nullptr);
    static void set_param(ParamId id, std::uint32_t value);
    static WM_HWIN main_window();
    // Requests of a tune not yet played (the audio object is not run) and of
    // the key click.
    static int tune_requests(std::uint32_t tune);
    static int key_clicks();
    // The items of the header bar built last.
    static std::vector<std::uint8_t> header_items();

    TraceCapture trace_;
    std::unique_ptr<qf_test::Framework> audio_fw_;
    // The vat managers whose state codes the screens read (not started).
    Vat vat0_{VAT_ID_LEFT, nullptr};
    Vat vat1_{VAT_ID_RIGHT, nullptr};
};

// The same, started: the home screen is current and the router ready.
class UiHomeTest : public UiTest {
protected:
    void SetUp() override;
};

// A text button: a 200x80 frame round a 190x60 widget.
UiButtonDesc text_button_desc(std::uint32_t text_id);

// Serves a screen id with another handler while alive.
class ScopedScreenHandler {
public:
    ScopedScreenHandler(ScreenId screen, UiScreenHandler handler);
    ~ScopedScreenHandler();
    ScopedScreenHandler(const ScopedScreenHandler&) = delete;
    ScopedScreenHandler& operator=(const ScopedScreenHandler&) = delete;

private:
    ScreenId screen_;
    UiScreenHandler previous_;
};

// Every event a recording handler received: (screen the handler serves, a
// copy of the event, the size handed with it, payload bytes).
struct ReceivedEvent {
    std::uint32_t handler_screen;
    UiEvent event;
    std::size_t size;
    std::vector<std::uint8_t> payload;
};
std::vector<ReceivedEvent>& received_events();
// The events of one handler screen with one code.
std::vector<ReceivedEvent> received(std::uint32_t screen, std::uint32_t code);

// A handler that records what screen N receives and then follows the screen
// convention with the layout registered for N (none: nothing drawn).
template <std::uint32_t N>
int recording_handler(std::size_t size, const UiEvent* event);
void set_recorded_layout(std::uint32_t screen, const UiScreenLayout* layout);
int record_and_follow(std::uint32_t screen, std::size_t size, const UiEvent* event);

template <std::uint32_t N>
int recording_handler(std::size_t size, const UiEvent* event)
{
    return record_and_follow(N, size, event);
}
