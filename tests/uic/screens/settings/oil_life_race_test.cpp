// The oil-life decision from three threads, as on the board: the clock
// object, the CAN receive thread and the GUI task decide while the oil life
// and the notice change under them. Run under ThreadSanitizer with the
// drivers.

#include "uic/ui/ui_fixture.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/settings/information/oil_life.h"
#include "screens/settings/information/oqs_badge.h"
#include "ui/desktop.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

constexpr ParamId kOilLifeDays = 601;
constexpr int kRounds = 300;

class OilLifeRace : public UiHomeTest {};

TEST_F(OilLifeRace, DecisionsFromThreeThreadsEndInTheStateOfTheLastFigures)
{
    gOilLife_Reset();
    NVM_paramSetValue(OQS_ENABLE, 2);
    NVM_paramSetValue(OQS_ADVANCE_OIL_NOTICE, 5);
    // Fresh oil: the oil life counts from now.
    gUpdateOilLifeAfterDispose();
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kRounds; ++i) {
                if (t == 0) NVM_paramSetValue(kOilLifeDays, static_cast<std::uint32_t>(i % 3 == 0 ? 3 : 10));
                if (t == 1) gDiscardSoon_SetNoticePending(static_cast<std::uint8_t>(i & 1));
                if (t == 2) (void)gOqsBadge_GetLevel();
                gCheckUpdateForOilLife();
            }
        });
    }
    for (std::thread& t : threads) t.join();
    // Whatever the runs left, the next figures decide.
    NVM_paramSetValue(kOilLifeDays, 3);
    gCheckUpdateForOilLife();
    EXPECT_EQ(gOqsBadge_GetLevel(), OIL_LIFE_DISCARD_SOON);
    gDiscardSoon_SetNoticePending(1);
    NVM_paramSetValue(kOilLifeDays, 10);
    gCheckUpdateForOilLife();
    EXPECT_EQ(gOqsBadge_GetLevel(), OIL_LIFE_GOOD);
    EXPECT_EQ(gDiscardSoon_IsNoticePending(), 0);
    UI_OqsButtonDelete();
}

}  // namespace
