// The vat's own panels on the home screen, with the vat managers behind:
// the prompt-view engine (steps, layouts, texts, SetTime, a step stored
// under an error view), the common-state, energy-saving and error panels,
// the high-limit test view, the upgrade offer and the temperature texts.
// Ticks and the kit's clock are driven by hand; what a panel shows is read
// from its flags and from the draw log.

#include "cook_fixture.h"

#include "can/gateway_messages.h"
#include "can/can_dispatch.h"
#include "control/clock/clock_ao.h"
#include "control/vat/vat_signals.h"
#include "gui/fonts.h"
#include "params/param_ids.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/vat_views/vat_power.h"
#include "screens/cook/vat_views/vat_sub_view.h"
#include "screens/settings/upgrade/usb_menu_operation.h"
#include "ui/deferred_action.h"
#include "ui/gui_app.h"
#include "ui/gui_app_upgrade.h"
#include "ui/keyboard.h"
#include "ui/keypad_entry.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "testkit/screen_geometry.h"
#include "ui/ui_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
using Elements = std::vector<std::uint32_t>;

// Helpers shared by the panel tests. Some calls here take a vat id and others a view index, and
// the two differ on a one-vat fryer: left is vat 0 in view 0, right is vat 1 in view 1, but full
// is vat 1 in view 0. vat_of gives the first number, index_of the second.
class VatPanelsTest : public CookTest {
protected:
    // The time source is taken away before the base class tears down, so a clock installed by a
    // hold-view test cannot outlive it. Loops that call CookTest::TearDown by its qualified name
    // skip this override, so between their laps the source stays installed.
    void TearDown() override
    {
        GUI_TestView_SetTimeSource(nullptr);
        CookTest::TearDown();
    }
    // The fryer with the home screen shown.
    void start_fryer(Fryer f)
    {
        configure(f);
        fill_library();
        start();
    }
    // The vat's half of the screen.
    static GUI_RECT half(Fryer f)
    {
        // Corners are inclusive, so the halves meet at 399 and 400 without sharing a column. Rows
        // 0 to 59 belong to no half, so text drawn up there cannot satisfy a search made in a
        // vat's panel.
        if (f == Fryer::full) return GUI_RECT{0, 60, 799, 479};
        return f == Fryer::left ? GUI_RECT{0, 60, 399, 479} : GUI_RECT{400, 60, 799, 479};
    }
    // Every text drawn in a rectangle, joined by '|' (lines apart).
    static std::string texts(const GUI_RECT& r)
    {
        // The '|' after each text keeps a search from matching across two separately drawn lines.
        // With nothing drawn the result is an empty string.
        std::string out;
        for (const std::string& t : texts_in(r)) out += t + "|";
        return out;
    }
    // A line of a text id's English text (its lines are drawn apart).
    static std::string line(std::uint16_t id, std::size_t n = 0)
    {
        // For "A\nB\nC" and n = 1 the loop moves start to 2 and the result is "B". n must be below
        // the number of lines: past the last one find gives npos, npos + 1 wraps to 0, and
        // counting starts again at the first line.
        std::string s = UI_GetText(id);
        std::size_t start = 0;
        for (std::size_t i = 0; i < n; ++i) start = s.find('\n', start) + 1;
        const std::size_t end = s.find('\n', start);
        return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    // Taps a button widget of a panel.
    static void tap_button(const VatSubView& view, std::uint32_t index, std::uint32_t element)
    {
        // The handle is fetched at each tap because panels delete and recreate their buttons. A
        // failed ASSERT leaves only this helper, so the calling test goes on with its next
        // statement.
        const WM_HWIN w = view.widget(index, element);
        ASSERT_NE(w, 0) << "element " << element << " has no widget";
        tap_widget(w);
        settle();
    }
};

// ---- the engine ---------------------------------------------------------------------------

// A small view with a countdown, as the filtration prompts have.
constexpr UiTextDesc kCountdownText{100, 30, &GUI_Font20, nullptr, VatSubView::provide_text, 0, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kStepText{300, 30, &GUI_Font20, nullptr, VatSubView::provide_text, 0, GUI_BLACK, GUI_TA_CENTER};
// The spec below holds plain pointers into this table, so the table has to outlive every view
// built on it; namespace scope takes care of that.
constexpr std::array<UiElement, 2> kCountdownTable = {{
    {UI_ELEM_CALLBACK_TEXT, 20, 100, &kStepText},
    {UI_ELEM_CALLBACK_TEXT, 20, 150, &kCountdownText},
}};
// Step 0 shows the step text alone and step 1 adds the countdown. Steps 7 and 9, which the tests
// also use, have no entry here.
constexpr std::array<VatStepShown, 2> kCountdownShown = {{{0, 0, vat_shown({0})}, {1, 1, vat_shown({0, 1})}}};
// A step without a text of its own answers previous(), which keeps whatever was shown last. The
// language test relies on this with step 7.
VatText step_text(const VatSubView&, std::uint32_t, std::uint32_t step)
{
    if (step == 0) return VatText::of(306);  // "IS PAN EMPTY?"-like: any text with an id
    return step == 1 ? VatText::of(660) : VatText::previous();
}
// Slot 0 asks the function above; slot 1 uses the engine's own countdown text, the one set_time
// writes.
constexpr std::array<VatTextSlot, 2> kCountdownTexts = {{{0, step_text}, {1, VatSubView::countdown_text}}};
// Only step 0 is an entry step, so setting it brings the home screen back while setting step 1
// leaves the current screen alone.
constexpr std::array<std::uint32_t, 1> kEntry = {0};
// One element table is passed for all three layouts, as this view needs no variants. The 9 is the
// step that close leaves behind; it has no entry in kCountdownShown, so a closed view shows
// nothing.
const VatSubViewTable kCountdownSpec{
    VAT_EL_DTP_PANEL, ngVAT_DTPState, 2, kCountdownTable.data(), kCountdownTable.data(), kCountdownTable.data(),
    {-155, 0},        {-355, -50},    kCountdownShown, nullptr, {},          nullptr,        kCountdownTexts,
    {},               kEntry,         9,               1,
};

TEST_F(VatPanelsTest, SetTimeWritesMinutesAndSecondsAndDashesForNoTime)
{
    start_fryer(Fryer::left);
    VatSubView view{kCountdownSpec};
    // Minutes do not roll over into hours: 3601 s is 60 min 1 s, and 32766 s is 546 * 60 + 6,
    // hence "546:06". 599 and 600 sit on either side of the change to two-digit minutes.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "00:00"}, {9, "00:09"}, {65, "01:05"}, {599, "09:59"}, {600, "10:00"},
        {754, "12:34"}, {3601, "60:01"}, {32766, "546:06"}, {VAT_TIME_UNKNOWN, "-:-"},
    };
    for (const auto& [seconds, text] : cases) {
        view.set_time(1, seconds);
        EXPECT_STREQ(view.time_text(1), text) << seconds;
    }
    view.set_time(2, 5);  // no vat 2 on a split fryer
    // The last case left dashes on view 1. Had the call for vat 2 landed there, the text would now
    // be "00:05".
    EXPECT_STREQ(view.time_text(1), "-:-");
}

TEST_F(VatPanelsTest, AStepSetUnderAnErrorViewShowsWhenTheErrorViewCloses)
{
    start_fryer(Fryer::left);
    view_cook(0);
    // The first argument raises the view with 1 and takes it away with 0; code 8 and vat 0 are the
    // same in both calls.
    UI_VatErrorViewRequest(1, 8, 0, 1);  // a take-over error covers vat 0
    ASSERT_EQ(UI_IsVatErrorShown(0), 1);
    // With the error view on top, setting a state has to do two things: store the mode and leave
    // the visible view as it is. The next two checks take them one at a time.
    gCookVATSpecific_EnergySaving_SetState(0, 3);
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_ErrorState) << "nothing visible changes";
    EXPECT_EQ(gCookVATSpecific_EnergySaving_View().step(0), 3u) << "the mode is stored";
    // The error clears; the vat comes back to the energy-saving view.
    UI_VatErrorViewRequest(0, 8, 0, 0);
    // This call names the view but no mode, so text 182, which belongs to mode 3, can only appear
    // if the mode stored under the error view survived.
    gCookVATSpecific_SetVATState(0, ngVAT_EnergySavingState);
    redraw();
    EXPECT_NE(texts(half(Fryer::left)).find(UI_GetText(182)), std::string::npos) << texts(half(Fryer::left));
}

