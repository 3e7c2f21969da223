// The automatic upgrade's monitor, tick by tick: its states against the time
// of day, the fryer's business, parameter 706 and the gateway's upgrade
// kind; the idle count; every state change written to parameter 613 at once.
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "upgrade/auto_upgrade.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the monitor sees of the fryer, set by the tests, and the log of what it asks for. By
// default the fryer is idle at midnight, with the bridge present and nothing announced.
struct Fryer {
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    int busy = 0;
    int blocking = 0;
    int filtration_blocked = 0;
    std::uint32_t kind = 0;
    int bridge = 1;
    std::vector<std::string> calls;
};
// The services are plain functions without captures, so they reach the current test's fryer
// through this pointer. It is valid only while a fixture exists.
Fryer* g_fryer = nullptr;
Fryer& f() { return *g_fryer; }

// Filled by position, so the order must match the members of AutoUpgradeServices. Several entries
// have the same signature, and swapping two of them would still compile.
const AutoUpgradeServices kFake{
    [](std::uint8_t* h, std::uint8_t* m) {
        *h = f().hour;
        *m = f().minute;
    },
    [] { return f().busy; },
    [] { return f().blocking; },
    [] { return f().filtration_blocked; },
    [] { return f().kind; },
    [] { return f().bridge; },
    [] { f().calls.push_back("prompt"); },
    [] { f().calls.push_back("gateway load"); },
    [] { f().calls.push_back("gateway menu"); },
    [] { f().calls.push_back("all boards"); },
    [](std::uint8_t k) { f().calls.push_back("command " + std::to_string(k)); },
};

class AutoUpgradeTest : public ::testing::Test {
protected:
    AutoUpgradeTest()
    {
        // Set before the services are installed, because each of them goes through this pointer.
        // The destructor takes the services out first for the same reason.
        g_fryer = &fryer;
        nvm_reset_memory();
        SWUP_autoUpgradeReset();
        SWUP_setAutoUpgradeServices(&kFake);
        // Every test starts with the upgrade switched on and its time at 02:30.
        NVM_paramSetValue(AUTO_UPGRADE_ENABLE, 1);
        NVM_paramSetValue(AUTO_UPGRADE_TIME_HR, 2);
        NVM_paramSetValue(AUTO_UPGRADE_TIME_MIN, 30);
    }
    ~AutoUpgradeTest() override
    {
        SWUP_setAutoUpgradeServices(nullptr);
        SWUP_autoUpgradeReset();
        g_fryer = nullptr;
    }
    // The monitor keeps its state in this parameter, so the tests both read the state here and set
    // it by writing the parameter.
    static std::uint32_t state() { return NVM_paramGetValue(AUTO_UPGRADE_SKIPPED); }
    static void ticks(int n)
    {
        for (int i = 0; i < n; ++i) SWUP_autoUpgradeMonitor();
    }
    // Returns the calls and empties the log, so each check sees only what came since the last one.
    std::vector<std::string> take()
    {
        auto c = fryer.calls;
        fryer.calls.clear();
        return c;
    }

    Fryer fryer;
};

