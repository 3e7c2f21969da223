// The UI glue the vat stack and the screens call: temperatures, switching and
// lane keys, set points from products, the E41 record, error display rules,
// lane queries, the lock flag, the previous view, and the valve errors.

#include "cook_fixture.h"

#include "can/can_send.h"
#include "control/errors/error_codes.h"
#include "control/vat/vat_manager.h"
#include "control/boards/vib_board.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/cook_screen.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/settings/filtration/wait_for_filter.h"
#include "ui/gui_app.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "testkit/can_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace {

using GlueTest = CookTest;

// Reads the error-flag record back from the parameter store as raw bytes, so the tests can check
// one byte by its E41_ index or compare whole records with ==. The buffer starts zeroed, so a byte
// the read does not fill compares as 0.
std::array<std::uint8_t, 8> e41_record()
{
    std::array<std::uint8_t, 8> r{};
    NVM_paramGet(SYS_ERROR_FLAGS, r.data());
    return r;
}

// vat_reading takes the vat, its actual temperature and set point in tenths of a degree F, and a
// state code. The glue drops the tenths: 3459 gives 345, 9 gives 0. State 0 is off, which hides
// the set point although 3500 is still in the reading.
TEST_F(GlueTest, TemperaturesInWholeDegreesAndEqualityInCelsius)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    vat_reading(1, 3459, 3500, 9);
    EXPECT_EQ(GUI_App_GetActualTemp(1), 345);
    EXPECT_EQ(GUI_App_GetActualTemp(0), 345) << "a one-vat fryer reads vat 1 whatever the id";
    EXPECT_EQ(GUI_App_GetSetPointTemp(1), 350);
    vat_reading(1, 9, 3500, 9);
    EXPECT_EQ(GUI_App_GetActualTemp(1), 0) << "truncated toward zero";
    vat_reading(1, 3000, 3500, 0);
    EXPECT_EQ(GUI_App_GetSetPointTemp(1), 0) << "an off vat has no set point";

    // Both values are converted and compared in whole degrees C. 350 F is 176.7 C and 351 F is
    // 177.2 C, both 177 when rounded; 352 F is 177.8 C and rounds to 178.
    EXPECT_EQ(GUI_App_TempEqualInCelsius(350, 351), 1);
    EXPECT_EQ(GUI_App_TempEqualInCelsius(350, 352), 0);
    // 20 F is -6.7 C but counts as 0 C, the same as 32 F.
    EXPECT_EQ(GUI_App_TempEqualInCelsius(32, 20), 1) << "0 C at or below freezing";
    EXPECT_EQ(GUI_App_TempEqualInCelsius(300, 300), 1);
}

