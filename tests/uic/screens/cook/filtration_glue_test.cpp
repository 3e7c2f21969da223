// The filtration panel glue: the filter menu's entries, where the panel
// buttons go, the component check's commands, and the cooks left before the
// next filtration. The machines are absent: their requests and posts are
// recorded from the glue's traces; boards and parameters are set by hand.

#include "cook_fixture.h"

#include "can/can_send.h"
#include "control/audio/audio_ao.h"
#include "control/vat/vat_manager.h"
#include "control/boards/vib_board.h"
#include "params/param_db.h"
#include "screens/cook/lanes/lane_config.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "ui/app_flags.h"
#include "ui/deferred_action.h"
#include "ui/gui_app.h"
#include "ui/gui_app_filtration.h"
#include "testkit/can_capture.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// These two readings lie on either side of the limit: 310.0 F is hot enough for the entries that
// check the oil, and a tenth less is not.
constexpr std::uint16_t kHot = 3100;   // 310.0 F
constexpr std::uint16_t kCold = 3099;  // 309.9 F
// Stands for no overlay. Zero cannot, because step 0 is a real overlay, the one for oil that is
// too cold.
constexpr std::uint32_t kNoOverlay = 99;

// Each test starts from a split fryer in which a filter entry would be granted: both vats ready
// and hot, nothing filtering or blocked. A test then changes the one condition it is about.
class FiltrationGlueTest : public CookTest {
protected:
    void SetUp() override
    {
        CookTest::SetUp();
        // The split shape comes before the vat readings, since vat_reading() consults the loaded
        // vat type for cooking states.
        configure(true, 1, 0);
        GUI_App_Filtration_Reset();
        GUI_App_SetFiltrationBlocked(0);
        setFilterstatus(0);
        set_param(ENERGY_TYPE, 1);
        set_param(BASIC_AUTO_FILTER, 0);
        set_param(OIL_SYSTEM_TYPE, 2);
        set_param(WASTE_OIL_TYPE, 1);
        vat_reading(0, kHot, 3500, VAT_STATE_READY);
        vat_reading(1, kHot, 3500, VAT_STATE_READY);
        // Clears the waiting action last, so that overlay() cannot report one left from before the
        // test.
        UI_DeferredActionReset();
    }

    // The request posted to the filtration main machine ("" when none).
    static std::string request_of(const TraceCapture& t)
    {
        // The first matching line wins, so a capture that spans several presses reports the
        // earliest request. The 15 is the length of "filter request ", which leaves text such as
        // "21 vat 0 option 1".
        for (const std::string& l : t.lines()) {
            const auto at = l.find("filter request ");
            if (at != std::string::npos) return l.substr(at + 15);
        }
        return "";
    }
    // A deferred action of another kind, such as a view restore, also reads as no overlay.
    static std::uint32_t overlay()
    {
        const UiDeferredAction a = UI_DeferredActionGet();
        return a.kind == UI_DEFER_FILTRATION_ERROR ? a.error_step : kNoOverlay;
    }
};

using Entry = void (*)(std::uint8_t);

// One press of a menu entry: the conditions it meets, then the three results expected of it
// (request, overlay and beep). No row expects both a request and an overlay.
struct EntryCase {
    const char* name;
    Entry entry;
    std::uint8_t vat;
    std::uint8_t blocked;
    std::uint8_t state;        // the vat's
    std::uint8_t other_state;  // the other vat's
    std::uint16_t tenths;      // the vat's oil
    std::uint32_t energy;      // ENERGY_TYPE (0: the oil sensor must see oil)
    // Unlike the blocked flag, which brings overlay 4 and a beep, a busy filter makes the entry do
    // nothing at all.
    std::uint32_t busy;        // the filter-busy flag
    std::string request;       // kind, vat, option ("" none)
    std::uint32_t overlay;     // kNoOverlay: none
    bool beep;
};

