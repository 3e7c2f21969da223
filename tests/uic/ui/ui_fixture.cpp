/*
 * Builds and tears down the world the screen tests run in, and gives them hands and eyes: taps,
 * ticks, pictures and recorded events. SetUp starts the kit first, then puts each module back to
 * its start, paints once and empties the trace, so a test sees just its own effects. TearDown
 * sends the current screen its exit event before the kit goes. Recording handlers pass through
 * record_and_follow, which stores a copy of the event and then runs the screen convention with the
 * layout registered in g_layouts. That table and the event list outlive a test, so SetUp clears
 * both.
 */
#include "ui_fixture.h"

#include "control/audio/audio_ao.h"
#include "control/vat/vat_manager.h"
#include "gui/fonts.h"
#include "platform/audio_output.h"
#include "params/param_db.h"
#include "params/param_store.h"
#include "platform/soft_timer.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/cook_screen.h"
#include "screens/cook/lanes/hold_timers.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/lanes/lane_products.h"
#include "screens/cook/recipes/menu_product.h"
#include "screens/cook/recipes/recipe_edit.h"
#include "screens/cook/recipes/recipe_groups.h"
#include "screens/cook/recipes/recipe_icon.h"
#include "screens/cook/vat_views/vat_power.h"
#include "screens/settings/upgrade/auto_menu_upgrade.h"
#include "screens/settings/manager/basic_auto_filter.h"
#include "screens/settings/service/connectivity.h"
#include "screens/settings/widgets/option_screen.h"
#include "screens/settings/widgets/value_screen.h"
#include "screens/settings/manager/screen_saver.h"
#include "screens/settings/service/service_settings.h"
#include "screens/settings/upgrade/usb_menu_operation.h"
#include "ui/deferred_action.h"
#include "ui/desktop.h"
#include "ui/gui_app.h"
#include "ui/header_bar.h"
#include "ui/keyboard.h"
#include "ui/keypad_entry.h"
#include "ui/value_editor.h"
#include "ui/element_kinds.h"
#include "ui/popup_window.h"
#include "ui/popups.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/screen_table.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <array>
#include <filesystem>

namespace {
// One layout per screen id, null where none is registered. The index is unchecked, so ids must
// stay below SCREEN_COUNT.
std::array<const UiScreenLayout*, SCREEN_COUNT> g_layouts{};
}

void UiTest::SetUp()
{
    GuiTest::SetUp();
    params_reset_memory();
    // The audio object stands by: requests are counted, nothing plays.
    unmute_audio();
    AUDIO_init();
    // The framework runs in deterministic mode and is settled once here. Nothing later in the
    // fixture runs it, so tune requests stay queued and can be counted.
    audio_fw_ = std::make_unique<qf_test::Framework>(qf::Mode::deterministic);
    audio_fw_->start(*AUDIO_getAO(), 11, 60);
    audio_fw_->settle();
    TIMER_Init();
    UI_RouterReset();
    gCommon_Reset();
    UI_ElementKindsReset();
    UI_LayoutResetHighlight();
    UI_PopupWindowReset();
    UI_KeyboardReset();
    UI_KeypadReset();
    UI_ValueEditorReset();
    UI_VatErrorViewsReset();
    UI_DeferredActionReset();
    OptionScreen::resetAll();
    ValueScreen::resetAll();
    gServiceSettings_Reset();
    gConnectivity_Reset();
    gAutoMenuChange_Reset();
    gUsbMenuOperation_SetUpgradeOrigin(USB_ORIGIN_NONE);
    UI_LoadLanguage();
    // State 0 is a vat that is off; tests that need vat 1 running raise its state themselves.
    VAT_stateSet(VAT_getAO(0), 0);
    VAT_stateSet(VAT_getAO(1), 0);
    GUI_App_Reset();
    gLaneProducts_Reset();
    gCook_LaneLayoutReset();
    gCookVATSpecific_Reset();
    gCook_Reset();
    gCookVATSpecific_PowerOff_Reset();
    gRG_Reset();
    gMenuProduct_Reset();
    gRecipeEdit_Reset();
    gRecipeIcon_Reset();
    gHoldTimers_ResetGrid();
    gLaneConf_Reset();
    gBackButton_LaneConfigFromService(0, 1);
    gLaneConfiguration_Reset();
    gCookCancel_Reset();
    UI_DesktopReset();
    UI_HeaderBarReset();
    UI_HeaderBarCreate();
    // The list is a function-local static and would otherwise carry events over from the previous
    // test.
    received_events().clear();
    g_layouts.fill(nullptr);
    gScreenSaver_Init();
    exec();
    // Comes after the painting, so traces made by the setup itself cannot satisfy a test's trace
    // check.
    trace_.clear();
}

void UiTest::TearDown()
{
    // A screen keeps its widgets' handles until it is left, and the next
    // test's window tree is a new one: leave the screen the test ended on,
    // and paint nothing after, which would make its widgets again.
    const std::int32_t screen = UI_GetCurrentScreen();
    // The id is checked before it is used to look up a handler, and a window of -1 means there is
    // none to name in the event.
    if (screen != SCREEN_STARTUP && UI_IsScreenId(static_cast<std::uint32_t>(screen)) && UI_GetScreenWindow() != -1) {
        UI_KeyboardClose();
        exec();
        UI_ClearKeypadActive();
        // The exit goes straight to the handler rather than through UI_SwitchScreen, so no other
        // screen is entered and no new widgets are made.
        const UiEvent e{UI_EVT_EXIT, 0, static_cast<std::uint32_t>(screen), 0, UI_GetScreenWindow()};
        UI_GetScreenHandler(static_cast<std::uint32_t>(screen))(UI_EVENT_SIZE, &e);
    }
    UI_RouterReset();
    // Ends the audio framework while the kit still exists; left to the member's destructor it
    // would outlive GuiTest::TearDown.
    audio_fw_.reset();
    GuiTest::TearDown();
}