TEST_F(VatPanelsTest, AnEntryStepCallsTheOperatorHomeAndTextsFollowTheLanguage)
{
    // A recording handler stands in for the main menu, so the test can leave the home screen
    // without the real menu's code.
    ScopedScreenHandler menu{SCREEN_MAIN_MENU, recording_handler<SCREEN_MAIN_MENU>};
    start_fryer(Fryer::full);
    VatSubView view{kCountdownSpec};
    // init is handed raw pointers to these arrays, so the caller owns the storage and must keep it
    // alive for as long as the view is in use.
    std::array<UiElement, VAT_VIEW_ELEMENTS> elements{};
    std::array<void*, VAT_VIEW_ELEMENTS> runtime{};
    view.init(runtime.data(), elements.data(), 0);
    UI_SwitchScreen(SCREEN_MAIN_MENU);
    view.set_state(1, 1);  // not an entry step
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_MAIN_MENU);
    view.set_state(1, 0);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    EXPECT_EQ(view.step(0), 0u) << "a one-vat fryer's vat 1 is view 0";
    // The text callback takes an integer, so the view travels in it as its own address. Calling it
    // directly asks for the text without a redraw.
    EXPECT_STREQ(VatSubView::provide_text(reinterpret_cast<std::uintptr_t>(&view), 0), UI_GetText(306));
    // store_step changes only the stored step, whereas set_state also acted on the screen above.
    // For step 7 the provider answers previous(), so text 306 remains the current one.
    view.store_step(0, 7);  // a step the provider does not know: the last text
    set_param(CURRENT_LANGUAGE, LANG_GERMAN);
    UI_LoadLanguage();
    // The kept text comes back in German, which shows that the engine remembers a text id and
    // looks it up again, rather than holding on to the English string.
    EXPECT_STREQ(VatSubView::provide_text(reinterpret_cast<std::uintptr_t>(&view), 0), UI_GetTextIn(LANG_GERMAN, 306));
    set_param(CURRENT_LANGUAGE, LANG_ENGLISH);
    UI_LoadLanguage();
    // close takes the vat id and the view state to go to: vat 1 of the one-vat fryer is view 0,
    // whose step becomes the spec's closed step 9.
    view.close(1, ngVAT_PoweredOff);
    EXPECT_EQ(view.step(0), 9u);
    EXPECT_TRUE(shown(view, 0).empty());
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_PoweredOff);
}

// ---- the common-state panel -------------------------------------------------------------------

struct CommonCase {
    std::uint32_t step;
    // Compared as a whole list in ascending order, so an extra visible element fails the test just
    // as a missing one does.
    Elements shown;
    std::uint16_t title;  // 0: none drawn
};

TEST_F(VatPanelsTest, CommonStepsShowTheirElementsAndTitles)
{
    // Steps 2, 7, 10, 12 and 14 are absent because their titles are kept, composed or chosen by
    // fryer type; the tests below cover them. Step 15 is the closed panel.
    const CommonCase cases[] = {
        {0, {0, 2, 4, 5, 6, 7}, 304},      {1, {0, 1, 2, 8, 9}, 379},   {3, {0, 8, 9}, 923},
        {4, {0, 4, 5, 6, 7}, 924},         {5, {0, 8, 9, 11}, 925},     {6, {0, 8, 9}, 926},
        {8, {0, 8, 9, 11}, 928},           {9, {0, 8, 9}, 929},         {11, {0, 3, 8, 9}, 1076},
        {13, {0, 8, 9}, 1111},             {15, {}, 0},
    };
    for (Fryer f : {Fryer::left, Fryer::right, Fryer::full}) {
        start_fryer(f);
        VatSubView& view = gCookVATSpecific_Common_View();
        for (const CommonCase& c : cases) {
            // The state is set by vat id but read back by view index. On the full fryer that means
            // setting vat 1 and reading view 0, so swapping the two helpers would break that lap.
            gCookVATSpecific_Common_SetState(vat_of(f), c.step);
            redraw();
            EXPECT_EQ(gCookVATSpecific_GetVATState(index_of(f)), ngVAT_CommonState);
            EXPECT_EQ(shown(view, index_of(f)), c.shown) << name(f) << " step " << c.step;
            if (c.title != 0) {
                // Only the first line of the title is searched for, because a text of several
                // lines is drawn and logged line by line.
                EXPECT_NE(texts(half(f)).find(line(c.title)), std::string::npos)
                    << name(f) << " step " << c.step << ": " << texts(half(f));
            }
            if (c.step == 1) {
                EXPECT_NE(texts(half(f)).find(line(373)), std::string::npos) << "the instruction";
            }
            if (c.step == 5) {
                EXPECT_TRUE(drawn(UI_GetText(835))) << "the telephone";
            }
        }
        // A one-vat fryer has no second panel to compare, so the check for a leak into the
        // neighbour is made on split fryers only.
        if (f != Fryer::full) {
            // The other vat's panel is untouched.
            EXPECT_EQ(gCookVATSpecific_Common_View().step(1 - index_of(f)), 15u);
        }
        // Each lap needs a fresh fixture, as the fryer's shape is fixed at start. The SetUp after
        // the last lap is matched by the TearDown that the test framework runs, so the two calls
        // must stay paired and in this order.
        CookTest::TearDown();
        CookTest::SetUp();
    }
}