// The entries differ in what they check. Dispose is granted with cold oil, and maintenance is
// granted with ENERGY_TYPE 0 although no oil is seen, while the oil-quality entry refuses both.
// The two fill entries are granted with the vat off. Deep clean answers a faulted vat or a cooking
// neighbour with overlay 5, where the oil-quality entry stays silent on a fault.
TEST_F(FiltrationGlueTest, FilterMenuEntriesRequestOrShowTheirOverlayOrDoNothing)
{
    constexpr std::uint8_t R = VAT_STATE_READY;
    const EntryCase kCases[] = {
        {"oqs", GUI_App_FilterMenu_OqsFilter, 0, 0, R, R, kHot, 1, 0, "21 vat 0 option 1", kNoOverlay, false},
        {"oqs blocked", GUI_App_FilterMenu_OqsFilter, 0, 1, R, R, kHot, 1, 0, "", 4, true},
        {"oqs faulted", GUI_App_FilterMenu_OqsFilter, 0, 0, VAT_STATE_FAULTED, R, kHot, 1, 0, "", kNoOverlay, false},
        {"oqs other boils out", GUI_App_FilterMenu_OqsFilter, 1, 0, R, VAT_STATE_BOIL_OUT, kHot, 1, 0, "", kNoOverlay,
         false},
        {"oqs just too cold", GUI_App_FilterMenu_OqsFilter, 0, 0, R, R, kCold, 1, 0, "", 0, false},
        {"oqs no oil seen", GUI_App_FilterMenu_OqsFilter, 0, 0, R, R, kHot, 0, 0, "", kNoOverlay, false},
        {"oqs busy", GUI_App_FilterMenu_OqsFilter, 0, 0, R, R, kHot, 1, 1, "", kNoOverlay, false},
        {"polish", GUI_App_FilterMenu_Polish, 1, 0, R, R, kHot, 1, 0, "24 vat 1 option 1", kNoOverlay, false},
        {"top off", GUI_App_FilterMenu_TopOff, 0, 0, R, R, kHot, 1, 0, "20 vat 0 option 1", kNoOverlay, false},
        {"maintenance", GUI_App_FilterMenu_MaintFilter, 0, 0, R, R, kHot, 0, 0, "4 vat 0 option 2", kNoOverlay, false},
        {"maintenance cold", GUI_App_FilterMenu_MaintFilter, 1, 0, R, R, kCold, 1, 0, "", 0, false},
        {"maintenance busy", GUI_App_FilterMenu_MaintFilter, 1, 0, R, R, kHot, 1, 1, "", kNoOverlay, false},
        {"dispose cold", GUI_App_FilterMenu_Dispose, 0, 0, R, R, kCold, 0, 0, "5 vat 0 option 1", kNoOverlay, false},
        {"dispose other boils out", GUI_App_FilterMenu_Dispose, 0, 0, R, VAT_STATE_BOIL_OUT, kHot, 1, 0, "", kNoOverlay,
         false},
        {"dispose blocked", GUI_App_FilterMenu_Dispose, 1, 1, R, R, kHot, 1, 0, "", 4, true},
        {"drain to pan", GUI_App_FilterMenu_DrainToPan, 1, 0, R, R, kHot, 1, 0, "6 vat 1 option 1", kNoOverlay, false},
        {"fill from pan, vat off", GUI_App_FilterMenu_FillFromPan, 0, 0, VAT_STATE_OFF, R, kHot, 1, 0,
         "7 vat 0 option 1", kNoOverlay, false},
        {"fill from bulk", GUI_App_FilterMenu_FillFromBulk, 0, 0, VAT_STATE_OFF, R, kHot, 1, 0, "8 vat 0 option 1",
         kNoOverlay, false},
        {"pan to waste", GUI_App_FilterMenu_PanToWaste, 1, 0, R, R, kHot, 1, 0, "12 vat 1 option 1", kNoOverlay, false},
        {"pan to waste busy", GUI_App_FilterMenu_PanToWaste, 1, 0, R, R, kHot, 1, 1, "", kNoOverlay, false},
        {"deep clean", GUI_App_FilterMenu_DeepClean, 0, 0, R, R, kHot, 1, 0, "9 vat 0 option 1", kNoOverlay, false},
        {"deep clean, other cooking", GUI_App_FilterMenu_DeepClean, 0, 0, R, VAT_STATE_COOKING_BUSY, kHot, 1, 0, "", 5,
         false},
        {"deep clean faulted", GUI_App_FilterMenu_DeepClean, 1, 0, VAT_STATE_FAULTED, R, kHot, 1, 0, "", 5, false},
        {"auto", GUI_App_FilterMenu_AutoFilter, 0, 0, R, R, kHot, 1, 0, "3 vat 0 option 1", kNoOverlay, false},
        {"auto cold", GUI_App_FilterMenu_AutoFilter, 0, 0, R, R, kCold, 1, 0, "", 0, false},
    };
    for (const EntryCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // An overlay left by the previous row would still be pending and be read as this row's
        // result, so both stores are emptied first.
        GUI_App_Filtration_Reset();
        UI_DeferredActionReset();
        GUI_App_SetFiltrationBlocked(c.blocked);
        setFilterstatus(c.busy);
        set_param(ENERGY_TYPE, c.energy);
        // The other vat is kept hot in all rows, so a cold refusal can come just from the vat
        // whose entry is pressed.
        const std::uint8_t other = c.vat == 0 ? 1 : 0;
        vat_reading(c.vat, c.tenths, 3500, c.state);
        vat_reading(other, kHot, 3500, c.other_state);
        // The count before the press is kept because the counter runs on from row to row. A change
        // in it is what counts as a beep.
        const std::uint8_t beeps = AUDIO_requestCount(1);
        // The capture begins after the settings above, so their traces cannot be taken for the
        // entry's request.
        TraceCapture trace;
        c.entry(c.vat);
        EXPECT_EQ(request_of(trace), c.request);
        EXPECT_EQ(overlay(), c.overlay);
        EXPECT_EQ(AUDIO_requestCount(1) != beeps, c.beep);
        // Showing an overlay also marks the covered view for restoring, and a request or a silent
        // refusal must not.
        EXPECT_EQ(GUI_App_GetOverlayRestorePending(), c.overlay != kNoOverlay ? 1 : 0);
        // Ends a tune the row may have started, so that the next row begins without it.
        Stop_Tune(1);
    }
}