void UiHomeTest::SetUp()
{
    UiTest::SetUp();
    UI_StartHomeScreen();
    exec();
    trace_.clear();
}

UiButtonDesc text_button_desc(std::uint32_t text_id)
{
    // Value initialisation leaves the fields not set below at zero.
    UiButtonDesc d{};
    d.frame_width = 200;
    d.frame_height = 80;
    d.widget_width = 190;
    d.widget_height = 60;
    d.flags = UI_BTN_TEXT;
    d.font = &GUI_Font24;
    d.text_id = text_id;
    return d;
}

int UiTest::tune_requests(std::uint32_t tune) { return AUDIO_requestCount(tune); }

int UiTest::key_clicks() { return AUDIO_requestCount(TUNE_KEY_CLICK); }

std::vector<std::uint8_t> UiTest::header_items()
{
    std::vector<std::uint8_t> items;
    for (std::uint32_t i = 0; i < UI_HeaderBarItemCount(); ++i) items.push_back(UI_HeaderBarItem(i));
    return items;
}

void UiTest::exec()
{
    // Stops at the first pass that reports no work, but after eight at the latest, so a window
    // that keeps asking for paint cannot hang the test.
    for (int i = 0; i < 8 && GUI_Exec() != 0; ++i) {
    }
}

void UiTest::tick(int n)
{
    for (int i = 0; i < n; ++i) TIMER_Tick();
}

GUI_POINT UiTest::centre_of(WM_HWIN widget)
{
    GUI_RECT r{};
    WM_GetWindowRect(widget, &r);
    // Integer division drops the half: edges 100 and 189 give 144.
    return GUI_POINT{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
}

void UiTest::tap_widget(WM_HWIN widget)
{
    const GUI_POINT c = centre_of(widget);
    tap(c.x, c.y);
}

void UiTest::tap_item(WM_HWIN dialog, int id)
{
    const WM_HWIN w = WM_GetDialogItem(dialog, id);
    // A fatal assertion leaves just this function. The calling test goes on, with its failure
    // recorded.
    ASSERT_NE(w, 0) << "no widget " << id;
    tap_widget(w);
    exec();
}

void UiTest::write_png(const std::string& name, const GUI_RECT* area)
{
    std::filesystem::create_directories(UIC_TEST_OUTPUT_DIR);
    const std::string path = std::string(UIC_TEST_OUTPUT_DIR) + "/" + name + ".png";
    EXPECT_EQ(area != nullptr ? GUI_WritePNGEx(path.c_str(), area, 1) : GUI_WritePNG(path.c_str()), 1) << path;
}

void UiTest::picture(const std::string& name, const GUI_RECT* area)
{
    exec();
    write_png(name, area);
}

void UiTest::set_param(ParamId id, std::uint32_t value) { NVM_paramSetValue(id, value); }

WM_HWIN UiTest::main_window() { return UI_GetScreenWindow(); }

// Installing the handler returns the one it replaces, which is kept for the destructor.
ScopedScreenHandler::ScopedScreenHandler(ScreenId screen, UiScreenHandler handler)
    : screen_(screen), previous_(UI_SetScreenHandler(screen, handler))
{
}

ScopedScreenHandler::~ScopedScreenHandler()
{
    // Null takes the override away when the table's own handler was in place. An earlier override
    // is put back instead, so nested objects must end in reverse order.
    UI_SetScreenHandler(screen_, previous_ == kScreenTable[screen_].handler ? nullptr : previous_);
}

std::vector<ReceivedEvent>& received_events()
{
    static std::vector<ReceivedEvent> events;
    return events;
}

std::vector<ReceivedEvent> received(std::uint32_t screen, std::uint32_t code)
{
    std::vector<ReceivedEvent> out;
    for (const ReceivedEvent& e : received_events()) {
        // Matches the screen the handler serves, not the screen named inside the event.
        if (e.handler_screen == screen && e.event.code == code) out.push_back(e);
    }
    return out;
}

void set_recorded_layout(std::uint32_t screen, const UiScreenLayout* layout) { g_layouts[screen] = layout; }

int record_and_follow(std::uint32_t screen, std::size_t size, const UiEvent* event)
{
    // A null event is still recorded, as an empty one without payload.
    ReceivedEvent r{screen, event != nullptr ? *event : UiEvent{}, size, {}};
    if (event != nullptr) {
        const std::size_t n = UI_EventPayloadSize(size);
        r.payload.assign(UI_EventPayload(event), UI_EventPayload(event) + n);
    }
    // Recorded before the convention runs, so events the handler causes in turn come later in the
    // list.
    received_events().push_back(r);
    const UiLayoutScreen s{g_layouts[screen], 0};
    return UI_LayoutScreenEvent(s, size, event);
}