// The heating board reports signed tenths of a degree F. From below zero to
// the top of the register's range the glue, the near/far checks, the vat
// view's ACTUAL value and the temperature message read the same whole
// degrees, truncated toward zero; the message's 9-bit field holds 0..511.
TEST_F(GlueTest, ABoardReadingIsSignedFromBelowZeroToTheTopOfTheRange)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    start();
    struct Case {
        std::int16_t tenths;
        std::int32_t degrees;
        std::uint16_t sent;  // in the temperature message
    };
    constexpr Case kCases[] = {
        {INT16_MIN, -3276, 0}, {-15, -1, 0}, {-5, 0, 0},  {-1, 0, 0},        {0, 0, 0},
        {9, 0, 0},             {3459, 345, 345}, {5119, 511, 511}, {5120, 512, 511}, {INT16_MAX, 3276, 511},
    };
    constexpr std::uint32_t kTemperaturesId = 0x0F;  // + node 0
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.tenths);
        // The reading is passed as a 16-bit register, so a negative value travels as its two's
        // complement: -15 becomes 65521. Read back unsigned it would come out as 6552 degrees
        // instead of -1.
        vat_reading(1, static_cast<std::uint16_t>(k.tenths), 3500, VAT_STATE_MELT);
        EXPECT_EQ(GUI_App_GetActualTemp(1), k.degrees);
        // The far check is strict and the near check inclusive, so they overlap by one degree:
        // with a 350 set point, below 336 is far and 335 or more is near, and 335 is both.
        EXPECT_EQ(GUI_App_IsFarBelowSetPoint(1), k.degrees < 350 - 14 ? 1 : 0);
        EXPECT_EQ(GUI_App_IsNearSetPoint(1), k.degrees >= 350 - 15 ? 1 : 0);

        // The melt view is put up, its temperature marked for repainting and the pending work run,
        // so that the text search below finds this case's value and not one drawn for the case
        // before.
        gCookVATSpecific_SetMeltState(1);
        gCookVATSpecific_InvalidateTemperature(1);
        settle();
        GUI_RECT panel{};
        gCookVATSpecific_GetTempRect(&panel, 1);
        // The ACTUAL value, which a reading out of the fryer's range overflows.
        const std::vector<std::string> shown = texts_in(GUI_RECT{panel.x0 - 40, panel.y0, panel.x1 + 40, panel.y0 + 30});
        EXPECT_NE(std::find(shown.begin(), shown.end(), std::to_string(k.degrees) + "\u00b0F"), shown.end())
            << testing::PrintToString(shown);

        // The capture is created just before the send, so the single frame asserted below belongs
        // to this case.
        CanCapture sent;
        CAN_Send_Temperatures();
        const std::vector<CanMsg> frames = sent.frames(kTemperaturesId);
        ASSERT_EQ(frames.size(), 1u);
        // The field's low eight bits are byte 0 and its ninth bit is bit 0 of byte 1; the mask
        // drops the rest of that byte. 345 is 0x159, sent as 0x59 and 1. 512 needs a tenth bit and
        // would wrap to 0, which is why 511 is expected there, and 0 for readings below zero.
        const std::uint16_t field0 = static_cast<std::uint16_t>(frames[0].data[0] | (frames[0].data[1] & 0x01) << 8);
        EXPECT_EQ(field0, k.sent) << "the oil temperature of vat 0 (the one vat's reading)";
    }
}

// The margins depend on the state code: state 9 allows a deeper drop than state 12. Each boundary
// is tried where far and near overlap, so both answers are 1 at once, and the vat status shows
// which of them wins.
TEST_F(GlueTest, FarBelowAndNearTheSetPointByTheVatsState)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    set_param(LOW_TEMP_ALARM, 1);
    // Far means below 350 - 44 = 306, so 305 is far and the 306 of the next reading is not.
    vat_reading(1, 3050, 3500, 9);  // cooking: 44 F margin
    EXPECT_EQ(GUI_App_IsFarBelowSetPoint(1), 1);
    EXPECT_EQ(GUI_App_IsNearSetPoint(1), 1) << "305 >= 350 - 45";
    EXPECT_EQ(GUI_App_GetVatTempStatus(1), 2);
    vat_reading(1, 3060, 3500, 9);
    EXPECT_EQ(GUI_App_IsFarBelowSetPoint(1), 0);
    // 350 - 14 = 336 and 350 - 15 = 335, so 335 is again both far and near.
    vat_reading(1, 3350, 3500, 12);  // idle: 14 F and 15 F margins
    EXPECT_EQ(GUI_App_IsFarBelowSetPoint(1), 1);
    EXPECT_EQ(GUI_App_IsNearSetPoint(1), 1);
    // The reading still counts as far below, but with the low-temperature alarm off the status is
    // 3 where the cooking vat above, with the alarm on, gave 2.
    set_param(LOW_TEMP_ALARM, 0);
    EXPECT_EQ(GUI_App_GetVatTempStatus(1), 3);
}