TEST_F(FiltrationGlueTest, TheOilSensorPassesWhenItSeesOilOrTheFryerIsNotElectric)
{
    // The oil-quality filtration and the menu's automatic (quick) filtration
    // read the sensor alike.
    const struct {
        // Both entries run with the same settings, which shows that they apply the same sensor
        // rule.
        Entry entry;
        const char* request;
    } kEntries[] = {{GUI_App_FilterMenu_OqsFilter, "21 vat 0 option 1"}, {GUI_App_FilterMenu_AutoFilter, "3 vat 0 option 1"}};
    for (const auto& e : kEntries) {
        SCOPED_TRACE(e.request);
        set_param(ENERGY_TYPE, 0);
        set_param(BASIC_AUTO_FILTER, 0);
        // One capture covers both presses. The first must leave no request, or request_of() would
        // find that one instead of the second.
        TraceCapture trace;
        e.entry(0);
        EXPECT_EQ(request_of(trace), "") << "the sensor's monitor does not run: no oil seen";
        // This parameter alone changes between the two presses, so the sensor reading decides the
        // result.
        set_param(BASIC_AUTO_FILTER, 1);  // the sensor reads oil
        e.entry(0);
        EXPECT_EQ(request_of(trace), e.request);
    }
}

TEST_F(FiltrationGlueTest, TheOverlaysOkRestoresTheSavedViewInsteadOfPosting)
{
    // Puts the vat into a known view, which the overlay then has to save as the one to return to.
    gCookVATSpecific_SetCookState(0);
    GUI_App_SetFiltrationBlocked(1);
    GUI_App_FilterMenu_Polish(0);
    // The blocked entry saved the view as it raised its overlay, before any OK is pressed.
    EXPECT_EQ(Get_Previous_VATState(0), ngVAT_CookState);
    // In mode 0 this OK belongs to the main machine, as the second press shows, so silence after
    // the first press is due to the pending overlay.
    GUI_App_SetTriggerMode(0);
    TraceCapture trace;
    GUI_App_ChangeFilterPaper_OkPressed(0);
    EXPECT_FALSE(trace.contains("filter main signal")) << "the OK only restores";
    // The restore is left as a deferred action and not carried out inside the button's handler.
    // The pending mark is dropped at once, which is why the next press is treated as an ordinary
    // answer.
    EXPECT_EQ(UI_DeferredActionGet().kind, UI_DEFER_RESTORE_VAT);
    EXPECT_EQ(GUI_App_GetOverlayRestorePending(), 0);
    GUI_App_ChangeFilterPaper_OkPressed(0);
    EXPECT_TRUE(trace.contains("filter main signal 693")) << "the next OK answers the machine";
}

// One panel button with the two modes that choose who hears it. An empty receiver goes with signal
// 0, meaning that nothing was posted.
struct ButtonCase {
    const char* name;
    void (*press)();
    std::uint32_t trigger;
    std::uint8_t pad_mode;
    // The table also uses "deep clean", the name as it stands in the trace.
    std::string receiver;  // "main", "service", "" (nobody)
    unsigned signal;
};