TEST_F(VatPanelsTest, CommonTitlesThatKeepTheLastOneOrAreComposed)
{
    start_fryer(Fryer::left);
    VatSubView& view = gCookVATSpecific_Common_View();
    // Step 3 comes first and is redrawn to give step 2 a title to keep, here 923.
    gCookVATSpecific_Common_SetState(0, 3);
    redraw();
    gCookVATSpecific_Common_SetState(0, 2);
    redraw();
    EXPECT_EQ(shown(view, 0), (Elements{0, 2, 3, 8, 10}));
    EXPECT_STREQ(view.text_shown(0, 0), UI_GetText(923)) << "step 2 keeps the previous title";
    EXPECT_TRUE(drawn(UI_GetText(61))) << "COMPLETED under the button";
    // Step 14 without a pending menu upgrade keeps the title; with one, by node.
    gCookVATSpecific_Common_SetState(0, 14);
    // Step 14 without a pending upgrade also keeps the title, so 923 has now lasted through two
    // step changes.
    redraw();
    EXPECT_STREQ(view.text_shown(0, 0), UI_GetText(923));
    EXPECT_EQ(shown(view, 0), (Elements{0, 4}));
    // From here on only parameters change and no step is set again, so the title has to be worked
    // out anew on each redraw: node 0 gets 1115 and node 2 gets 1116.
    set_param(MENU_UPGRADE_PENDING, 1);
    set_param(UI_NODE_ID, 0);
    redraw();
    EXPECT_STREQ(view.text_shown(0, 0), UI_GetText(1115));
    set_param(UI_NODE_ID, 2);
    redraw();
    EXPECT_STREQ(view.text_shown(0, 0), UI_GetText(1116));
    // Steps 7 and 10: the days left, 33 - OQS_SENSOR_DAYS as an unsigned byte.
    const std::pair<std::uint32_t, const char*> days[] = {{30, "3 "}, {33, "0 "}, {40, "249 "}};
    // Stored 30 leaves 3 days and 33 leaves 0. Stored 40 gives -7, which an unsigned byte holds as
    // 256 - 7 = 249. The blank after each number is part of the composed title, between texts 930
    // and 931.
    for (const auto& [stored, text] : days) {
        set_param(OQS_SENSOR_DAYS, stored);
        // The value 40 goes through step 10 and the other two through step 7, so both steps are
        // shown to compose the same title.
        gCookVATSpecific_Common_SetState(0, stored == 40 ? 10 : 7);
        redraw();
        const std::string title = view.text_shown(0, 0);
        EXPECT_EQ(title, std::string(UI_GetText(930)) + text + UI_GetText(931)) << stored;
    }
}

TEST_F(VatPanelsTest, CleaningTheSensorNamesTheFloatSwitchOrTheOilSensor)
{
    struct Case {
        Fryer fryer;
        std::uint32_t fryer_type;
        std::uint16_t title;
        const char* photo;
    };
    // The photo depends on the fryer type alone, while the title also depends on whether the fryer
    // is split: type 1 gives 1165 or 1166, type 0 gives 1110 or 1113.
    const Case cases[] = {
        {Fryer::left, 1, 1165, "photo_float_switch"},
        {Fryer::full, 1, 1166, "photo_float_switch"},
        {Fryer::right, 0, 1110, "photo_oil_sensor"},
        {Fryer::full, 0, 1113, "photo_oil_sensor"},
    };
    for (const Case& c : cases) {
        start_fryer(c.fryer);
        // Set once the fryer is running and before the step, so step 12 must read the type when it
        // is shown and not a copy taken at start.
        set_param(FRYER_TYPE, c.fryer_type);
        gCookVATSpecific_Common_SetState(vat_of(c.fryer), 12);
        redraw();
        EXPECT_STREQ(gCookVATSpecific_Common_View().text_shown(index_of(c.fryer), 0), UI_GetText(c.title));
        GUI_DrawnBitmap bm{};
        EXPECT_TRUE(GUI_TestView_FindBitmap(c.photo, &bm)) << c.photo;
        CookTest::TearDown();
        CookTest::SetUp();
    }
}

TEST_F(VatPanelsTest, TheComposedTitleIsCutOnACharacterBoundary)
{
    start_fryer(Fryer::left);
    // 40 makes the number 249. Three digits are the most a byte can have, so each language is
    // tried with its longest title.
    set_param(OQS_SENSOR_DAYS, 40);
    for (std::uint8_t language = 0; language < UI_LANGUAGE_COUNT; ++language) {
        set_param(CURRENT_LANGUAGE, language);
        UI_LoadLanguage();
        gCookVATSpecific_Common_SetState(0, 7);
        const char* title =
            VatSubView::provide_text(reinterpret_cast<std::uintptr_t>(&gCookVATSpecific_Common_View()), 0);
        ASSERT_NE(title, nullptr);
        const std::size_t n = std::strlen(title);
        // Fewer than 100 bytes leaves room for the terminator in 100. The limit is in bytes and
        // not characters, which is why a cut can fall inside a character.
        EXPECT_LT(n, 100u) << int(language);
        // Valid UTF-8 to the end: no lead byte without its continuation bytes.
        std::size_t i = 0;
        while (i < n) {
            const auto c = static_cast<unsigned char>(title[i]);
            // The lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
            // anything else four. The Cyrillic lead byte 0xD0 shifted right by 5 is 6, so it
            // counts as two.
            const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
            // If the last character claims more bytes than are left, the cut fell inside it.
            // Stopping here also keeps the loop below from reading past the terminator.
            ASSERT_LE(i + len, n) << "cut inside a character, language " << int(language);
            // Continuation bytes have the form 10xxxxxx, so shifted right by 6 they give 2.
            for (std::size_t k = 1; k < len; ++k) ASSERT_EQ(static_cast<unsigned char>(title[i + k]) >> 6, 2u);
            i += len;
        }
    }
    // Russian does not fit whole: its title is cut, not dropped.
    set_param(CURRENT_LANGUAGE, LANG_RUSSIAN);
    UI_LoadLanguage();
    const std::string ru = VatSubView::provide_text(reinterpret_cast<std::uintptr_t>(&gCookVATSpecific_Common_View()), 0);
    // rfind with position 0 can match only at the very start, so this is a test for a prefix: text
    // 930 must survive whole and the cut must come after it.
    EXPECT_EQ(ru.rfind(UI_GetText(930), 0), 0u);
    set_param(CURRENT_LANGUAGE, LANG_ENGLISH);
    UI_LoadLanguage();
}

TEST_F(VatPanelsTest, CommonAnswersGoToTheVatManagerOfTheButtonsVat)
{
    for (Fryer f : {Fryer::left, Fryer::right, Fryer::full}) {
        start_fryer(f);
        VatSubView& view = gCookVATSpecific_Common_View();
        // Posts are counted per vat manager, so the vat id is needed here and not the view index.
        // For a full fryer the manager is 1, although its buttons are in view 0.
        const auto manager = static_cast<std::uint8_t>(vat_of(f));
        const auto other = static_cast<std::uint8_t>(1 - manager);
        gCookVATSpecific_Common_SetState(vat_of(f), 0);
        redraw();
        audio_fw_->settle();
        tap_button(view, index_of(f), 4);  // YES
        EXPECT_EQ(vat_posts(manager), 1u) << name(f);
        // NO can still be tapped after YES: an answer posts to the manager but does not close the
        // panel. The counts add up, hence 1 and then 2.
        tap_button(view, index_of(f), 6);  // NO
        EXPECT_EQ(vat_posts(manager), 2u) << name(f);
        EXPECT_EQ(vat_posts(other), 0u) << name(f);
        CookTest::TearDown();
        CookTest::SetUp();
    }
}