// On a split fryer vat 0 has key 13 and vat 1 has key 0, and the same key serves for on and off.
// published_keys returns what was published since its previous call, so each expectation sees just
// the step before it.
TEST_F(GlueTest, SwitchingAVatOnAndOffPublishesItsKey)
{
    configure(true, 1, 0);
    start();
    vat_reading(0, 0, 0, 0);
    vat_reading(1, 0, 0, 0);
    GUI_App_SwitchVatOn(0);
    GUI_App_SwitchVatOn(1);
    EXPECT_EQ(published_keys(), (std::vector<std::uint32_t>{13, 0}));
    // Not while the other vat filters.
    vat_reading(1, 0, 0, 8);
    GUI_App_SwitchVatOn(0);
    EXPECT_TRUE(published_keys().empty());
    // Off: only a vat that is on; it shows the powered-off view.
    vat_reading(0, 3500, 3500, 9);
    // The cook view is set first, so that the powered-off view found after the switch can only
    // come from the switch.
    gCookVATSpecific_SetCookState(0);
    GUI_App_SwitchVatOff(0);
    EXPECT_EQ(published_keys(), (std::vector<std::uint32_t>{13}));
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_PoweredOff);
    // The vat now reports off, so a second switch-off publishes nothing; otherwise the shared key
    // would turn the vat on again.
    vat_reading(0, 0, 0, 0);
    GUI_App_SwitchVatOff(0);
    EXPECT_TRUE(published_keys().empty());
}

// Here id 0 stands for the only vat: its reading is stored under vat 1 and its key is 0, not the
// 13 that id 0 has on a split fryer, while its view is still slot 0.
TEST_F(GlueTest, AOneVatFryerSwitchesItsOnlyVat)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    start();
    vat_reading(1, 0, 0, 0);
    GUI_App_SwitchVatOn(0);
    EXPECT_EQ(published_keys(), (std::vector<std::uint32_t>{0}));
    vat_reading(1, 3500, 3500, 12);
    GUI_App_SwitchVatOff(0);
    EXPECT_EQ(published_keys(), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_PoweredOff);
}

TEST_F(GlueTest, LaneKeysOfEveryBasket)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    start();
    // The loop also presses index LANE_PLACES, one past the last lane. Thirteen presses give
    // twelve keys, so the extra one publishes nothing.
    for (std::uint32_t b = 0; b <= LANE_PLACES; ++b) GUI_App_PressLaneKey(b);
    EXPECT_EQ(published_keys(), (std::vector<std::uint32_t>{8, 6, 11, 23, 32, 34, 36, 38, 40, 42, 44, 46}));
    // From lane 4 on, the alternate key is the main key minus one (32 and 31, 46 and 45). The
    // first four lanes follow no such rule: 8 and 9, 6 and 15, 11 and 10, 23 and 16.
    for (std::uint32_t b = 0; b <= LANE_PLACES; ++b) GUI_App_PressLaneAltKey(b);
    EXPECT_EQ(published_keys(), (std::vector<std::uint32_t>{9, 15, 10, 16, 31, 33, 35, 37, 39, 41, 43, 45}));
}