// The table holds functions without arguments, so these wrappers fix the vat, given by the digit
// at the end of their names.
void fill_bulk_confirm_0() { GUI_App_FillFromBulk_ConfirmPressed(0); }
void top_off_release_1() { GUI_App_TopOff_HoldReleased(1); }
void deep_clean_cancel_0() { GUI_App_DeepClean_CancelPressed(0); }
void power_key_0() { GUI_App_PostFilterVatSig(0); }
void power_key_1() { GUI_App_PostFilterVatSig(1); }
void power_key_2() { GUI_App_PostFilterVatSig(2); }

// Confirm and yes post 693, while cancel, no and letting go of a held button post 694. The auto,
// maintenance and pan-to-waste rows reach the main machine in different modes, but the fill and
// paper panels change their receiver with the mode. The power key posts 399 plus the vat, so vat 1
// gives 400, and vat 2 posts nothing.
TEST_F(FiltrationGlueTest, ButtonsGoToTheMachineThatOwnsThePanel)
{
    const ButtonCase kCases[] = {
        {"auto confirm", GUI_App_AutoFilter_ConfirmPressed, 0, 0, "main", 693},
        {"auto cancel", GUI_App_AutoFilter_CancelPressed, 1, 0, "main", 694},
        {"auto yes", GUI_App_AutoFilter_YesPressed, 1, 0, "main", 693},
        {"maintenance no", GUI_App_MaintFilter_CancelPressed, 1, 0, "main", 694},
        {"pan to waste yes", GUI_App_PanToWaste_YesPressed, 2, 0, "main", 693},
        {"dispose confirm", GUI_App_Dispose_ConfirmPressed, 0, 0, "service", 693},
        {"drain to pan cancel", GUI_App_DrainToPan_CancelPressed, 0, 0, "service", 694},
        {"fill from pan, mode 0", GUI_App_FillFromPan_ConfirmPressed, 0, 0, "main", 693},
        {"fill from pan, mode 1", GUI_App_FillFromPan_CancelPressed, 1, 0, "service", 694},
        {"fill from pan, mode 2", GUI_App_FillFromPan_ConfirmPressed, 2, 0, "", 0},
        {"bulk fill, mode 0", fill_bulk_confirm_0, 0, 0, "deep clean", 693},
        {"bulk fill, mode 1", fill_bulk_confirm_0, 1, 0, "service", 693},
        {"top off release, mode 0", top_off_release_1, 0, 0, "deep clean", 694},
        {"paper, pad mode", GUI_App_ChangeFilterPaper_ConfirmPressed, 0, 1, "main", 693},
        {"paper, service", GUI_App_ChangeFilterPaper_CancelPressed, 1, 0, "service", 694},
        {"paper, nobody", GUI_App_ChangeFilterPaper_ConfirmPressed, 0, 0, "", 0},
        {"deep clean, mode 0", deep_clean_cancel_0, 0, 0, "", 0},
        {"deep clean, mode 1", deep_clean_cancel_0, 1, 0, "deep clean", 694},
        {"power key left", power_key_0, 0, 0, "main", 399},
        {"power key right", power_key_1, 0, 0, "main", 400},
        {"power key, no vat", power_key_2, 0, 0, "", 0},
    };
    for (const ButtonCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both modes are set for each row, because they persist from one press to the next.
        GUI_App_SetTriggerMode(c.trigger);
        GUI_App_SetChangeFilterPadMode(c.pad_mode);
        TraceCapture trace;
        c.press();
        std::string seen;
        unsigned signal = 0;
        for (const std::string& l : trace.lines()) {
            for (const char* who : {"filter main", "filter service", "deep clean exit", "deep clean"}) {
                // The word "signal" is part of the prefix, so a "deep clean exit signal" line does
                // not match the shorter "deep clean" name.
                const std::string prefix = std::string(who) + " signal ";
                const auto at = l.find(prefix);
                // The first signal found is kept and later ones are passed over.
                if (at == std::string::npos || !seen.empty()) continue;
                // Two of the trace names are shortened to the words of the table, and the
                // deep-clean names are used unchanged.
                seen = who == std::string("filter main") ? "main" : who == std::string("filter service") ? "service" : who;
                signal = static_cast<unsigned>(std::stoul(l.substr(at + prefix.size())));
            }
        }
        EXPECT_EQ(seen, c.receiver);
        EXPECT_EQ(signal, c.signal);
    }
    // The mode outlives the loop, so it is put back to the value that most rows use.
    GUI_App_SetChangeFilterPadMode(0);
}