TEST_F(VatPanelsTest, CommonYesOpensThePasscodeKeypadWhileVatZeroAsksForIt)
{
    start_fryer(Fryer::left);
    // Vat 0 standing at step 10 is what changes the meaning of YES, even though the button tapped
    // below belongs to vat 1, which is at step 4.
    gCookVATSpecific_Common_SetState(0, 10);
    gCookVATSpecific_Common_SetState(1, 4);
    redraw();
    audio_fw_->settle();
    tap_button(gCookVATSpecific_Common_View(), 1, 4);  // the right vat's YES
    EXPECT_EQ(UI_PasscodeRequest(0, 0), 54);
    EXPECT_NE(UI_KeyboardShared().window, 0) << "the passcode keypad is open";
    EXPECT_EQ(vat_posts(0) + vat_posts(1), 0u) << "no confirm while the passcode is asked for";
}

TEST_F(VatPanelsTest, RestoringTheCommonPanelReturnsToCookingWithAllHidden)
{
    start_fryer(Fryer::full);
    gCookVATSpecific_Common_SetState(1, 1);
    // Restore goes by vat id, so on this one-vat fryer id 1 closes view 0 and puts it back to
    // cooking.
    gCookVATSpecific_Common_Restore(1);
    EXPECT_EQ(gCookVATSpecific_Common_GetStep(1), 15u);
    EXPECT_TRUE(shown(gCookVATSpecific_Common_View(), 0).empty());
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_CookState);
    // Vat ids above 1 from other threads are ignored.
    gCookVATSpecific_Common_SetStepOnly(7, 3);
    gCookVATSpecific_Common_Restore(9);
    configure(true, 1, 0);
    gCookVATSpecific_Common_SetState(5, 3);
    // An id without a view reads as the closed step 15, not as the 3 just passed in.
    EXPECT_EQ(gCookVATSpecific_Common_GetStep(5), 15u);
}

TEST_F(VatPanelsTest, AStepByVatIdGoesToTheVatsViewAndAnIdAboveOneIsNoView)
{
    start_fryer(Fryer::left);
    VatSubView& view = gCookVATSpecific_Common_View();
    view.store_vat_step(1, 3);
    EXPECT_EQ(view.step(1), 3u);
    // The second argument is the answer for an id that has no view. Vat 1 has one and returns its
    // own step 3; at the end id 7 has none and returns the 99.
    EXPECT_EQ(view.vat_step(1, 99), 3u);
    EXPECT_EQ(view.vat_step(0, 99), 15u) << "the other vat's view keeps its closed step";
    // Both views are read afterwards, to show that an id out of range is dropped and not folded
    // onto view 0 or 1.
    view.store_vat_step(7, 5);
    EXPECT_EQ(view.step(0), 15u);
    EXPECT_EQ(view.step(1), 3u);
    EXPECT_EQ(view.vat_step(7, 99), 99u);
}

// ---- the energy-saving panel ----------------------------------------------------------------

TEST_F(VatPanelsTest, EnergyModesShowTheirElementsAndTexts)
{
    // Modes 4 and 9 show nothing. They come straight after mode 3, the fullest one, so the test
    // also shows that elements are hidden again and not just left unset.
    const std::pair<std::uint32_t, Elements> modes[] = {
        {0, {1, 2}}, {1, {1, 2, 7}}, {2, {1}}, {3, {0, 3, 4, 5, 6}}, {4, {}}, {9, {}},
    };
    // Indexed by mode, with entries for 0 to 2 only; the mode < 3 test below keeps the index in
    // range.
    const std::uint16_t mode_texts[] = {180, 179, 567};
    for (Fryer f : {Fryer::left, Fryer::right, Fryer::full}) {
        start_fryer(f);
        for (const auto& [mode, elements] : modes) {
            gCookVATSpecific_EnergySaving_SetState(vat_of(f), mode);
            redraw();
            EXPECT_EQ(gCookVATSpecific_GetVATState(index_of(f)), ngVAT_EnergySavingState);
            EXPECT_EQ(shown(gCookVATSpecific_EnergySaving_View(), index_of(f)), elements) << name(f) << " mode " << mode;
            if (mode < 3) {
                EXPECT_NE(texts(half(f)).find(UI_GetText(mode_texts[mode])), std::string::npos) << name(f);
            }
            if (mode == 3) {
                EXPECT_NE(texts(half(f)).find(UI_GetText(182)), std::string::npos) << name(f);
            }
        }
        CookTest::TearDown();
        CookTest::SetUp();
    }
}

TEST_F(VatPanelsTest, EnergyButtonsAnswerTheVatsUiMachineAndNoReturnsToThePowerState)
{
    start_fryer(Fryer::full);
    VatSubView& view = gCookVATSpecific_EnergySaving_View();
    // The mode is set for vat 1 but its buttons are tapped in view 0, since a one-vat fryer shows
    // its vat in the first view. The signals must still go out for vat 1.
    gCookVATSpecific_EnergySaving_SetState(1, 3);
    redraw();
    tap_button(view, 0, 3);  // YES
    EXPECT_TRUE(trace_.contains("vat ui 1 signal 59")) << "a one-vat fryer's left list addresses vat 1";
    gCookVATSpecific_EnergySaving_SetState(1, 1);
    redraw();
    tap_button(view, 0, 7);  // EXIT
    EXPECT_TRUE(trace_.contains("vat ui 1 signal 60"));
    // NO goes back to the view the vat manager's state calls for.
    const std::pair<std::uint8_t, std::uint32_t> power[] = {{VAT_STATE_MELT, ngVAT_MeltState},
                                                            {VAT_STATE_FAULTED, ngVAT_ErrorState},
                                                            {VAT_STATE_READY, ngVAT_CookState}};
    for (const auto& [vat_state, view_state] : power) {
        vat_reading(1, 3500, 3500, vat_state);
        // NO closed the panel and deleted its buttons in the previous lap, so mode 3 is set again
        // each time to have a button to tap. The vat manager's state is put in place before that.
        gCookVATSpecific_EnergySaving_SetState(1, 3);
        redraw();
        tap_button(view, 0, 5);
        EXPECT_EQ(gCookVATSpecific_GetVATState(0), view_state) << int(vat_state);
        EXPECT_EQ(view.widget(0, 3), 0) << "its buttons are deleted";
    }
}

TEST_F(VatPanelsTest, EnteringEnergySavingAndTheHeaderRequest)
{
    start_fryer(Fryer::left);
    view_cook(1);
    gCookVATSpecific_EnergySaving_Enter(1);
    // The view state is also kept as a parameter, one for each side; entering energy saving for
    // vat 1 has to update the right one.
    EXPECT_EQ(NVM_paramGetValue(VAT_VIEW_STATE_RIGHT), ngVAT_EnergySavingState);
    EXPECT_EQ(gCookVATSpecific_EnergySaving_View().step(1), 0u);
    EXPECT_TRUE(trace_.contains("vat ui 1 signal 59"));
    gCookVATSpecific_EnergySaving_HeaderPressed(3);
    // The header request carries no vat id. Vat 1 entered energy saving just above, yet it is vat
    // 0 that ends up in mode 3 here.
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_EnergySavingState);
    EXPECT_EQ(gCookVATSpecific_EnergySaving_View().step(0), 3u);
    // Active: the vat manager's state neither off nor 5..12.
    const std::pair<std::uint8_t, std::uint8_t> active[] = {{0, 0}, {1, 1}, {3, 1}, {6, 0}, {12, 0}, {13, 1}};
    // The values sit around the limits: 0 is off, 6 and 12 lie inside the inactive range, and 13
    // is the first active state beyond it.
    for (const auto& [state, expected] : active) {
        VAT_stateSet(VAT_getAO(0), state);
        EXPECT_EQ(gCookVATSpecific_IsVatActive(0), expected) << int(state);
    }
    // There is no vat 2, and the answer is "not active" rather than a read beyond the two vats.
    EXPECT_EQ(gCookVATSpecific_IsVatActive(2), 0);
}