// The product's cook temperature is stored in whole degrees, while the vat and the board hold
// tenths. Each step applies a product and checks the vat, the parameter or the board;
// audio_fw_->settle() between steps drains the queues, so posts and writes counted later belong to
// the next call.
TEST_F(GlueTest, AProductsSetPointGoesToTheVatAndTheBoard)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    fill_library(340);
    start();
    view_cook(1);
    vat_reading(1, 3000, 3500, 12);
    audio_fw_->settle();
    trace_.clear();
    // The board's writes queue on its object; the vat manager takes 750.
    const std::size_t board_writes = sib1_.queueLength();
    // Product 2 cooks at 340 F: the vat and the board get 3400, SET_POINT_RIGHT gets 340. The vat
    // reported 3500 before, so the change is also signalled to the vat manager.
    GUI_App_ApplyProductSetPoint(1, 2);
    EXPECT_EQ(GUI_App_GetLastAppliedProduct(), 2);
    EXPECT_TRUE(trace_.contains("vat ui 1 signal 750"));
    EXPECT_EQ(vat_posts(1), 1u) << "750 to the vat manager";
    EXPECT_EQ(vat1_.setPoint(), 3400) << "the vat's set point is 340 F";
    EXPECT_EQ(NVM_paramGetValue(SET_POINT_RIGHT), 340u);
    EXPECT_EQ(sib1_.setPointRemembered(), 3400) << "the board's set point";
    EXPECT_GT(sib1_.queueLength(), board_writes);

    // The same set point: written, nobody told.
    vat_reading(1, 3000, 3400, 12);
    // The vat now reports 3400 already, so no signal 750 goes out. The drained queue makes any
    // entry found after the call a fresh board write.
    audio_fw_->settle();
    trace_.clear();
    GUI_App_ApplyProductSetPoint(1, 2);
    EXPECT_FALSE(trace_.contains("signal 750"));
    EXPECT_EQ(vat_posts(1), 0u);
    EXPECT_EQ(sib1_.setPointRemembered(), 3400);
    EXPECT_GT(sib1_.queueLength(), 0u) << "written again";

    // 376 F and above: 363 F, written back into the product.
    NVM_productFieldSetValue(static_cast<std::uint8_t>(ProductFieldId::CookTemp), 4, 380);
    // 380 is over the limit, so 363 replaces it in the product, and the vat and board follow with
    // 3630. That differs from the 3400 the vat reports, so its manager gets one post.
    audio_fw_->settle();
    GUI_App_ApplyProductSetPoint(1, 4);
    EXPECT_EQ(NVM_productFieldGetValue(static_cast<std::uint8_t>(ProductFieldId::CookTemp), 4), 363u);
    EXPECT_EQ(vat_posts(1), 1u);
    EXPECT_EQ(sib1_.setPointRemembered(), 3630);

    // Energy saving keeps the vat's set point.
    gCookVATSpecific_SetVATState(0, ngVAT_EnergySavingState);
    // Product 2 asks for 340 F, but the vat and the board both stay at the 3630 of the step
    // before.
    audio_fw_->settle();
    GUI_App_ApplyProductSetPoint(1, 2);
    EXPECT_EQ(vat1_.setPoint(), 3630);
    EXPECT_EQ(sib1_.setPointRemembered(), 3630);
    EXPECT_EQ(sib1_.queueLength(), 0u) << "nothing written";

    // The demo mode heats nothing.
    setDemoMode(1);
    // No line since has set another view state, so the demo mode's 0 also overrides the hold that
    // energy saving put on the set point.
    GUI_App_ApplyProductSetPoint(1, 2);
    EXPECT_EQ(vat1_.setPoint(), 0);
    EXPECT_EQ(sib1_.setPointRemembered(), 0);
    setDemoMode(0);
}

