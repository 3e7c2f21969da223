#include "params_fixture.h"

#include "testkit/trace_capture.h"

#include <atomic>
#include <csignal>
#include <random>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Two values in every group and record that change together; after a crash
// a group must hold both old or both new values.
struct Pair {
    const char* group;
    ParamId first;
    ParamId second;
};
constexpr Pair PAIRS[] = {
    {"NVMSETT", 6, 7},          {"NVMHDR", 16, 31},       {"NVMSYSSETT", 86, 91},
    {"NVMSYSP", 236, 239},      {"NVMCLN", 248, 245},     {"NVMOIL", 439, 442},
    {"NVMKT2600", 593, 616},    {"CwRecord", 268, 276},   {"StatisticsRecord", 307, 356},
};
constexpr int KILLS = 200;
constexpr int MAX_DELAY_US = 12000;

struct Progress {
    std::atomic<std::uint32_t> started;    // the value being written
    std::atomic<std::uint32_t> completed;  // the last value whose flush returned
};

void set_all(std::uint32_t v)
{
    for (const Pair& p : PAIRS) {
        NVM_paramSetValue(p.first, v);
        NVM_paramSetValue(p.second, v);
    }
}

[[noreturn]] void change_settings_forever(Progress* progress)
{
    try {
        EEPROM_Close();
        EEPROM_Init();
        nvm_reset_memory();
        NVM_loadAll();
        for (std::uint32_t v = progress->completed.load() + 1;; ++v) {
            progress->started.store(v);
            set_all(v);
            NVM_flushDirtyGroups();
            progress->completed.store(v);
        }
    } catch (...) {
    }
    _exit(3);
}

using CrashSafety = ParamsTest;

TEST_F(CrashSafety, AKilledWriterLeavesEveryGroupWholeOldOrNew)
{
    auto* progress = static_cast<Progress*>(
        ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(progress, MAP_FAILED);
    new (progress) Progress{};

    ASSERT_EQ(NVM_loadAll(), 1);
    set_all(1);
    NVM_flushDirtyGroups();
    progress->started.store(1);
    progress->completed.store(1);

    std::mt19937 random(20240310);
    std::uniform_int_distribution<int> delay(0, MAX_DELAY_US);
    int interrupted_writes = 0;
    for (int round = 0; round < KILLS; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            change_settings_forever(progress);
        // The delay counts from the child's first write, however long a
        // loaded machine takes to get it there.
        const std::uint32_t first = progress->completed.load() + 1;
        for (int waited_ms = 0; progress->started.load() < first; ++waited_ms) {
            if (waited_ms >= 60000) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                FAIL() << "round " << round << ": the child never began to write";
            }
            ::usleep(1000);
        }
        ::usleep(static_cast<useconds_t>(delay(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "round " << round;

        const std::uint32_t old_value = progress->completed.load();
        const std::uint32_t new_value = progress->started.load();
        if (new_value != old_value)
            ++interrupted_writes;

        TraceCapture trace;
        EEPROM_Close();
        EEPROM_Init();
        nvm_reset_memory();
        ASSERT_EQ(NVM_loadAll(), 1);
        for (const char* defaults : {"write_SystemSettings_default", "KT2600 default config", "Writing commission",
                                     "else part of CW", "total size of stat"})
            ASSERT_FALSE(trace.contains(defaults)) << defaults << " after round " << round;
        std::uint32_t highest = 0;
        for (const Pair& p : PAIRS) {
            const std::uint32_t a = NVM_paramGetValue(p.first);
            const std::uint32_t b = NVM_paramGetValue(p.second);
            ASSERT_EQ(a, b) << p.group << " mixes two writes after round " << round;
            ASSERT_TRUE(a == old_value || a == new_value)
                << p.group << " holds " << a << ", expected " << old_value << " or " << new_value;
            highest = std::max(highest, a);
        }
        for (const SettingsFile* g : ALL_FILES)
            ASSERT_EQ(file(g->a), file(g->b)) << g->a << " after round " << round;

        // The next child starts from one value everywhere.
        set_all(highest + 1);
        NVM_flushDirtyGroups();
        progress->started.store(highest + 1);
        progress->completed.store(highest + 1);
    }
    // The kills did land in the middle of writes.
    EXPECT_GT(interrupted_writes, KILLS / 4);
    ::munmap(progress, sizeof(Progress));
}

}  // namespace