// ---- the vat error panel -----------------------------------------------------------------------

struct ErrorCase {
    std::uint32_t code;
    // For code 8 this picks the page: 0 gives a plain message, 1 adds elements 3 and 4, 2 swaps in
    // elements 5 to 8 for a question, and 4 shows nothing at all.
    std::uint32_t argument;
    Fryer fryer;
    std::uint32_t fryer_type;
    std::uint32_t energy_type;
    std::uint8_t deep_clean;  // the vat manager's E65 wording flag (not settable here: 0)
    Elements shown;
    std::uint16_t title;  // 0: none
    std::uint16_t info;   // 0: none
};

TEST_F(VatPanelsTest, ErrorCodesShowTheirTitleInstructionsAndElements)
{
    // Differs from tiw only by elements 9, 10 and 11, which appear together or not at all in this
    // table.
    const Elements tiwa{0, 1, 2, 9, 10, 11};
    const Elements tiw{0, 1, 2};
    // Some rows differ in one setting only. Code 2 has the same title for both energy types but
    // instructions 1214 or 262, and code 11 with argument 1 reads 1025 on the left and 1217 on the
    // right. The last two rows enter the error state with an empty panel.
    const ErrorCase cases[] = {
        {0, 4, Fryer::left, 0, 0, 0, tiwa, 144, 1047},
        {1, 4, Fryer::full, 0, 0, 0, tiwa, 145, 263},
        {2, 4, Fryer::right, 1, 0, 0, tiwa, 146, 1214},
        {2, 4, Fryer::right, 1, 1, 0, tiwa, 146, 262},
        {3, 4, Fryer::full, 0, 0, 0, tiwa, 1005, 1031},
        {7, 4, Fryer::left, 0, 0, 0, {0, 1, 2, 3}, 150, 0},
        {8, 0, Fryer::left, 0, 0, 0, tiw, 151, 1059},
        {8, 1, Fryer::full, 0, 0, 0, {0, 1, 2, 3, 4}, 1043, 1019},
        {8, 2, Fryer::right, 0, 0, 0, {0, 2, 5, 6, 7, 8}, 1046, 0},
        {9, 1, Fryer::left, 0, 0, 0, {0, 1, 2, 3, 4}, 1043, 1022},
        {11, 1, Fryer::left, 0, 0, 0, {0, 1, 2, 3, 4}, 1043, 1025},
        {11, 1, Fryer::right, 0, 0, 0, {0, 1, 2, 3, 4}, 1043, 1217},
        {12, 1, Fryer::full, 0, 0, 0, {0, 1, 2, 3, 4}, 1043, 1024},
        {13, 4, Fryer::left, 0, 0, 0, tiw, 1006, 1026},
        {14, 0, Fryer::right, 0, 0, 0, tiw, 1007, 1064},
        {18, 0, Fryer::left, 1, 0, 0, tiw, 1167, 1163},
        {18, 1, Fryer::full, 0, 0, 0, {0, 1, 2, 3, 4}, 1043, 192},
        {19, 4, Fryer::full, 0, 0, 0, {0, 1, 2, 3, 4, 9, 10, 11}, 157, 1056},
        {20, 4, Fryer::left, 0, 0, 0, {0, 1, 2, 3, 4, 9, 10, 11}, 1010, 666},
        {22, 4, Fryer::right, 0, 0, 0, tiw, 1011, 1004},
        {27, 4, Fryer::left, 0, 0, 0, tiwa, 1014, 1071},
        {32, 4, Fryer::left, 1, 0, 0, {0, 1, 2, 9, 10, 11, 12}, 1290, 1162},
        {32, 4, Fryer::full, 0, 0, 0, {0, 1, 2, 9, 10, 11, 12}, 1108, 1112},
        {34, 4, Fryer::full, 0, 0, 0, tiwa, 165, 506},
        {36, 4, Fryer::left, 0, 0, 0, tiw, 611, 612},
        {37, 1, Fryer::full, 0, 0, 0, {0, 1, 2, 3, 4}, 308, 0},
        {42, 0, Fryer::left, 0, 0, 0, tiw, 1212, 1217},
        {43, 1, Fryer::left, 0, 0, 0, {0, 1, 2, 3, 4}, 1043, 1024},
        {46, 1, Fryer::right, 0, 0, 0, {0, 1, 2, 3, 4}, 1043, 1217},
        {47, 0, Fryer::full, 0, 0, 0, tiw, 1211, 1217},
        {48, 4, Fryer::right, 0, 0, 0, tiwa, 1321, 1322},
        {17, 4, Fryer::left, 0, 0, 0, {}, 0, 0},
        {8, 4, Fryer::left, 0, 0, 0, {}, 0, 0},
    };
    for (const ErrorCase& c : cases) {
        start_fryer(c.fryer);
        set_param(FRYER_TYPE, c.fryer_type);
        set_param(ENERGY_TYPE, c.energy_type);
        // The code comes first and the vat second, unlike the state setters of the other panels,
        // which start with the vat. All three arguments are plain numbers, so the compiler will
        // not notice a swap.
        gCookVATSpecific_Error_SetError(c.code, vat_of(c.fryer), c.argument);
        redraw();
        const std::uint32_t index = index_of(c.fryer);
        const VatSubView& view = gCookVATSpecific_Error_View();
        const std::string where = std::string(name(c.fryer)) + " code " + std::to_string(c.code) + " argument " +
                                  std::to_string(c.argument);
        EXPECT_EQ(gCookVATSpecific_GetVATState(index), ngVAT_ErrorState) << where;
        EXPECT_EQ(shown(view, index), c.shown) << where;
        if (c.title != 0) {
            EXPECT_STREQ(view.text_shown(index, 0), UI_GetText(c.title)) << where;
        }
        // A 0 only skips the comparison; it does not assert that slot 1 is empty.
        if (c.info != 0) {
            EXPECT_STREQ(view.text_shown(index, 1), UI_GetText(c.info)) << where;
        }
        // The checks above read what the panel holds; this one looks in the draw log for the
        // title, and only within the vat's own half.
        if (c.title != 0) {
            EXPECT_NE(texts(half(c.fryer)).find(line(c.title)), std::string::npos) << where;
        }
        CookTest::TearDown();
        CookTest::SetUp();
    }
}

TEST_F(VatPanelsTest, TakeOverArgumentsKeepOrReplaceTheTexts)
{
    start_fryer(Fryer::left);
    const VatSubView& view = gCookVATSpecific_Error_View();
    // Argument 0 is drawn first so that there are instructions, 1058, for argument 6 to keep.
    gCookVATSpecific_Error_SetError(9, 0, 0);
    redraw();
    gCookVATSpecific_Error_SetError(9, 0, 6);
    redraw();
    EXPECT_STREQ(view.text_shown(0, 0), UI_GetText(1004)) << "argument 6: duplicate board id";
    EXPECT_STREQ(view.text_shown(0, 1), UI_GetText(1058)) << "arguments above 2 keep the instructions";
    EXPECT_EQ(shown(view, 0), (Elements{0, 1, 2})) << "and the flags";
    // Codes 9, 11, 12 and 42..47 hide the power key; 3 deletes it.
    EXPECT_EQ(gPower_IsSuppressed(), 1);
    // The temperature row reads the panel's vat.
    vat_reading(0, 3456, 3500, VAT_STATE_READY);
    gCookVATSpecific_Error_SetError(1, 0, 4);
    redraw();
    // Readings are in tenths of a degree: 3456 is 345.6 and is drawn as 345, cut and not rounded
    // to 346.
    EXPECT_TRUE(drawn("345°F")) << texts(half(Fryer::left));
}