TEST_F(AutoUpgradeTest, WaitingForTheSetTime)
{
    struct Case {
        const char* what;
        std::uint8_t hour, minute;
        int busy;
        std::uint32_t hold;  // parameter 706
        std::uint32_t kind;
        std::uint32_t state;
        std::vector<std::string> calls;
    };
    // Kinds 1 and 2 load through the gateway, and kind 3 goes to all boards and the gateway's
    // menu. Each start ends with command 2 and state 5. Too early or with nothing announced the
    // state stays 0, while a busy or held fryer at the set time gives 1. 01:59 shows that hour and
    // minute are compared together: 59 is past 30, but the hour has not come.
    const Case cases[] = {
        {"at the time, idle, software", 2, 30, 0, 0, 2, 5, {"gateway load", "command 2"}},
        {"later, software and menu", 14, 0, 0, 0, 1, 5, {"gateway load", "command 2"}},
        {"menu alone", 3, 0, 0, 0, 3, 5, {"all boards", "gateway menu", "command 2"}},
        {"a minute early", 2, 29, 0, 0, 2, 0, {}},
        {"an hour early, later minute", 1, 59, 0, 0, 2, 0, {}},
        {"a time never set reads midnight", 0, 0, 0, 0, 2, 0, {}},
        {"nothing announced", 3, 0, 0, 0, 0, 0, {}},
        {"busy", 2, 30, 1, 0, 2, 1, {}},
        {"held by 706", 2, 30, 0, 3, 2, 1, {}},
    };
    for (const Case& c : cases) {
        NVM_paramSetValue(AUTO_UPGRADE_SKIPPED, 0);
        NVM_paramSetValue(SWUP_IMAGES_FROM_TRANSFER, 0);
        NVM_paramSetValue(FILTER_SYSTEM_SUBCODE, c.hold);
        SWUP_autoUpgradeReset();
        fryer.hour = c.hour, fryer.minute = c.minute, fryer.busy = c.busy, fryer.kind = c.kind;
        take();
        ticks(1);
        EXPECT_EQ(state(), c.state) << c.what;
        EXPECT_EQ(take(), c.calls) << c.what;
        // The transfer parameter is set by a start alone; a skipped or waiting tick leaves it 0.
        EXPECT_EQ(NVM_paramGetValue(SWUP_IMAGES_FROM_TRANSFER), c.state == 5 ? 1u : 0u) << c.what;
    }
    // Skipped at this tick: the idle watch counted the tick already (busy: reset).
    EXPECT_EQ(SWUP_autoUpgradeIdleCount(), 1);
}

TEST_F(AutoUpgradeTest, WithoutTheBridgeOnlyTheCommandGoes)
{
    // Kind 2 would also load through the gateway; without the bridge that call falls away, yet the
    // state still becomes 5.
    fryer.bridge = 0;
    fryer.kind = 2;
    fryer.hour = 3;
    ticks(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"command 2"}));
    EXPECT_EQ(state(), 5u);
}

TEST_F(AutoUpgradeTest, SkippedItPromptsAfterFiveIdleMinutesAndABusyTickStartsTheCountAgain)
{
    fryer.kind = 2;
    // Exactly the set time, but busy, so the monitor goes to state 1, skipped.
    fryer.hour = 2, fryer.minute = 30, fryer.busy = 1;
    ticks(1);
    ASSERT_EQ(state(), 1u);
    EXPECT_EQ(SWUP_autoUpgradeIdleCount(), 0) << "busy at once";
    fryer.busy = 0;
    ticks(100);
    EXPECT_EQ(SWUP_autoUpgradeIdleCount(), 100);
    // Each of the three reasons, alone and for a single tick, must throw away the whole count.
    for (int* reason : {&fryer.busy, &fryer.blocking, &fryer.filtration_blocked}) {
        *reason = 1;
        ticks(1);
        EXPECT_EQ(SWUP_autoUpgradeIdleCount(), 0);
        *reason = 0;
    }
    // Five minutes are 150 ticks, so one tick stands for two seconds. The tick that brings the
    // count to 150 does not prompt yet; the one after it does.
    ticks(149);
    EXPECT_EQ(state(), 1u);
    ticks(1);
    EXPECT_EQ(SWUP_autoUpgradeIdleCount(), 150);
    EXPECT_TRUE(take().empty());
    ticks(1);
    EXPECT_EQ(state(), 3u);
    EXPECT_EQ(take(), (std::vector<std::string>{"prompt"}));
    ticks(10);
    EXPECT_EQ(state(), 3u) << "the prompt's state is left alone";
    EXPECT_TRUE(take().empty());
}