// The first argument picks the flag, 0 for active and 1 for pad change, and storing one clears the
// other. The second is the operation, 2 to store and 3 to clear; the third is the vat. The node
// byte is taken from UI_NODE_ID.
TEST_F(GlueTest, TheE41Record)
{
    set_param(UI_NODE_ID, 5);
    GUI_APP_NVM_Update_E41_Error_Flag(0, 2, 1);
    auto r = e41_record();
    EXPECT_EQ(r[E41_ACTIVE], 1);
    EXPECT_EQ(r[E41_NODE], 5);
    EXPECT_EQ(r[E41_PAD_CHANGE], 0);
    EXPECT_EQ(r[E41_VAT], 1);
    EXPECT_EQ(NVM_paramGetValue(SYSTEM_SETTINGS_SEND_PENDING), 1u);

    // The pending mark is put back to 0 before a call, so that finding it set again shows that
    // this call marked the settings for sending.
    set_param(SYSTEM_SETTINGS_SEND_PENDING, 0);
    GUI_APP_NVM_Update_E41_Error_Flag(1, 2, 0);
    r = e41_record();
    EXPECT_EQ(r[E41_ACTIVE], 0);
    EXPECT_EQ(r[E41_PAD_CHANGE], 1);
    EXPECT_EQ(r[E41_VAT], 0);
    EXPECT_EQ(NVM_paramGetValue(SYSTEM_SETTINGS_SEND_PENDING), 1u);

    // Other combinations leave the record, still marked changed.
    set_param(SYSTEM_SETTINGS_SEND_PENDING, 0);
    const auto before = e41_record();
    // The first call has an unknown flag and the second an unknown operation. Neither touches the
    // record, but the pending mark is still raised.
    GUI_APP_NVM_Update_E41_Error_Flag(2, 2, 1);
    GUI_APP_NVM_Update_E41_Error_Flag(0, 7, 1);
    EXPECT_EQ(e41_record(), before);
    EXPECT_EQ(NVM_paramGetValue(SYSTEM_SETTINGS_SEND_PENDING), 1u);

    // Cleared, and cleared again: the same cleared form.
    GUI_APP_NVM_Update_E41_Error_Flag(0, 3, 1);
    const auto cleared = e41_record();
    EXPECT_EQ(cleared[E41_NODE], E41_NODE_CLEARED);
    EXPECT_EQ(cleared[E41_VAT], E41_VAT_CLEARED);
    // The other flag and the other vat are passed here, and the record still comes out identical:
    // the cleared form keeps no trace of the arguments.
    GUI_APP_NVM_Update_E41_Error_Flag(1, 3, 0);
    EXPECT_EQ(e41_record(), cleared);

    // The reset sends the oil-in-pan sequence for the stored vat (the left
    // vat of a split fryer: bit 6 with this node's bit).
    set_param(VAT_LIB_SIZE, 1);
    // Stores an active error for vat 0 again, because the reset takes the vat from the record and
    // the record was just cleared.
    GUI_APP_NVM_Update_E41_Error_Flag(0, 2, 0);
    CanCapture sent;
    GUI_APP_NVM_Reset_E41_Error_Flag();
    ASSERT_EQ(sent.frames(0x45).size(), 1u);
    // 0x40 is bit 6 for the left vat, and 0x20 is bit 5 for node 5, set at the top of the test.
    EXPECT_EQ(sent.frames(0x45)[0].data[0], 0x60);
    EXPECT_EQ(e41_record(), cleared);
}

// Codes 8, 2 and 40 each come from a different list: 8 may show while the vat is off (state 0), 2
// while it filters (state 8), and 40 in state 12. The recording handler takes the main menu's
// place while it is in scope.
TEST_F(GlueTest, ErrorsShowOnlyOnTheHomeScreenAndByTheVatsState)
{
    ScopedScreenHandler menu{SCREEN_MAIN_MENU, recording_handler<SCREEN_MAIN_MENU>};
    configure(true, 1, 0);
    start();
    vat_reading(0, 0, 0, 0);
    EXPECT_EQ(GUI_App_IsErrorDisplayAllowed(0, 8), 1);
    EXPECT_EQ(GUI_App_IsErrorDisplayAllowed(0, 2), 0);
    EXPECT_EQ(GUI_App_IsErrorDisplayAllowed(0, 40), 0);
    vat_reading(0, 0, 0, 8);
    EXPECT_EQ(GUI_App_IsErrorDisplayAllowed(0, 2), 1);
    EXPECT_EQ(GUI_App_IsErrorDisplayAllowed(0, 8), 0);
    EXPECT_EQ(GUI_App_IsErrorDisplayAllowed(0, 40), 0);
    vat_reading(0, 0, 0, 12);
    EXPECT_EQ(GUI_App_IsErrorDisplayAllowed(0, 40), 1);
    vat_reading(0, 0, 0, 11);  // a state in none of the lists (the vat manager reports no code above 13)
    EXPECT_EQ(GUI_App_IsErrorDisplayAllowed(0, 8), 0);
    EXPECT_EQ(GUI_App_IsErrorDisplayAllowed(0, 2), 0);
    // State 12 allowed code 40 a few lines above, so going back to it leaves the screen as the one
    // reason for the refusal that follows.
    vat_reading(0, 0, 0, 12);
    UI_SwitchScreen(SCREEN_MAIN_MENU);
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_MAIN_MENU);
    EXPECT_EQ(GUI_App_IsErrorDisplayAllowed(0, 40), 0);
}