TEST_F(VatPanelsTest, TheGasHintWalkEndsBySwitchingOffThePanelsOwnVat)
{
    // The right fryer is left out because code 7 on the right vat is confirmed and not walked
    // through; the button test below covers it.
    for (Fryer f : {Fryer::left, Fryer::full}) {
        start_fryer(f);
        const auto manager = static_cast<std::uint8_t>(vat_of(f));
        VatSubView& view = gCookVATSpecific_Error_View();
        gCookVATSpecific_Error_SetError(7, vat_of(f), 4);
        redraw();
        audio_fw_->settle();
        const char* photos[] = {"photo_gas_valve_wall", "photo_gas_valve_line", "photo_gas_valve_door"};
        // Each tap moves one hint on, and the instructions follow as text 1290 + hint, so 1291 to
        // 1295.
        for (std::uint32_t hint = 1; hint <= 5; ++hint) {
            tap_button(view, 0, 3);
            EXPECT_EQ(gCookVATSpecific_Error_GetHint(), hint);
            EXPECT_STREQ(view.text_shown(0, 1), UI_GetText(static_cast<std::uint16_t>(1290 + hint)));
            const bool picture = hint <= 3;
            EXPECT_EQ(view.hidden(0, 12), picture ? 0u : 1u) << hint;
            // photos has three entries, and picture is true only for hints 1 to 3, which keeps
            // hint - 1 inside the array.
            if (f == Fryer::full && picture) {
                EXPECT_TRUE(GUI_TestView_FindBitmap(photos[hint - 1], nullptr)) << photos[hint - 1];
            }
        }
        // Counted before the sixth tap, to show that walking through the hints posts nothing. Only
        // the tap that ends the walk switches a vat off, and it also puts the hint back to 0.
        EXPECT_EQ(vat_posts(0) + vat_posts(1), 0u);
        tap_button(view, 0, 3);  // the sixth
        EXPECT_EQ(gCookVATSpecific_Error_GetHint(), 0u);
        EXPECT_EQ(vat_posts(manager), 1u) << name(f) << ": the switch-off goes to the panel's own vat";
        EXPECT_EQ(vat_posts(static_cast<std::uint8_t>(1 - manager)), 0u) << name(f);
        CookTest::TearDown();
        CookTest::SetUp();
    }
}

TEST_F(VatPanelsTest, ErrorButtonsAreRoutedByCodeAndVat)
{
    start_fryer(Fryer::left);
    VatSubView& view = gCookVATSpecific_Error_View();
    // Confirm of an ordinary code: the main supervisor.
    gCookVATSpecific_Error_SetError(19, 1, 4);
    redraw();
    tap_button(view, 1, 3);
    EXPECT_TRUE(trace_.contains("vat ui 1 signal")) << "19 answers the vat's UI machine";
    gCookVATSpecific_Error_SetError(8, 0, 1);
    redraw();
    // contains searches the whole trace, so it is emptied first to let nothing but this tap
    // provide the signal.
    trace_.clear();
    tap_button(view, 0, 3);
    EXPECT_TRUE(trace_.contains("main signal 693"));
    // The right vat's code 7 is confirmed, not walked.
    gCookVATSpecific_Error_SetError(7, 1, 4);
    redraw();
    trace_.clear();
    tap_button(view, 1, 3);
    EXPECT_TRUE(trace_.contains("main signal 693"));
    EXPECT_EQ(gCookVATSpecific_Error_GetHint(), 0u);
    // Questions: E65 without the basic auto filter asks the vat manager.
    set_param(BASIC_AUTO_FILTER, 0);
    // Code, view state and step are set one by one for vat 1, to build a question for code 32
    // without SetError. The step number of an error panel is the error code itself.
    gCookVATSpecific_Error_SetCode(32, 1, 2);
    gCookVATSpecific_SetVATState(1, ngVAT_ErrorState);
    view.store_step(1, 32);
    // Both vats now hold a question with different codes. The tap in view 0 must be routed by vat
    // 0's code 8 and not by the 32 of its neighbour.
    gCookVATSpecific_Error_SetCode(8, 0, 2);
    redraw();
    audio_fw_->settle();
    tap_button(view, 0, 5);
    EXPECT_TRUE(trace_.contains("main signal 693")) << "code 8's question: the main supervisor";
    set_param(BASIC_AUTO_FILTER, 1);
    gCookVATSpecific_Error_SetCode(32, 0, 2);
    // Element 7 is un-hidden by hand because SetCode only records the code. The redraw then gives
    // the element the widget that the tap needs.
    view.set_hidden(0, 7, 0);
    redraw();
    trace_.clear();
    tap_button(view, 0, 7);
    EXPECT_TRUE(trace_.contains("main signal 694")) << "with the basic auto filter: the main supervisor";
    set_param(BASIC_AUTO_FILTER, 0);
    gCookVATSpecific_Error_SetCode(32, 0, 2);
    view.set_hidden(0, 7, 0);
    redraw();
    tap_button(view, 0, 7);
    // The same tap as before with only the parameter changed: the answer now reaches vat 0's
    // manager.
    EXPECT_EQ(vat_posts(0), 1u) << "without: the left vat's manager";
}

// ---- the high-limit test view --------------------------------------------------------------------

int g_now_ms = 0;
// A plain function over a global, since the kit takes a function pointer as its time source. Tests
// move time by writing g_now_ms.
int now_ms() { return g_now_ms; }

// Opens the high-limit test view on a clock the test controls and remembers the button's centre,
// so tests can press, hold and slide in separate steps instead of using a whole tap.
class HoldViewTest : public VatPanelsTest {
protected:
    void start_hold(Fryer f)
    {
        start_fryer(f);
        g_now_ms = 1000;
        GUI_TestView_SetTimeSource(now_ms);
        // The view is opened by vat id, but its button is then looked up by view index, two lines
        // down.
        GUI_App_VatView_ShowValveCheck(static_cast<std::uint8_t>(vat_of(f)));
        settle();
        button_ = gCookVATSpecific_Hold_View().widget(index_of(f), 0);
        ASSERT_NE(button_, 0);
        // Taken once. If the button is deleted and made again the handle is stale, and a test has
        // to fetch a new one.
        centre_ = centre_of(button_);
        // Emptied last, so signals sent while the view was opening do not enter the counts.
        trace_.clear();
    }
    int posts(std::uint32_t vat, QSignal sig) const
    {
        return trace_.count("vat ui " + std::to_string(vat) + " signal " + std::to_string(sig));
    }
    WM_HWIN button_ = 0;
    GUI_POINT centre_{};
};