TEST_F(FiltrationGlueTest, TheDeepCleanExitSlotTakesTheDeepCleanButtonsAndShowingState25KeepsIt)
{
    GUI_App_DeepClean_SetExitFlag(1, 1);
    // Mode 1 by itself sends deep-clean buttons to the deep-clean machine, so an exit signal here
    // shows that a taken exit slot comes first.
    GUI_App_SetTriggerMode(1);
    TraceCapture trace;
    GUI_App_DeepClean_ConfirmPressed(0);
    EXPECT_TRUE(trace.contains("deep clean exit signal 693")) << "vat 1's exit machine, whoever pressed";
    // Slot 1 is released before slot 0 is taken, so the next exit signal can come from slot 0
    // alone.
    GUI_App_DeepClean_SetExitFlag(1, 0);
    // The left vat's question of a split fryer: its slot takes vat 0's buttons.
    GUI_App_DeepClean_SetExitFlag(0, 1);
    set_param(VAT_LIB_SIZE, 1);
    // The split setting takes effect when it is loaded, so a change of the parameter is followed
    // by this call, here and below.
    gLaneConf_LoadVatType();
    {
        TraceCapture left;
        GUI_App_DeepClean_CancelPressed(0);
        EXPECT_TRUE(left.contains("deep clean exit signal 694"));
    }
    set_param(VAT_LIB_SIZE, 0);
    gLaneConf_LoadVatType();
    GUI_App_DeepClean_SetExitFlag(0, 0);
    GUI_App_DeepClean_SetExitFlag(1, 1);
    // Step 25 is the exit question itself, so showing it keeps the slot. Any ordinary step, such
    // as 3 below, means the question is over and releases it.
    GUI_App_DeepClean_Show(1, 25);
    EXPECT_EQ(GUI_App_DeepClean_GetExitFlag(1), 1);
    GUI_App_DeepClean_Show(1, 3);
    EXPECT_EQ(GUI_App_DeepClean_GetExitFlag(1), 0);
    // Slots and vats above 1 name nothing: ignored, never written.
    GUI_App_DeepClean_SetExitFlag(7, 1);
    GUI_App_DeepClean_SetSavedState(9, 200);
    GUI_App_RequestServicePasscode(5);
    // A read of a slot or vat that does not exist answers 0.
    EXPECT_EQ(GUI_App_DeepClean_GetExitFlag(7), 0);
    EXPECT_EQ(GUI_App_DeepClean_GetSavedState(200), 0u);
    EXPECT_EQ(GUI_App_GetPasscodeRequested(5), 0);
    // The calls with numbers out of range must not have landed on a real slot or vat either.
    EXPECT_EQ(GUI_App_DeepClean_GetExitFlag(0), 0);
    EXPECT_EQ(GUI_App_GetPasscodeRequested(0) + GUI_App_GetPasscodeRequested(1), 0);
}