// The answer is 1 only when every lane of the vat's group holds product: a single ready lane among
// twelve turns it to 0. Cooking, shaking and an expired hold all count as holding product.
TEST_F(GlueTest, LanesWithProductByTheVatsGroup)
{
    // A one-vat fryer with twelve lanes: all twelve count.
    configure(false, BASKET_CONFIG_ALL, 0);
    for (std::uint32_t l = 0; l < LANE_PLACES; ++l) set_param(static_cast<ParamId>(LANE_STATE_BASE + l), LANE_COOKING_CANCELLABLE);
    EXPECT_EQ(GUI_App_LaneHasProduct(1), 1);
    set_param(static_cast<ParamId>(LANE_STATE_BASE + 11), LANE_READY);
    EXPECT_EQ(GUI_App_LaneHasProduct(1), 0);
    set_param(static_cast<ParamId>(LANE_STATE_BASE + 11), LANE_HOLD_EXPIRED);
    EXPECT_EQ(GUI_App_LaneHasProduct(1), 1);

    // A split fryer, two baskets a vat: the right vat's group is lanes 2 and 3.
    configure(true, 3, 0);
    for (std::uint32_t l = 0; l < LANE_PLACES; ++l) set_param(static_cast<ParamId>(LANE_STATE_BASE + l), LANE_READY);
    // Lane 3 is still ready, so the group is not full yet. Once lane 3 cooks the answer is 1,
    // which shows that shaking counts too.
    set_param(static_cast<ParamId>(LANE_STATE_BASE + 2), LANE_SHAKE);
    EXPECT_EQ(GUI_App_LaneHasProduct(1), 0);
    set_param(static_cast<ParamId>(LANE_STATE_BASE + 3), LANE_COOKING_CANCELLABLE);
    EXPECT_EQ(GUI_App_LaneHasProduct(1), 1);
    EXPECT_EQ(GUI_App_LaneHasProduct(0), 0) << "lane 0 is ready";

    // A configuration outside the table: no group.
    set_param(BASKET_CONFIG, 7);
    // Lanes 2 and 3 still hold product from the step above; without a group the answer is 0 all
    // the same.
    EXPECT_EQ(GUI_App_LaneHasProduct(1), 0);
}

// Each vat has four bytes in the record, low byte first. Vat 1's lane is kept relative to its own
// lanes, 7 - 4 = 3. The two refused calls leave the record alone; had lane 12 been accepted, it
// would have replaced vat 0's 1.
TEST_F(GlueTest, TheLastLoadedLaneOfEachVat)
{
    GUI_App_UpdateLastLoadedLane(1, 0);
    GUI_App_UpdateLastLoadedLane(7, 1);
    GUI_App_UpdateLastLoadedLane(2, 2);  // no such vat
    GUI_App_UpdateLastLoadedLane(12, 0);  // no such lane
    std::array<std::uint8_t, 8> r{};
    NVM_paramGet(LAST_LOADED_LANE, r.data());
    EXPECT_EQ(r, (std::array<std::uint8_t, 8>{1, 0, 0, 0, 3, 0, 0, 0}));
}

