// The lane set-up screens: the vat type (9), the lane configuration from the
// manager (11) and the service settings (32), the lane assignment (10) with
// its captions and its save, and the extended cook cancel setting (138).

#include "cook_fixture.h"

#include "params/param_ids.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/settings/manager/basic_auto_filter.h"
#include "ui/element_kinds.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "testkit/can_capture.h"

#include <gtest/gtest.h>

namespace {

// Dialog item ids, looked up with item(), which gives 0 when the current screen has no such
// widget.
constexpr int kFullVatId = 2128;
constexpr int kSplitVatId = 2129;
constexpr int kSaveId = 2137;

// Runs each screen on the cook fixture while a recording handler stands in for the keyboard
// screen, so popup requests can be read back as events. A test sets parameters, enters a screen
// with go(), taps, settles, and then compares stored parameters, popup arguments and pixels.
class LaneScreensTest : public CookTest {
protected:
    void SetUp() override
    {
        CookTest::SetUp();
        keyboard_ = std::make_unique<ScopedScreenHandler>(SCREEN_KEYBOARD, recording_handler<SCREEN_KEYBOARD>);
    }
    void TearDown() override
    {
        // Released before the base tear-down; left to the member's destructor, the handler would
        // outlive it, since gtest destroys the fixture object only after TearDown().
        keyboard_.reset();
        CookTest::TearDown();
    }
    static WM_HWIN item(int id) { return WM_GetDialogItem(main_window(), id); }
    // The popups asked for since the start.
    static std::vector<std::uintptr_t> popups()
    {
        // Arguments come back in the order received, and tests compare the whole list, so an extra
        // popup fails them as well as a missing one.
        std::vector<std::uintptr_t> out;
        for (const ReceivedEvent& e : received(SCREEN_KEYBOARD, UI_EVT_POPUP)) out.push_back(e.event.argument);
        return out;
    }
    void go(ScreenId screen)
    {
        UI_SwitchScreen(screen);
        settle();
        // A fatal assertion here leaves only go(); the calling test carries on after a failed
        // switch.
        ASSERT_EQ(UI_GetCurrentScreen(), screen);
    }
    // A text drawn that contains the part.
    static bool drawn_part(const std::string& part)
    {
        for (const std::string& t : texts_in(GUI_RECT{0, 0, 799, 479})) {
            if (t.find(part) != std::string::npos) return true;
        }
        return false;
    }
    // Pixels of a colour on the frame round a button (the selection mark).
    static int face(WM_HWIN button, GUI_COLOR c)
    {
        // The window rectangle is widened by 8 pixels on every side, so a button spanning x 100 to
        // 199 is counted from 92 to 207 and a mark drawn outside its edge is included.
        GUI_RECT r{};
        WM_GetWindowRect(button, &r);
        return count(c, r.x0 - 8, r.y0 - 8, r.x1 + 8, r.y1 + 8);
    }

    std::unique_ptr<ScopedScreenHandler> keyboard_;
};

TEST_F(LaneScreensTest, TheVatTypeChangesOnlyByItsButtons)
{
    configure(true, 1, 0);
    start();
    go(SCREEN_VAT_TYPE);
    EXPECT_EQ(gLaneConf_IsSplitVat(), 1u);
    ASSERT_NE(item(kSplitVatId), 0);
    EXPECT_FALSE(WM_IsEnabled(item(kSplitVatId))) << "the split choice is shown, not offered";
    write_png("lane_vat_type");
    // A touch beside the buttons chooses nothing.
    tap(100, 400);
    settle();
    tap(400, 120);
    settle();
    EXPECT_EQ(gLaneConf_IsSplitVat(), 1u);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_VAT_TYPE);
    // The full-vat button chooses and leads to the service lane configuration.
    tap_widget(item(kFullVatId));
    settle();
    EXPECT_EQ(gLaneConf_IsSplitVat(), 0u);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_LANE_CONFIGURATION_SERVICE);
    // With a second argument other than 1 the call only reads the flag, so this check leaves it as
    // the screen set it.
    EXPECT_EQ(gBackButton_LaneConfigFromService(0, 0), 1);
    EXPECT_TRUE(drawn("SELECT BASKET\nCONFIGURATION FOR FULL VAT")) << "the prompt on two lines";
    EXPECT_EQ(NVM_paramGetValue(VAT_LIB_SIZE), 1u) << "stored only by the save";
}