// The deep clean's exit question (step 25) cancelled shows again what it
// covered: the deep-clean panel at its step, or the fill-from-bulk panel at
// its step while the deep clean refilled from bulk; a refill that moved on
// meanwhile (or ended) leaves the next deep-clean step to the deep-clean panel.
TEST_F(FiltrationGlueTest, TheCancelledExitQuestionShowsAgainThePanelItCovered)
{
    // A row says what the exit question covered and what happened to the refill while the question
    // was open, then which panel the cancel must bring back.
    struct Case {
        const char* what;
        bool over_fill;          // the question asked over the fill-from-bulk panel
        int refill_meanwhile;    // -1: none; 0: a prompt; 1: the panel closed
        std::uint32_t state;     // the vat view's state afterwards
        // Compared just when the fill panel is expected back. In the other rows the deep-clean
        // step is checked instead.
        std::uint32_t fill_step;
    };
    const Case cases[] = {
        {"over the deep-clean panel", false, -1, ngVAT_DCState, 0},
        {"over the refill from bulk", true, -1, ngVAT_FillBulkState, 5},
        {"the refill's next prompt meanwhile", true, 0, ngVAT_DCState, 0},
        {"the refill closed meanwhile", true, 1, ngVAT_DCState, 0},
    };
    constexpr std::uint8_t kVat = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Step 8 is the step to return to. Showing the question at 25 must not replace it as the
        // saved one.
        GUI_App_DeepClean_Show(kVat, 8);
        // The fill panel takes its step first and the vat second, the reverse of the deep-clean
        // call, so this is step 5 on vat 1.
        if (c.over_fill) GUI_App_FillFromBulk_Show(5, kVat);
        GUI_App_DeepClean_Show(kVat, 25);
        // The question belongs to the deep-clean view even when it was asked over the fill panel.
        // If this fails, the rest of the row has no meaning, so the test stops.
        ASSERT_EQ(gCookVATSpecific_GetVATState(kVat), ngVAT_DCState);
        EXPECT_EQ(gCookVATSpecific_DC_GetStep(kVat), 25u);
        // A new prompt at step 2 makes the covered step 5 out of date, so the cancel must return
        // to deep-clean step 8 and not to either fill step.
        if (c.refill_meanwhile == 0) GUI_App_FillFromBulk_Show(2, kVat);
        // A closed refill has no panel to go back to, which leads to the same step 8.
        if (c.refill_meanwhile == 1) GUI_App_FillFromBulk_Close(kVat);
        // Passing the saved state to the same show call is how a cancel returns, and the call
        // itself decides whether the fill panel comes back.
        GUI_App_DeepClean_Show(kVat, GUI_App_DeepClean_GetSavedState(kVat));  // the cancel
        EXPECT_EQ(gCookVATSpecific_GetVATState(kVat), c.state);
        std::uint32_t fill = 0;
        if (c.state == ngVAT_FillBulkState) {
            // The call reports whether the fill panel is up and hands its step back through the
            // second argument.
            ASSERT_TRUE(gCookVATSpecific_FillBulk_Shown(kVat, fill));
            EXPECT_EQ(fill, c.fill_step);
        } else {
            EXPECT_FALSE(gCookVATSpecific_FillBulk_Shown(kVat, fill));
            EXPECT_EQ(gCookVATSpecific_DC_GetStep(kVat), 8u);
        }
    }
}

TEST_F(FiltrationGlueTest, AutoFilterCloseLeavesThePanelToAServiceSequenceFromMode2)
{
    GUI_App_AutoFilter_Show(5, 0);
    // The show call takes step then vat, while the close takes vat then mode. Mode 2 leaves step 5
    // on the panel, and mode 1 afterwards clears it.
    GUI_App_AutoFilter_Close(0, 2);
    EXPECT_EQ(gCookVATSpecific_AF_GetStep(0), 5u);
    GUI_App_AutoFilter_Close(0, 1);
    EXPECT_EQ(gCookVATSpecific_AF_GetStep(0), 21u) << "the neutral step";
}

// ---- the component check -------------------------------------------------------------------------

TEST_F(FiltrationGlueTest, FilterBoardOutputsAreWrittenBeforeTheirSendFlag)
{
    // The CAN manager sends once it sees the flag; the output must be there first.
    struct Case {
        // Odd commands switch an output on and the even one after each switches it off. The first
        // two pairs are crossed: 9 and 10 drive output 2, while 11 and 12 drive output 1.
        std::uint32_t command;
        ParamId output;
        std::uint32_t value;
    };
    const Case kCases[] = {
        {9, FIB_OUTPUT_2, 1},  {10, FIB_OUTPUT_2, 0}, {11, FIB_OUTPUT_1, 1}, {12, FIB_OUTPUT_1, 0},
        {13, FIB_OUTPUT_3, 1}, {14, FIB_OUTPUT_3, 0}, {15, FIB_OUTPUT_4, 1}, {16, FIB_OUTPUT_4, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.command);
        // Starts from the opposite value, so that a command that wrote nothing would fail. Command
        // 9 has to turn a 0 into a 1, and command 10 a 1 into a 0.
        set_param(c.output, c.value == 0 ? 1 : 0);
        // The flag is cleared too, so that finding it at 1 afterwards is the command's doing.
        set_param(FIB_OUTPUT_SEND, 0);
        GUI_App_ComponentCheck_ExecCmd(c.command);
        EXPECT_EQ(NVM_paramGetValue(c.output), c.value);
        EXPECT_EQ(NVM_paramGetValue(FIB_OUTPUT_SEND), 1u);
        // The frame the CAN manager sends now carries the new value.
        CanCapture sent;
        // As the CAN manager's tick does: take the flag, send the four requests.
        if (NVM_paramExchangeValue(FIB_OUTPUT_SEND, 0) != 0) {
            // Reads each output when the frame is built and not when the command ran, as a sender
            // that reacts to the flag would.
            const auto b = [](ParamId id) { return static_cast<std::uint8_t>(NVM_paramGetValue(id)); };
            // One frame carries all four outputs, so the three that the command did not touch are
            // sent again with their present values.
            CAN_Send_FIB_Output_Cmd(b(FIB_OUTPUT_1), b(FIB_OUTPUT_2), b(FIB_OUTPUT_3), b(FIB_OUTPUT_4));
        }
        const std::vector<CanMsg> frames = sent.frames(0x21);
        ASSERT_EQ(frames.size(), 1u);
        // Data bytes 1 to 4 hold outputs 1 to 4, so output 3 is looked up in byte 3. Byte 0 is not
        // compared.
        const std::uint32_t index = c.output == FIB_OUTPUT_1 ? 1 : c.output == FIB_OUTPUT_2 ? 2 : c.output == FIB_OUTPUT_3 ? 3 : 4;
        EXPECT_EQ(frames[0].data[index], c.value);
    }
}