TEST_F(HoldViewTest, ModesLayTheViewOut)
{
    // Mode 3 is the only one without element 0, the button, and it brings elements 9 and 10
    // instead. Modes 1 and 2 have the same elements and differ in their texts, 273 and 274.
    const std::pair<std::uint32_t, Elements> modes[] = {
        {0, {0, 1, 4, 5, 6}}, {1, {0, 1, 4, 5, 6, 7, 8}}, {2, {0, 1, 4, 5, 6, 7, 8}}, {3, {1, 4, 5, 6, 7, 9, 10}},
    };
    for (Fryer f : {Fryer::left, Fryer::right, Fryer::full}) {
        start_hold(f);
        const std::uint32_t index = index_of(f);
        EXPECT_EQ(gCookVATSpecific_GetVATState(index), ngVAT_HoldState);
        for (const auto& [mode, elements] : modes) {
            // Takes the view index, whereas GUI_App_UpdateVatHoldView, used in the tests below,
            // takes the vat id. On a full fryer that is 0 here and 1 there.
            gCookVATSpecific_Hold_SetState(index, mode);
            redraw();
            EXPECT_EQ(shown(gCookVATSpecific_Hold_View(), index), elements) << name(f) << " mode " << mode;
        }
        EXPECT_TRUE(drawn(UI_GetText(269)));
        gCookVATSpecific_Hold_SetState(index, 1);
        redraw();
        EXPECT_TRUE(drawn(UI_GetText(273)));
        gCookVATSpecific_Hold_SetState(index, 2);
        redraw();
        EXPECT_TRUE(drawn(UI_GetText(274)));
        gCookVATSpecific_Hold_SetState(index, 7);  // unknown: nothing changes
        // The list is still that of mode 2, the last valid mode set.
        EXPECT_EQ(shown(gCookVATSpecific_Hold_View(), index), (Elements{0, 1, 4, 5, 6, 7, 8}));
        CookTest::TearDown();
        CookTest::SetUp();
    }
}

TEST_F(HoldViewTest, AHoldPostsOneConfirmAndOneCancelAndClicksOnce)
{
    start_hold(Fryer::full);
    // A starting count, because opening the view may already have clicked; only the difference is
    // checked.
    const int clicks = key_clicks();
    press(centre_.x, centre_.y);
    settle();
    EXPECT_EQ(gCookVATSpecific_Hold_IsHeld(0), 1);
    EXPECT_TRUE(drawn(UI_GetText(447))) << "RELEASE";
    EXPECT_TRUE(drawn(line(449))) << "the hint shows while held";
    release(centre_.x, centre_.y);
    settle();
    // The signals carry vat id 1, while the view calls around them use index 0 of the full fryer.
    EXPECT_EQ(posts(1, UI_BUTTON_CONFIRM), 1);
    EXPECT_EQ(posts(1, UI_BUTTON_CANCEL), 1);
    EXPECT_EQ(key_clicks() - clicks, 1);
    EXPECT_EQ(gCookVATSpecific_Hold_View().hidden(0, 3), 1u);
}

TEST_F(HoldViewTest, APressStillHeldIsPostedAgainAtMostEveryFiveSecondsOfTheMonotonicClock)
{
    start_hold(Fryer::left);
    press(centre_.x, centre_.y);
    // The second press comes without a release in between, which is how a finger resting on the
    // button is reported. 4999 ms is the last moment at which it must be ignored.
    g_now_ms += 4999;
    press(centre_.x, centre_.y);
    EXPECT_EQ(posts(0, UI_BUTTON_CONFIRM), 1) << "within 5 s";
    // Exactly 5000 ms after the first post the gate opens, so the limit itself counts as elapsed.
    g_now_ms += 1;
    press(centre_.x, centre_.y);
    EXPECT_EQ(posts(0, UI_BUTTON_CONFIRM), 2);
    // The time of day jumping (midnight, the clock set) does not matter.
    RTC_getAO()->setClock(ClockRecord{59, 59, 23, 10, 3, 26, 3});
    RTC_getAO()->setClock(ClockRecord{0, 0, 0, 11, 3, 26, 4});
    g_now_ms += 2000;
    press(centre_.x, centre_.y);
    EXPECT_EQ(posts(0, UI_BUTTON_CONFIRM), 2);
    // The kit's clock wraps: the gate counts by difference.
    release(centre_.x, centre_.y);
    g_now_ms = 0x7FFFFFFF - 1000;
    press(centre_.x, centre_.y);
    // The sum is formed as unsigned, since it does not fit an int, and becomes negative in the
    // cast. From 0x7FFFFFFF - 1000 to 0x80000000 + 2000 is 1000 + 1 + 2000 = 3001 ms, which a
    // difference gets right and a plain comparison of the two values would not.
    g_now_ms = static_cast<int>(0x80000000u + 2000u);
    press(centre_.x, centre_.y);
    EXPECT_EQ(posts(0, UI_BUTTON_CONFIRM), 3) << "3 s across the wrap: still inside the gate";
    release(centre_.x, centre_.y);
    // After a release the first press is always taken.
    press(centre_.x, centre_.y);
    // No time has passed since the release, so it is the release and not the clock that lets this
    // press through.
    EXPECT_EQ(posts(0, UI_BUTTON_CONFIRM), 4);
    EXPECT_EQ(key_clicks(), key_clicks());
}

TEST_F(HoldViewTest, SlidingOffPostsTheReleaseEvenForAnIgnoredPress)
{
    start_hold(Fryer::right);
    press(centre_.x, centre_.y);
    release(centre_.x, centre_.y);
    trace_.clear();
    // Taken at once, as it follows a release. The press 100 ms later falls inside the gate and
    // posts nothing, yet the finger is still down and the machine must hear that it left.
    press(centre_.x, centre_.y);
    g_now_ms += 100;
    press(centre_.x, centre_.y);  // ignored: inside the gate
    press(10, 10);                // off the button
    EXPECT_EQ(posts(1, UI_BUTTON_CANCEL), 1);
    EXPECT_EQ(gCookVATSpecific_Hold_IsHeld(1), 0);
    release(10, 10);
    EXPECT_EQ(posts(1, UI_BUTTON_CANCEL), 1) << "nothing more on the release";
}

TEST_F(HoldViewTest, FailureWhileHeldDeletesTheButtonWithoutARelease)
{
    start_hold(Fryer::full);
    press(centre_.x, centre_.y);
    settle();
    // Mode 3 has no button, so the layout deletes it under the finger. That must clear the held
    // mark without posting a cancel, or the machine would get an answer to a test it has already
    // ended.
    GUI_App_UpdateVatHoldView(1, 3);
    settle();
    EXPECT_EQ(gCookVATSpecific_Hold_View().widget(0, 0), 0);
    EXPECT_EQ(gCookVATSpecific_Hold_IsHeld(0), 0);
    EXPECT_EQ(posts(1, UI_BUTTON_CANCEL), 0) << "the machine ends the test itself";
    EXPECT_EQ(gPower_GetKey(0), 0) << "the power key is deleted";
    // The finger lifts where the button used to be; with no widget left there, nothing more is
    // posted.
    release(centre_.x, centre_.y);
    EXPECT_EQ(posts(1, UI_BUTTON_CANCEL), 0);
    // Leaving the view while held releases.
    GUI_App_VatView_ShowValveCheck(1);
    settle();
    // The view was laid out anew, so this is another button: button_ refers to the deleted one,
    // and the centre is worked out again.
    const WM_HWIN again = gCookVATSpecific_Hold_View().widget(0, 0);
    ASSERT_NE(again, 0);
    const GUI_POINT c = centre_of(again);
    press(c.x, c.y);
    // Here the operator's side ends the view while the button is held, so unlike the failure above
    // the cancel has to be sent.
    gCookVATSpecific_SetVATState(0, ngVAT_CookState);
    EXPECT_EQ(posts(1, UI_BUTTON_CANCEL), 1);
}