TEST_F(LaneScreensTest, TheLaneConfigurationStoresTheLayoutForTwelveBaskets)
{
    // Starts from basket configuration 1 and layout 0, so both values checked after the tap must
    // have been written by it.
    configure(false, 1, 0);
    start();
    go(SCREEN_LANE_CONFIGURATION);
    EXPECT_EQ(gBackButton_LaneConfigFromService(0, 0), 0);
    write_png("lane_configuration");
    ASSERT_NE(item(2134), 0);
    tap_widget(item(2134));
    settle();
    EXPECT_EQ(NVM_paramGetValue(LANE_ASSIGNMENT), 2u);
    EXPECT_EQ(NVM_paramGetValue(BASKET_CONFIG), BASKET_CONFIG_ALL);
    EXPECT_EQ(popups(), (std::vector<std::uintptr_t>{40}));
    EXPECT_GT(face(item(2134), UI_COLOR_PRESSED), 0);
    EXPECT_EQ(face(item(2132), UI_COLOR_PRESSED), 0);
}

TEST_F(LaneScreensTest, TheSplitLaneConfigurationOffersItsFourChoices)
{
    configure(true, 1, 8);
    start();
    go(SCREEN_LANE_CONFIGURATION_SERVICE);
    EXPECT_TRUE(drawn_part("CONFIGURATION FOR SPLIT VAT"));
    EXPECT_EQ(item(2132), 0);
    for (int id : {2133, 2134, 2135, 2136}) EXPECT_NE(item(id), 0) << id;
    EXPECT_GT(face(item(2135), UI_COLOR_PRESSED), 0) << "layout 8 is 3S";
    write_png("lane_configuration_split");
}

TEST_F(LaneScreensTest, TheLaneAssignmentCaptionsByTheBasketConfiguration)
{
    fill_library();
    configure(false, BASKET_CONFIG_ALL, 0);
    start();
    go(SCREEN_LANE_ASSIGNMENT);
    for (const char* c : {"LANE 1/4", "LANE 2/4", "LANE 3/4", "LANE 4/4"}) EXPECT_TRUE(drawn(c)) << c;
    EXPECT_STREQ(gLaneConf_LaneLabel3(), "LANE 3/4");
    write_png("lane_assignment");
    // The configuration changes while the assignment screen is open, so the test goes home and
    // enters again before it expects new captions.
    configure(false, 1, 0);
    go(SCREEN_HOME);
    go(SCREEN_LANE_ASSIGNMENT);
    EXPECT_TRUE(drawn("LANE 2/2"));
    EXPECT_FALSE(drawn("LANE 3/4"));
    configure(false, 0, 0);
    go(SCREEN_HOME);
    go(SCREEN_LANE_ASSIGNMENT);
    EXPECT_TRUE(drawn("LANE 1/1"));
}

TEST_F(LaneScreensTest, TheSaveActsOnTheReleaseAndStoresForTheManager)
{
    fill_library();
    configure(false, 1, 0);
    start();
    // Stores 0, the manager's route, before the screen opens; the save then asks for popup 9,
    // where the service route asks for 10.
    gBackButton_LaneConfigFromService(0, 1);
    go(SCREEN_LANE_ASSIGNMENT);
    // Overwrites the stored value once the screen is open: finding 1 again after the release
    // proves that the save wrote it, not that it was left over.
    set_param(BASKET_CONFIG, 0);
    const GUI_POINT save = centre_of(item(kSaveId));
    press(save.x, save.y);
    settle();
    EXPECT_TRUE(popups().empty()) << "nothing on the press";
    release(save.x, save.y);
    settle();
    EXPECT_EQ(popups(), (std::vector<std::uintptr_t>{9}));
    EXPECT_EQ(NVM_paramGetValue(BASKET_CONFIG), 1u);
}

