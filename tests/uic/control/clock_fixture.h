#pragma once
// A clock object in the deterministic framework, on a hardware clock that
// stands still at 10 March 2024, 14:25:36 until a test moves it.

#include "control/clock/clock_ao.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/platform_signals.h"
#include "platform/rtc.h"
#include "qf/qf_test.h"
#include "testkit/temp_root.h"
#include "testkit/utc_time.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class ClockFixture : public ::testing::Test {
protected:
    ClockFixture()
    {
        nvm_reset_memory();
        NVM_paramSetValue(YEAR_BASE, 2000);
        rtc_reset_state();
        chip(utc_seconds(2024, 3, 10, 14, 25, 36));
    }
    ~ClockFixture() override
    {
        fw.reset();
        rtc_reset_state();
        nvm_reset_memory();
    }

    // Constructs and starts the object, which takes the hardware reading.
    void startClock()
    {
        RTC_init();
        clock = RTC_getAO();
        fw = std::make_unique<qf_test::Deterministic>();
        fw->start(*clock, 6, 24);
        HAL_requestTimeDateRead();  // as the start-up does
        framework_ticks(1);
    }
    void chip(long long t, const std::string& extra = "") const
    {
        root.write(RTC_DEVICE_PATH, "time=" + std::to_string(t) + "\n" + extra);
    }
    void framework_ticks(unsigned n)
    {
        for (unsigned i = 0; i < n; ++i) {
            QF_onClockTick();
            fw->settle();
        }
    }
    // One-second ticks, each followed by the few framework ticks that carry
    // out a hardware request.
    void seconds(unsigned n)
    {
        static constexpr QEvt kTick{TICK_1S_SIG, 0, 0};
        for (unsigned i = 0; i < n; ++i) {
            QF_publish_(&kTick);
            fw->settle();
            framework_ticks(3);
        }
    }
    ClockRecord now() const { return clock->clock(); }

    TempRoot root;
    std::unique_ptr<qf_test::Deterministic> fw;
    ClockAo* clock = nullptr;
};