TEST_F(FiltrationGlueTest, CommandsOutsideTheTableChangeNothing)
{
    // All outputs and the send flag start at 0, so a stray switch-on or a needless send would
    // show.
    for (const ParamId p : {FIB_OUTPUT_1, FIB_OUTPUT_2, FIB_OUTPUT_3, FIB_OUTPUT_4, FIB_OUTPUT_SEND}) set_param(p, 0);
    // Covers zero, a number past the commands, the largest byte and the largest 32-bit value.
    for (const std::uint32_t c : {0u, 27u, 255u, 0xFFFFFFFFu}) GUI_App_ComponentCheck_ExecCmd(c);
    for (const ParamId p : {FIB_OUTPUT_1, FIB_OUTPUT_2, FIB_OUTPUT_3, FIB_OUTPUT_4, FIB_OUTPUT_SEND})
        EXPECT_EQ(NVM_paramGetValue(p), 0u);
}

// ---- cooks to filter -----------------------------------------------------------------------------

class CooksToFilterTest : public FiltrationGlueTest {
protected:
    // The limits belong to the vat library entry of the current tuning id and not to a parameter:
    // field 24 holds the cooks and field 25 the hours.
    static void after_cook(std::uint16_t cooks) { NVM_vatLibFieldSetValue(24, gAR_Base_GetVATTuningId(), cooks); }
    static void after_hours(std::uint16_t hours) { NVM_vatLibFieldSetValue(25, gAR_Base_GetVATTuningId(), hours); }
    // The parameter store holds integers, so the float goes in as its bit pattern. A plain
    // conversion would turn 4.5 into 4 and be read back as a different number.
    static void counter(float f) { set_param(593, std::bit_cast<std::uint32_t>(f)); }
};

TEST_F(CooksToFilterTest, CooksLeftByPromptTypeSkippedTypeAndSmartState)
{
    // The prompt, skipped and smart values together choose which limit applies, or that none does.
    // With a limit, the result is that limit less the cooks counted.
    struct Case {
        const char* name;
        std::uint32_t prompt, skipped, smart;
        float counter;
        // The count held before the call. A stored 0 stays 0 even where 12 - 1 would leave 11, and
        // rows that are not eligible return the stored count unchanged.
        std::uint32_t stored;
        // By cooks, 12 - 4.5 = 7.5 comes out as 8, so a part of a cook still counts as one left.
        // Skipped by count gives 6 - 2 = 4, by percentage 9 - 2 = 7, and with the smart state at 0
        // it is 12 - 2 = 10. A counter of -1 is taken as 0 and leaves the full 12.
        std::uint16_t expected;
    };
    // FILTER_AFTER_COOK 12, SKIPPED_COOK_COUNT 6, NEXT_PROMPT_COOKS 9.
    const Case kCases[] = {
        {"by cooks, 4.5 counted", 2, 3, 0, 4.5F, 7, 8},
        {"by cooks, the count reached", 2, 3, 0, 12.0F, 7, 0},
        {"by cooks, stored 0", 2, 3, 0, 1.0F, 0, 0},
        {"skipped by count", 2, 1, 1, 2.0F, 7, 4},
        {"skipped by percentage", 2, 2, 1, 2.0F, 7, 7},
        {"skipped by count, smart initial", 2, 1, 0, 2.0F, 7, 10},
        {"timed with cook check", 1, 1, 2, 1.0F, 7, 5},
        {"damaged counter counts nothing", 2, 3, 0, -1.0F, 7, 12},
        // Not eligible: the stored count stands (it is stored and sent again).
        {"timed, smart not started", 1, 1, 1, 1.0F, 7, 7},
        {"by cooks, skipped other, smart on", 2, 3, 1, 1.0F, 7, 7},
        {"no prompt type", 0, 1, 0, 1.0F, 9, 9},
    };
    // The three limits differ (12, 6 and 9), so with the same counter of 2 the result tells which
    // one was used: 10, 4 or 7.
    after_cook(12);
    set_param(SKIPPED_COOK_COUNT, 6);
    set_param(594, 9);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        set_param(FILTER_PROMPT_TYPE, c.prompt);
        set_param(SKIPPED_FILTER_TYPE, c.skipped);
        set_param(SYS_KT2600_SMART_FILTER_STATE, c.smart);
        counter(c.counter);
        // The stored count goes to the right vat's parameter, and the argument 0 below reads that
        // same one. The reload test further down counts differently, with vat 1 as the right one.
        set_param(COOKS_TO_FILTER_RIGHT, c.stored);
        EXPECT_EQ(GUI_calculateCooksDone(0), c.expected);
    }
}