// The first argument is the operation, 1 to store and 0 to read, and the second is the value to
// store. A read gives the stored value, or 1 when either vat is in state 6 or 8 although 0 is
// stored.
TEST_F(GlueTest, TheVatLockFlag)
{
    configure(true, 1, 0);
    vat_reading(0, 0, 0, 9);
    vat_reading(1, 0, 0, 9);
    EXPECT_EQ(GUI_App_VatLockFlag(1, 4), 4);
    EXPECT_EQ(GUI_App_VatLockFlag(0, 0), 4);
    EXPECT_EQ(GUI_App_VatLockFlag(1, 0), 0);
    EXPECT_EQ(GUI_App_VatLockFlag(0, 0), 0);
    vat_reading(1, 0, 0, 6);
    EXPECT_EQ(GUI_App_VatLockFlag(0, 0), 1);
    // Vat 1 leaves state 6 first, so the next 1 is due to vat 0 alone.
    vat_reading(1, 0, 0, 9);
    vat_reading(0, 0, 0, 8);
    EXPECT_EQ(GUI_App_VatLockFlag(0, 0), 1);
    // Vat 0 is still in state 8, where a read gives 1, so the 0 belongs to the unknown operation.
    EXPECT_EQ(GUI_App_VatLockFlag(2, 1), 0) << "no such operation";
}

// One view is remembered for each of the two vats. Storing for vat 2 is ignored and reading it
// gives 0.
TEST_F(GlueTest, ThePreviousViewOfAVat)
{
    configure(true, 1, 0);
    vat_reading(0, 0, 0, 9);
    vat_reading(1, 0, 0, 9);
    Set_Previous_VATState(0, ngVAT_MeltState);
    Set_Previous_VATState(1, ngVAT_CookState);
    Set_Previous_VATState(2, ngVAT_AFState);
    EXPECT_EQ(Get_Previous_VATState(0), ngVAT_MeltState);
    EXPECT_EQ(Get_Previous_VATState(1), ngVAT_CookState);
    EXPECT_EQ(Get_Previous_VATState(2), 0);
    // The reported state outranks the remembered view: the cook view was stored for vat 1, but
    // state 10 makes the error view the answer.
    vat_reading(1, 0, 0, 10);
    EXPECT_EQ(Get_Previous_VATState(1), ngVAT_ErrorState) << "a blocked vat goes back to its error view";
}

// The error id for code 0 depends on how many return valves are fitted: E35 for one, E90 for two,
// E88 for three. A code outside the table gives 0xFF, and setting or resetting such a code changes
// nothing but leaves a trace line.
TEST_F(GlueTest, ValveErrorsByTheReturnValvesFitted)
{
    set_param(RETURN_VALVES_NUMBER, 1);
    EXPECT_EQ(GUI_App_ValveErrorId(0), VAT_ERROR_E35);
    set_param(RETURN_VALVES_NUMBER, 3);
    EXPECT_EQ(GUI_App_ValveErrorId(0), VAT_ERROR_E88);
    set_param(RETURN_VALVES_NUMBER, 2);
    EXPECT_EQ(GUI_App_ValveErrorId(0), VAT_ERROR_E90);
    EXPECT_EQ(GUI_App_ValveErrorId(3), VAT_ERROR_E32);
    EXPECT_EQ(GUI_App_ValveErrorId(8), 0xFF);

    EXPECT_EQ(GUI_App_IsAnyValveErrorSet(), 0);
    GUI_App_SetValveError(4, 0);
    EXPECT_EQ(GUI_App_IsAnyValveErrorSet(), 1);
    EXPECT_EQ(GUI_App_IsAnyValveErrorSetVIB(), 1);
    GUI_App_ResetValveError(4);
    EXPECT_EQ(GUI_App_IsAnyValveErrorSet(), 0);
    trace_.clear();
    GUI_App_SetValveError(8, 1);
    GUI_App_ResetValveError(9);
    EXPECT_EQ(GUI_App_IsAnyValveErrorSet(), 0);
    EXPECT_TRUE(trace_.contains("valve error code 8 ignored"));
    EXPECT_TRUE(trace_.contains("valve error code 9 ignored"));
}