TEST_F(AutoUpgradeTest, AfterFiveIdleMinutesWithoutAnAnnouncementOrWhileHeldNoPrompt)
{
    fryer.kind = 2;
    fryer.hour = 5, fryer.busy = 1;
    ticks(1);
    fryer.busy = 0;
    fryer.kind = 0;
    // Well past the 150 ticks, but with nothing announced there is nothing to prompt for, so the
    // state stays 1.
    ticks(200);
    EXPECT_EQ(state(), 1u);
    fryer.kind = 2;
    NVM_paramSetValue(FILTER_SYSTEM_SUBCODE, 1);
    ticks(5);
    EXPECT_EQ(state(), 1u);
    NVM_paramSetValue(FILTER_SYSTEM_SUBCODE, 0);
    // One tick is enough once the hold is gone, because the idle count went on while the prompt
    // was held back.
    ticks(1);
    EXPECT_EQ(state(), 3u);
}

TEST_F(AutoUpgradeTest, AfterARestartThePromptComesWithTheAnnouncementOrTheStateFallsBack)
{
    struct Case {
        const char* what;
        std::uint32_t kind_from;  // the tick the announcement comes (0: never)
        int busy;
        std::uint32_t state;
        int ticks_to_change;
    };
    // Thirty ticks are a minute. Without an announcement the state falls back to 0 at tick 152,
    // and an announcement to a busy fryer drops it to 0 at once, without a prompt.
    const Case cases[] = {
        {"announced at once", 1, 0, 3, 1},
        {"announced after a minute", 30, 0, 3, 30},
        {"never announced", 0, 0, 0, 152},
        {"announced while busy", 1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        // State 4 is the one found after a restart; the reset clears the monitor's own counts but
        // the state is set by hand.
        NVM_paramSetValue(AUTO_UPGRADE_SKIPPED, 4);
        SWUP_autoUpgradeReset();
        fryer.kind = 0;
        fryer.busy = c.busy;
        take();
        int n = 0;
        // The limit of 400 ends the loop if the state never changes; the checks below then fail
        // instead of the test hanging.
        while (state() == 4 && n < 400) {
            ++n;
            // Announced just before the tick with this number, so that same tick must already
            // react: 30 in the table gives a change at tick 30.
            if (c.kind_from != 0 && n == static_cast<int>(c.kind_from)) fryer.kind = 2;
            ticks(1);
        }
        EXPECT_EQ(state(), c.state) << c.what;
        EXPECT_EQ(n, c.ticks_to_change) << c.what;
        EXPECT_EQ(take(), c.state == 3 ? std::vector<std::string>{"prompt"} : std::vector<std::string>{}) << c.what;
        EXPECT_EQ(SWUP_autoUpgradeStartCount(), 0) << c.what;
    }
}

TEST_F(AutoUpgradeTest, SwitchedOffItChangesNothing)
{
    NVM_paramSetValue(AUTO_UPGRADE_ENABLE, 0);
    for (std::uint32_t s : {0u, 1u, 4u}) {
        NVM_paramSetValue(AUTO_UPGRADE_SKIPPED, s);
        fryer.kind = 2, fryer.hour = 12;
        // Longer than both the 151 ticks to a prompt and the 152 ticks to the fallback. With kind
        // 2 at noon, each of the three states would change if the upgrade were on.
        ticks(300);
        EXPECT_EQ(state(), s);
        EXPECT_TRUE(take().empty());
    }
}

TEST_F(AutoUpgradeTest, TheStartAsThePromptsYesCallsIt)
{
    // Called directly, without the monitor and its checks. Kinds 1 and 2 give two calls each and
    // kind 3 gives three, while kind 0 still sends command 2 by itself.
    for (std::uint32_t kind : {1u, 2u, 3u, 0u}) {
        fryer.kind = kind;
        SWUP_autoUpgradeStart();
    }
    EXPECT_EQ(take(), (std::vector<std::string>{"gateway load", "command 2", "gateway load", "command 2", "all boards",
                                                "gateway menu", "command 2", "command 2"}));
}

}  // namespace