TEST_F(CooksToFilterTest, TheUpdateStoresAndSendsTheCooksLeft)
{
    after_cook(12);
    set_param(FILTER_PROMPT_TYPE, 2);
    set_param(SKIPPED_FILTER_TYPE, 3);
    set_param(SYS_KT2600_SMART_FILTER_STATE, 0);
    counter(4.5F);
    // The old count differs from the expected 8, so the check below can pass just when the new
    // value was stored.
    set_param(COOKS_TO_FILTER_RIGHT, 7);
    // The capture is opened after the settings, so the single frame counted below comes from the
    // update.
    CanCapture sent;
    GUI_App_UpdateCooksToFilter();
    EXPECT_EQ(NVM_paramGetValue(COOKS_TO_FILTER_RIGHT), 8u);
    const std::vector<CanMsg> frames = sent.frames(0x74);
    ASSERT_EQ(frames.size(), 1u);
}

TEST_F(CooksToFilterTest, TheReloadOfEachVatAndOnlyVat1IsSent)
{
    after_cook(15);
    after_hours(4);
    // Number 2 is no vat and shows what the reload does without one: the two marks are cleared,
    // but no count is loaded and nothing is sent.
    for (const std::uint8_t vat : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}}) {
        SCOPED_TRACE(vat);
        // Both marks start at 1, so that their clearing can be seen for each of the three numbers.
        set_param(605, 1);
        set_param(604, 1);
        // Even numbers here belong to the right vat and odd ones to the left in the checks below.
        // Zeroing all six shows that a reload leaves the other vat's values alone.
        for (const ParamId p : {ParamId{74}, ParamId{75}, ParamId{76}, ParamId{77}, ParamId{658}, ParamId{659}})
            set_param(p, 0);
        CanCapture sent;
        GUI_App_ResetFilterCountdown(vat);
        EXPECT_EQ(NVM_paramGetValue(605), 0u);
        EXPECT_EQ(NVM_paramGetValue(604), 0u);
        const bool right = vat == 1;
        const bool left = vat == 0;
        // The limit of 15 cooks goes into two parameters for each vat, 74 and 76 for the right and
        // 75 and 77 for the left.
        EXPECT_EQ(NVM_paramGetValue(74), right ? 15u : 0u);
        EXPECT_EQ(NVM_paramGetValue(76), right ? 15u : 0u);
        // The limit is set in hours and stored in minutes: 4 * 60 = 240.
        EXPECT_EQ(NVM_paramGetValue(658), right ? 240u : 0u) << "minutes, as the clock reads them";
        EXPECT_EQ(NVM_paramGetValue(75), left ? 15u : 0u);
        EXPECT_EQ(NVM_paramGetValue(77), left ? 15u : 0u);
        EXPECT_EQ(NVM_paramGetValue(659), left ? 240u : 0u);
        // The left vat's reload changes its parameters but sends no frame.
        EXPECT_EQ(sent.frames(0x74).size(), right ? 1u : 0u);
    }
}

}  // namespace
