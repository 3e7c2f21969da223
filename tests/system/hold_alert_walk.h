#pragma once
// The hold-alert screen reached by the crew: with the hold-timer lane layout
// a product held a few seconds after its cook; the cook done and taken out
// on the lane's remove prompt, its hold runs out and screen 111 shows the
// product; its acknowledge returns home. Shared by the touch-panel test and
// the front-page browser test, which taps with mouse clicks.

#include "fryer/fryer_products.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "system_fixture.h"

#include <functional>

namespace system_test {

template <class Base>
class HoldAlertWalk : public Base {
protected:
    using Tap = std::function<void(int x, int y)>;
    static constexpr std::uint16_t kShortCook = 5;
    static constexpr std::uint16_t kHoldSeconds = 3;
    static constexpr std::uint16_t kHoldSetPoint = 350;
    static constexpr std::uint32_t kHoldTimerLayout = 1;
    static constexpr std::uint32_t kCookStatusId = 0x18F;
    static constexpr std::uint8_t kStatusHolding = 6;
    static constexpr std::uint8_t kStatusExpired = 7;
    static constexpr int kAcknowledgeX = 702, kAcknowledgeY = 202;
    // The oil heats 20 times faster than on a fryer.
    static constexpr double kHoldTimeScale = 20.0;

    // The fryer made with FRIES held kHoldSeconds in the hold-timer layout;
    // its peers started, not yet its controller.
    void make_held_fryer(std::uint8_t board)
    {
        this->make_fryer({board}, kHoldTimeScale);
        const simfryer::LaneProduct product{"FRIES", kShortCook, kHoldSetPoint, simfryer::typical_products()[0].icon,
                                            kHoldSeconds};
        ASSERT_TRUE(simfryer::program_lane_products(this->fryer().board_root(board), {&product, 1}));
        this->load_settings(board);
        NVM_paramSetValue(LANE_ASSIGNMENT, kHoldTimerLayout);
        NVM_flushDirtyGroups();
        this->start_peers();
    }

    // From the switched-on vat: FRIES cooked, taken out, held, expired on
    // screen 111 and acknowledged.
    void hold_alert_walk(std::uint8_t board, const Tap& tap, const BusRecorder& bus)
    {
        ASSERT_TRUE(this->wait_screen(board, "FRIES", START_MS));
        ASSERT_TRUE(this->tap_lane_until_cooking(board, "FRIES", tap));
        // Done: the lane blinks its remove prompt until it is tapped, which
        // starts the hold. The done lane is drawn large: the tap goes on its
        // prompt.
        const std::string remove = text_in(LANGUAGE_ENGLISH, 774);
        ASSERT_TRUE(this->wait_screen(board, remove));
        int remove_x = 0, remove_y = 0;
        ASSERT_TRUE(this->centre_of(board, remove, remove_x, remove_y));
        tap(remove_x, remove_y);
        const std::string title = text_in(LANGUAGE_ENGLISH, 955);
        ASSERT_TRUE(this->wait_screen(board, title));
        // The hold and its expiry as cook-status frames: holding (6) with
        // the hold time, then expired (7).
        bool holding = false, expired = false;
        for (const can_frame& f : bus.frames()) {
            if ((f.can_id & CAN_SFF_MASK) != kCookStatusId || f.can_dlc < 8) continue;
            holding |= f.data[3] == kStatusHolding && f.data[7] == kHoldSeconds;
            expired |= f.data[3] == kStatusExpired;
        }
        EXPECT_TRUE(holding);
        EXPECT_TRUE(expired);
        EXPECT_TRUE(this->shows(board, "FRIES"));
        tap(kAcknowledgeX, kAcknowledgeY);
        ASSERT_TRUE(wait_until([&] { return !this->shows(board, title) && this->shows(board, "FRIES"); }, WAIT_MS));
    }
};

}  // namespace system_test