// Status 1 is closed, 2 open and 4 moving. With two valves fitted, valve 3 is present and valve 2
// is not, so an open status on valve 2 matters only once the number fitted is three.
TEST_F(GlueTest, OnlyFittedValvesCount)
{
    for (std::uint8_t v = 0; v < 4; ++v) valve_status(v, 1);
    valve_status(2, 2);  // open
    set_param(RETURN_VALVES_NUMBER, 2);
    EXPECT_EQ(GUI_App_IsReturnValvePresent(2), 0);
    EXPECT_EQ(GUI_App_IsReturnValvePresent(3), 1);
    EXPECT_EQ(GUI_App_AreValvesIdle(), 1) << "valve 2 is not fitted";
    set_param(RETURN_VALVES_NUMBER, 3);
    EXPECT_EQ(GUI_App_AreValvesIdle(), 0);
    set_param(RETURN_VALVES_NUMBER, 1);
    EXPECT_EQ(GUI_App_IsReturnValvePresent(3), 0);
    // Valve 2 is closed again before valve 1 moves, so the motion answer depends on valve 1 alone.
    valve_status(2, 1);
    valve_status(1, 4);
    EXPECT_EQ(areValvesInMotion(), 1);
    valve_status(1, 1);
    EXPECT_EQ(areValvesInMotion(), 0);

    // The recheck clears once the valves report closed.
    set_param(VALVE_RETRY_RIGHT, 1);
    // One valve is fitted here, so valve 3 is not counted as present, yet its open status still
    // keeps the recheck from clearing.
    valve_status(3, 2);
    GUI_App_ClearValveRecheck(1);
    EXPECT_EQ(NVM_paramGetValue(VALVE_RETRY_RIGHT), 1u);
    valve_status(3, 1);
    GUI_App_ClearValveRecheck(0);
    EXPECT_EQ(NVM_paramGetValue(VALVE_RETRY_RIGHT), 1u) << "only for v = 1";
    GUI_App_ClearValveRecheck(1);
    EXPECT_EQ(NVM_paramGetValue(VALVE_RETRY_RIGHT), 0u);
}

// The waiting-to-filter question: asked with the right vat's heating
// suspended; NO switches the right vat off (a request to its manager, none
// to the left vat's) and returns home without resuming it.
TEST_F(GlueTest, WaitForFilterNoSwitchesTheRightVatOffAndGoesHome)
{
    fill_library(340);
    start();
    vat1_.setPointStore(3500);
    // The queues are emptied before the question is asked, so the zero posts asserted below also
    // show that suspending the heating sends nothing to either vat manager.
    audio_fw_->settle();
    gCommon_SwitchWaitForFilterScreen();
    settle();
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_WAIT_FOR_FILTER);
    EXPECT_EQ(vat1_.setPoint(), 0) << "suspended while asked";
    ASSERT_EQ(vat_posts(0), 0u);
    ASSERT_EQ(vat_posts(1), 0u);
    const WM_HWIN no = WM_GetDialogItem(main_window(), WAIT_FOR_FILTER_NO_ID);
    ASSERT_NE(no, 0);
    tap_widget(no);
    // settle() runs the GUI side but not the vat managers, so the request is still queued and can
    // be counted. It leaves the queue only at the audio_fw_->settle() further down.
    settle();
    EXPECT_EQ(vat_posts(1), 1u) << "the right vat is asked to switch off";
    EXPECT_EQ(vat_posts(0), 0u) << "the left vat is left alone";
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    EXPECT_EQ(vat1_.setPoint(), 0) << "not resumed";
    EXPECT_EQ(gWaitForFilter_IsWaitingShown(), 0) << "the question stays selected";
    audio_fw_->settle();
    EXPECT_EQ(vat_posts(1), 0u) << "the manager took it";
}

}  // namespace
