/*
 * Builds a fryer with two vat UI machines for each test and gives the tests ways to drive it and
 * read back what it did. The constructor writes the vat type, resets lane and view state, then
 * starts the key, machine and audio objects and lets them settle. Tests act through keys, oil
 * readings and parameters, and look at state names, stored lane states, trace lines and CAN
 * frames. TearDown() switches both vats off and checks that the tunes requested from the shared
 * audio object were given back.
 */
#include "vat_ui_fixture.h"

#include "params/param_ids.h"
#include "platform/audio_output.h"
#include "platform/serial.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/lanes/lane_products.h"
#include "ui/deferred_action.h"
#include "ui/popups.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint32_t COOK_STATUS_ID = 0x18F;
constexpr unsigned NOTE_TICKS_TO_END_ONE_SHOTS = 1200;

void silent_tone(std::uint16_t, std::uint16_t) {}

}  // namespace

VatUiTest::VatUiTest(bool split) : VatTest(StatusTargets::none)
{
    // Written before the loads and resets below so that they run with the fryer type this test
    // wants.
    NVM_paramSetValue(VAT_LIB_SIZE, split ? 1 : 0);
    gLaneConf_LoadVatType();
    GUI_App_Reset();
    UI_VatErrorViewsReset();
    UI_DeferredActionReset();
    gCookVATSpecific_Reset();
    gLaneProducts_Reset();
    unmute_audio();
    audio_set_tone_player(silent_tone);
    KEY_eventsInit();

    // The machines are built here, not as plain members, so that they start from the parameters
    // and globals just reset.
    vui1.emplace(VAT_ID_RIGHT, &vat1);
    vui0.emplace(VAT_ID_LEFT, &vat0);
    fw.start(remote, 1, 24);
    fw.start(*vui1, 9, 60);
    fw.start(*vui0, 10, 60);
    VAT_uiAOSet(&vat1, &*vui1);
    VAT_uiAOSet(&vat0, &*vui0);
    AUDIO_init();
    fw.start(*AUDIO_getAO(), 11, 60);
    fw.start(monitor, 12, 24);
    VAT_UI_setFullVat(&*vui1, split ? 0 : 1);
    VAT_UI_startPost(&*vui1);
    // On a one-vat fryer machine 0 gets the stop event instead of a start, so it waits while
    // machine 1 takes the keys of every lane.
    if (split)
        VAT_UI_startPost(&*vui0);
    else
        VAT_UI_lifoPost(&*vui0);
    fw.settle();
    can.clear();
}

VatUiTest::~VatUiTest()
{
    audio_set_tone_player(nullptr);
    UART_InitClient(UART_PORT_CONSOLE);
}

void VatUiTest::TearDown()
{
    VAT_turnOff(&vat1);
    VAT_turnOff(&vat0);
    tick(200);
    // A vat manager already off says so again.
    VAT_statusRepost(&vat1);
    VAT_statusRepost(&vat0);
    tick(100);
    EXPECT_EQ(vui1->tunesHeld(), 0u) << "vat 1's machine in " << vui1->stateName();
    EXPECT_EQ(vui0->tunesHeld(), 0u) << "vat 0's machine in " << vui0->stateName();
    // One-shot tunes end by themselves.
    for (unsigned i = 0; i < NOTE_TICKS_TO_END_ONE_SHOTS; ++i) {
        AUDIO_noteTimerTick();
        fw.settle();
    }
    for (std::uint32_t t = 0; t < TUNE_COUNT; ++t)
        EXPECT_EQ(AUDIO_requestCount(t), 0) << "tune " << t;
}

void VatUiTest::press(std::uint32_t key)
{
    KEY_pressPublish(key);
    fw.settle();
}

void VatUiTest::product(std::uint8_t p, const ProductSetup& setup)
{
    const auto set = [p](ProductFieldId f, std::uint16_t v) {
        NVM_productFieldSetValue(static_cast<std::uint8_t>(f), p, v);
    };
    set(ProductFieldId::CookTime, setup.cook_time);
    set(ProductFieldId::CookTemp, setup.set_point);
    set(ProductFieldId::HldTime, setup.hold_time);
    set(ProductFieldId::AlertTime, setup.first_shake);
    set(ProductFieldId::AlertTime2, setup.second_shake);
    set(ProductFieldId::CookFlex, setup.flex);
}

void VatUiTest::lane_product(std::uint32_t lane, std::int8_t p)
{
    NVM_paramSet(static_cast<ParamId>(LANE_PRODUCT_BASE + lane), &p);
}

std::uint32_t VatUiTest::lane_state(std::uint32_t lane)
{
    return NVM_paramGetValue(static_cast<ParamId>(LANE_STATE_BASE + lane));
}

// A failed ASSERT returns from this helper only; the calling test goes on with a vat that may not
// be ready.
void VatUiTest::switch_on_ready(std::uint8_t id)
{
    oil(id, PRODUCT_SET_POINT * 10);
    VAT_enable(&vat(id), 1);
    ASSERT_TRUE(run_until([&] { return ui_in(id, "VAT_UI_off"); }));
    flush();
    const bool split = NVM_paramGetValue(VAT_LIB_SIZE) == 1;
    press(split && id == VAT_ID_LEFT ? KEY_VAT_LEFT : KEY_VAT_RIGHT);
    ASSERT_TRUE(run_until([&] { return ui_in(id, "VAT_UI_ready"); }));
    seconds(1);
}

bool VatUiTest::ui_in(std::uint8_t id, const std::string& state) const
{
    const VatUi& ui = id == 0 ? *vui0 : *vui1;
    return state == ui.stateName();
}

// Reads the trace from the saved index on, so each call uses up its lines. A test that clears the
// trace must set tune_lines_seen back to 0, or lines added later would be skipped.
std::vector<std::string> VatUiTest::tunes()
{
    std::vector<std::string> out;
    const std::vector<std::string> lines = trace.lines();
    for (std::size_t i = tune_lines_seen; i < lines.size(); ++i) {
        unsigned t = 0;
        const std::string& l = lines[i];
        if (const auto at = l.find("Play_Tune "); at != std::string::npos && std::sscanf(l.c_str() + at, "Play_Tune %u", &t) == 1)
            out.push_back("+" + std::to_string(t));
        if (const auto at = l.find("Stop_Tune "); at != std::string::npos && std::sscanf(l.c_str() + at, "Stop_Tune %u", &t) == 1)
            out.push_back("-" + std::to_string(t));
    }
    tune_lines_seen = lines.size();
    return out;
}

std::vector<std::uint8_t> VatUiTest::cook_statuses(std::uint32_t lane) const
{
    std::vector<std::uint8_t> out;
    // Byte 2 of the frame holds the lane and byte 3 the status code; repeats are kept, in the
    // order sent.
    for (const CanMsg& m : can.frames(COOK_STATUS_ID))
        if (m.data[2] == lane)
            out.push_back(m.data[3]);
    return out;
}