TEST_F(LaneScreensTest, TheServiceSaveStoresANewVatTypeAndItsCooksToFilter)
{
    fill_library();
    configure(false, 1, 0);
    start();
    go(SCREEN_VAT_TYPE);
    // The second entry to the vat type screen picks up the 1. Putting the parameter back to 0 then
    // makes cache and store disagree, so a stored 1 at the end can only come from the save.
    set_param(VAT_LIB_SIZE, 1);
    go(SCREEN_VAT_TYPE);  // the cache now says split
    set_param(VAT_LIB_SIZE, 0);
    gBackButton_LaneConfigFromService(1, 1);
    go(SCREEN_LANE_ASSIGNMENT);
    tap_widget(item(kSaveId));
    settle();
    EXPECT_EQ(popups(), (std::vector<std::uintptr_t>{10}));
    EXPECT_EQ(NVM_paramGetValue(VAT_LIB_SIZE), 1u);
    EXPECT_EQ(NVM_paramGetValue(static_cast<ParamId>(76)), 6u);
    EXPECT_EQ(NVM_paramGetValue(static_cast<ParamId>(77)), 6u);
}

TEST_F(LaneScreensTest, TheCookCancelSettingShowsTheStoredChoiceFromTheStart)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    set_param(COOK_CANCEL, 0);
    start();
    go(SCREEN_COOK_CANCEL_EXTENDED);
    ASSERT_NE(item(UI_BUTTON_ON), 0);
    EXPECT_EQ(face(item(UI_BUTTON_ON), UI_COLOR_PRESSED), 0);
    EXPECT_GT(face(item(UI_BUTTON_OFF), UI_COLOR_PRESSED), 0);
    go(SCREEN_HOME);
    // Changed while another screen is shown, so the marks seen next come from reading the
    // parameter on entry.
    set_param(COOK_CANCEL, 1);
    go(SCREEN_COOK_CANCEL_EXTENDED);
    EXPECT_GT(face(item(UI_BUTTON_ON), UI_COLOR_PRESSED), 0);
    EXPECT_EQ(face(item(UI_BUTTON_OFF), UI_COLOR_PRESSED), 0);
    EXPECT_TRUE(drawn("ENABLE"));
    EXPECT_TRUE(drawn("DISABLE"));
    write_png("cook_cancel_setting");
    // Created just before the tap, so frames sent during start-up and the screen changes are not
    // counted.
    CanCapture sent;
    tap_widget(item(UI_BUTTON_OFF));
    settle();
    EXPECT_EQ(NVM_paramGetValue(COOK_CANCEL), 0u);
    EXPECT_EQ(face(item(UI_BUTTON_ON), UI_COLOR_PRESSED), 0);
    EXPECT_GT(face(item(UI_BUTTON_OFF), UI_COLOR_PRESSED), 0);
    EXPECT_EQ(popups(), (std::vector<std::uintptr_t>{74}));
    // Fatal on purpose: the next line indexes the first frame, which must exist.
    ASSERT_EQ(sent.frames(0x93).size(), 1u) << "the menu book command";
    EXPECT_EQ(sent.frames(0x93)[0].data[1], 0) << "with cook cancel off";
}

// The flag outlives each call, so the order matters: (1, 1) stores 1, then (0, 0) and (0, 2) still
// return 1 despite their first argument, and (0, 1) finally stores 0, which is also the state left
// behind.
TEST(LaneConfigFromService, IsStoredOnlyWhenSetIsOne)
{
    EXPECT_EQ(gBackButton_LaneConfigFromService(1, 1), 1);
    EXPECT_EQ(gBackButton_LaneConfigFromService(0, 0), 1);
    EXPECT_EQ(gBackButton_LaneConfigFromService(0, 2), 1);
    EXPECT_EQ(gBackButton_LaneConfigFromService(0, 1), 0);
}

}  // namespace