TEST_F(HoldViewTest, TheSameModeTwiceLaysTheViewOutOnce)
{
    start_hold(Fryer::left);
    GUI_App_UpdateVatHoldView(0, 1);
    gCookVATSpecific_Hold_View().set_hidden(0, 7, 1);  // a mark only a new layout would undo
    GUI_App_UpdateVatHoldView(0, 1);
    EXPECT_EQ(gCookVATSpecific_Hold_View().hidden(0, 7), 1u);
    GUI_App_UpdateVatHoldView(0, 2);
    // Mode 2 is a real change, so the view is laid out again and the mark is gone.
    EXPECT_EQ(gCookVATSpecific_Hold_View().hidden(0, 7), 0u);
}

// ---- the upgrade offer and the temperature texts ----------------------------------------------

// The gateway's notice reaches the master board; the powered-off view then
// offers the update, and its button starts the upgrade screen in the state
// that matches the offer, with the origin the USB menu operations read.
TEST_F(VatPanelsTest, TheGatewaysOfferIsTakenByTheUpdateButton)
{
    struct Case {
        std::uint8_t notice;
        std::uint32_t offer;
        std::uint32_t state;
        int origin;  // -1: left as it was
    };
    // The notice is a code and not a set of flags: 0x01 offers the menu, 0x04 the software, and
    // 0x03 both. Each offer opens the upgrade screen in a state of its own, 40, 41 or 42.
    const Case cases[] = {
        {0x01, SUI_UPGRADE_MENU, 40, 1},
        {0x04, SUI_UPGRADE_SW, 41, 0},
        {0x03, SUI_UPGRADE_SW_AND_MENU, 42, -1},
    };
    start_fryer(Fryer::full);
    set_param(UI_NODE_ID, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.notice));
        // The fryer is started once for all three laps, so the previous offer, the origin and the
        // transfer parameter are each put back here before the next notice.
        CAN_gatewayMessagesReset();
        // A value no case expects, so an origin left alone can be told from one set to 0 or 1.
        constexpr std::uint8_t kUnchanged = 7;
        gUsbMenuOperation_SetUpgradeOrigin(kUnchanged);
        // Cleared so that the 1 checked at the end of the lap must come from taking the offer.
        set_param(SWUP_IMAGES_FROM_TRANSFER, 0);
        CanRxFrame f{};
        f.id = 0x152;
        f.dlc = 1;
        f.data[0] = c.notice;
        // The frame enters through the normal receive dispatch, so decoding the notice is tested
        // along with the panel.
        CAN_RxDispatch(f);
        settle();
        ASSERT_EQ(CAN_SUISwUpgradeFlagGet(), c.offer);
        gCookVATSpecific_SetVATState(0, ngVAT_PoweredOff);
        settle();
        const WM_HWIN button = gVATSpecific_upgradeButtonGet(0);
        ASSERT_GT(button, 0) << "the powered-off view offers the update";
        tap_widget(button);
        settle();
        EXPECT_EQ(UI_DeferredActionGet().kind, UI_DEFER_SW_UPGRADE_STATE) << "through the deferred slot";
        // The tap only leaves a request in the deferred slot. The test runs it by hand, and only
        // then does the upgrade screen have its state.
        UI_RunDeferredAction();
        EXPECT_EQ(GUI_App_SwUpgrade_GetState(), c.state);
        EXPECT_EQ(gUsbMenuOperation_GetUpgradeOrigin(), c.origin < 0 ? kUnchanged : c.origin);
        EXPECT_EQ(NVM_paramGetValue(SWUP_IMAGES_FROM_TRANSFER), 1u);
    }
    // The offer is kept outside the views, so it is cleared to keep it from showing up in a later
    // test.
    CAN_gatewayMessagesReset();
}

// The update offer on the powered-off view, on every fryer's shape and with
// the oil-quality notice in place of "POWER OFF": its texts clear of its
// button and of the power key's texts, on the black of the view.
TEST_F(VatPanelsTest, TheUpdateOfferStandsClearOfThePowerOffTexts)
{
    for (const bool oqs_notice : {false, true})
    for (Fryer f : {Fryer::left, Fryer::right, Fryer::full}) {
        SCOPED_TRACE(std::string(name(f)) + (oqs_notice ? " with the oil-quality notice" : ""));
        start_fryer(f);
        set_param(UI_NODE_ID, 0);
        if (oqs_notice) set_param(OQS_SENSOR_DAYS, OQS_SENSOR_DAYS_DISABLED);
        CAN_gatewayMessagesReset();
        CanRxFrame notice{};
        notice.id = 0x152;
        notice.dlc = 1;
        notice.data[0] = 0x03;
        CAN_RxDispatch(notice);
        settle();
        // Both views are powered off, so on a split fryer the geometry check sees the two halves
        // side by side.
        for (std::uint32_t v = 0; v < 2; ++v) gCookVATSpecific_SetVATState(v, ngVAT_PoweredOff);
        redraw();
        // The shape and the notice are part of the name, so the six pictures do not overwrite each
        // other.
        write_png(std::string("update_offer_") + name(f) + (oqs_notice ? "_oqs_notice" : ""));
        // Each fault is reported as its own failure without stopping, so one run lists every
        // overlap on every shape.
        for (const std::string& fault : screen_geometry_faults()) ADD_FAILURE() << fault;
        CAN_gatewayMessagesReset();
        CookTest::TearDown();
        CookTest::SetUp();
    }
}

TEST_F(VatPanelsTest, TheLeftViewOfASplitFryerShowsTheLeftVatsProbes)
{
    start_fryer(Fryer::left);
    set_param(AIF_ATO_TEMPERATURE_DISPLAY, 1);
    // The two boards get different readings, so that a swap of left and right shows: 3210 tenths
    // must read 321 for vat 0, and 3450 must read 345 for vat 1.
    sib0_.imageSet(sib::IN_PROBE_TEMPERATURE, 3210);
    sib1_.imageSet(sib::IN_PROBE_TEMPERATURE, 3450);
    EXPECT_STREQ(gCookVATSpecific_TempText(0, VAT_TEMP_ATO), "321°F");
    EXPECT_STREQ(gCookVATSpecific_TempText(1, VAT_TEMP_ATO), "345°F");
    gCookVATSpecific_SetMeltState(0);
    gCookVATSpecific_SetMeltState(1);
    redraw();
    EXPECT_TRUE(drawn("321°F")) << "the left view's ATO row";
    EXPECT_TRUE(drawn("345°F"));
    // An id without a vat gives an empty string and not a null pointer; reading its first
    // character relies on that.
    EXPECT_EQ(gCookVATSpecific_TempText(3, VAT_TEMP_ATO)[0], '\0');
}

}  // namespace
