#include "library_fixture.h"
#include "params_fixture.h"

#include "process_init.h"
#include "testkit/trace_capture.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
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
    std::atomic<bool> writing;             // the child has loaded and is writing
    std::atomic<std::uint32_t> started;    // the value being written
    std::atomic<std::uint32_t> completed;  // the last value whose flush returned
    std::atomic<bool> library;             // the child is writing the product library
    std::atomic<std::uint32_t> library_us;  // how long its last library writes took
    std::atomic<std::uint32_t> start_us;    // how long its first start took
};

Progress* shared_progress()
{
    auto* progress = static_cast<Progress*>(
        ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (progress == MAP_FAILED)
        return nullptr;
    return new (progress) Progress{};
}

// Starts the writer in a child once it has loaded, lets it write for a random
// while and kills it. With in_library the while starts when the child begins
// a library save and is as long as its last one took. False (with a failure
// recorded) when the child did not get to its writes.
template <class Writer>
bool kill_while_writing(Progress* progress, Writer writer, std::mt19937& random, int round, bool in_library = false,
                        int max_delay_us = MAX_DELAY_US)
{
    progress->writing.store(false);
    progress->library.store(false);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed, round " << round;
        return false;
    }
    if (pid == 0)
        writer(progress);
    // The delay counts from the first write, however long the child took to
    // start on a busy machine.
    for (int waited = 0; !progress->writing.load(); ++waited) {
        int early = 0;
        if (::waitpid(pid, &early, WNOHANG) != 0) {
            ADD_FAILURE() << "the writer ended before writing, round " << round;
            return false;
        }
        if (waited >= 600000) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &early, 0);
            ADD_FAILURE() << "the writer never started, round " << round;
            return false;
        }
        ::usleep(100);
    }
    int max_delay = max_delay_us;
    if (in_library) {
        for (int waited = 0; !progress->library.load() && waited < 60000000; waited += 20)
            ::usleep(20);
        max_delay = static_cast<int>(std::max<std::uint32_t>(progress->library_us.load(), 1000));
    }
    std::uniform_int_distribution<int> delay(0, max_delay);
    ::usleep(static_cast<useconds_t>(delay(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
        ADD_FAILURE() << "the writer was not killed, round " << round;
        return false;
    }
    return true;
}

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
        progress->writing.store(true);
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
    Progress* progress = shared_progress();
    ASSERT_NE(progress, nullptr);

    ASSERT_EQ(NVM_loadAll(), 1);
    set_all(1);
    NVM_flushDirtyGroups();
    progress->started.store(1);
    progress->completed.store(1);

    std::mt19937 random(20240310);
    int interrupted_writes = 0;
    for (int round = 0; round < KILLS; ++round) {
        ASSERT_TRUE(kill_while_writing(progress, change_settings_forever, random, round));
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
    std::printf("%d kills, %d during settings writes; every group whole, old or new\n", KILLS, interrupted_writes);
    ::munmap(progress, sizeof(Progress));
}

// The product library and a settings group, changed together by every save
// of the child: product 0's cook time and product 1's holding time hold the
// same value.
constexpr std::uint8_t FIELD_HLD_TIME = 1;
constexpr std::uint8_t FIELD_COOK_TIME = 2;
constexpr std::uint16_t LIBRARY_VALUES = 5000;  // within both fields' ranges

Library library_with(std::uint32_t v)
{
    Library l = Library::sample();
    put_le16(l.product(0) + COOK_TIME, static_cast<std::uint16_t>(v % LIBRARY_VALUES));
    put_le16(l.product(1) + HLD_TIME, static_cast<std::uint16_t>(v % LIBRARY_VALUES));
    return l.seal_all();
}

void set_library(std::uint32_t v)
{
    NVM_productFieldSetValue(FIELD_COOK_TIME, 0, static_cast<std::uint16_t>(v % LIBRARY_VALUES));
    NVM_productFieldSetValue(FIELD_HLD_TIME, 1, static_cast<std::uint16_t>(v % LIBRARY_VALUES));
    NVM_paramSetValue(PAIRS[0].first, v);
    NVM_paramSetValue(PAIRS[0].second, v);
}

Progress* g_library_progress = nullptr;
std::chrono::steady_clock::time_point g_library_start;
void mark_library_write(int)
{
    if (!g_library_progress->library.exchange(true))
        g_library_start = std::chrono::steady_clock::now();
}

// Saves the library (PAR and PAR_B through the flush, then IMG and IMG_B)
// with a settings group, round after round, until killed.
[[noreturn]] void save_library_forever(Progress* progress)
{
    try {
        g_library_progress = progress;
        plib_set_pause_hook(mark_library_write);
        EEPROM_Close();
        EEPROM_Init();
        nvm_reset_memory();
        NVM_loadAll();
        progress->writing.store(true);
        for (std::uint32_t v = progress->completed.load() + 1;; ++v) {
            progress->library.store(false);
            progress->started.store(v);
            set_library(v);
            NVM_flushDirtyGroups();
            PLIB_save(PLIB_SAVE_ICONS);
            progress->completed.store(v);
            const auto took = std::chrono::steady_clock::now() - g_library_start;
            progress->library_us.store(static_cast<std::uint32_t>(
                std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
        }
    } catch (...) {
    }
    _exit(3);
}

using LibraryCrashSafety = LibraryTest;

TEST_F(LibraryCrashSafety, AKilledLibrarySaveLeavesTheWholeLibraryOldOrNewAndTheCopiesRepaired)
{
    Progress* progress = shared_progress();
    ASSERT_NE(progress, nullptr);
    install(library_with(1));
    ASSERT_EQ(NVM_loadAll(), 1);
    set_library(1);
    NVM_flushDirtyGroups();
    progress->started.store(1);
    progress->completed.store(1);

    std::mt19937 random(20240311);
    int library_kills = 0;
    for (int round = 0; round < KILLS; ++round) {
        ASSERT_TRUE(kill_while_writing(progress, save_library_forever, random, round, true));
        const std::uint32_t old_value = progress->completed.load();
        const std::uint32_t new_value = progress->started.load();
        if (progress->library.load() && new_value != old_value)
            ++library_kills;

        EEPROM_Close();
        EEPROM_Init();
        nvm_reset_memory();
        ASSERT_EQ(NVM_loadAll(), 1);
        ASSERT_EQ(GUI_App_IsMenuLoaded(), 0) << "no library after round " << round;
        const std::uint32_t v = NVM_productFieldGetValue(FIELD_COOK_TIME, 0) == new_value % LIBRARY_VALUES
                                    ? new_value
                                    : old_value;
        const Library expected = library_with(v);
        ASSERT_EQ(working_chunk1(), expected.chunk1) << "round " << round << ", " << old_value << " or " << new_value;
        ASSERT_EQ(working_lanes(), expected.lanes) << "round " << round;
        ASSERT_EQ(working_groups(), expected.groups) << "round " << round;
        ASSERT_EQ(working_icons(3), expected.img()) << "round " << round;
        // Both copies whole again, ready for the next save cut short.
        ASSERT_EQ(file(PAR), expected.par()) << "round " << round;
        ASSERT_EQ(file(PAR_B), expected.par()) << "round " << round;
        ASSERT_EQ(file(IMG), expected.img()) << "round " << round;
        ASSERT_EQ(file(IMG_B), expected.img()) << "round " << round;
        const std::uint32_t a = NVM_paramGetValue(PAIRS[0].first);
        ASSERT_EQ(a, NVM_paramGetValue(PAIRS[0].second)) << "round " << round;
        ASSERT_TRUE(a == old_value || a == new_value) << "round " << round;
        ASSERT_EQ(file(FILE_SETT.a), file(FILE_SETT.b)) << "round " << round;

        const std::uint32_t next = std::max(a, v) + 1;
        set_library(next);
        NVM_flushDirtyGroups();
        progress->started.store(next);
        progress->completed.store(next);
    }
    // The kills did land in the middle of library writes.
    EXPECT_GT(library_kills, KILLS / 4);
    std::printf("%d kills, %d during library writes; every library and settings group intact\n", KILLS,
                library_kills);
    ::munmap(progress, sizeof(Progress));
}

// The first start of a board: an empty install folder, the settings
// loaded (every group and record written with its defaults), the vat-tuning
// defaults written and the C copies made.
class FirstStart : public ParamsTest {
protected:
    // A kill leaves what was written in the page cache, so the medium plays
    // no part; a memory file system spares the hundreds of disk syncs.
    static std::string memory_folder()
    {
        std::error_code ec;
        return std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                   ? std::string("/dev/shm")
                   : std::filesystem::temp_directory_path().string();
    }
    FirstStart() : ParamsTest(memory_folder()) {}

    void empty_root() const
    {
        EEPROM_Close();
        std::filesystem::remove_all(root.host("/opt/KT2600"));
        root.mkdir("/opt/KT2600");
    }

    // The start-up's own steps on a fresh program state; the writer task's
    // flush after them stands in for the writer woken by the changes.
    static void start()
    {
        EEPROM_Close();
        EEPROM_Init();
        nvm_reset_memory();
        gLaneConf_LoadVatType();
        startup_reset();
        startup_settings(0, true);
    }

    // The tuning defaults and the flag that says they were written, in memory.
    static void expect_tuning_defaults(const std::string& when)
    {
        EXPECT_EQ(NVM_paramGetValue(VAT_TUNING_FLAG), 2u) << when;
        EXPECT_EQ(NVM_paramGetValue(MELT_BAND_TOP), 180u) << when;
        for (std::uint32_t r = 0; r < 4; ++r) {
            const bool small = r >= 2;
            struct Field {
                std::uint8_t id;
                std::uint16_t value;
            };
            for (const Field f : {Field{11, 10}, Field{12, 6}, Field{13, 0}, Field{21, 10}, Field{22, 10},
                                  Field{17, static_cast<std::uint16_t>(small ? 3 : 6)},
                                  Field{18, static_cast<std::uint16_t>(small ? 15 : 30)},
                                  Field{23, static_cast<std::uint16_t>(small ? 12 : 24)}})
                EXPECT_EQ(NVM_vatLibFieldGetValue(f.id, r), f.value) << when << ": record " << r << " field " << +f.id;
        }
    }

    // A start on what the cut left, then a plain load of what that start
    // wrote: the defaults are there for good.
    void expect_restart_applies_tuning(const std::string& when)
    {
        start();
        expect_tuning_defaults(when + ", the restart");
        NVM_flushDirtyGroups();
        restart();
        expect_tuning_defaults(when + ", the load after the restart");
    }
};

std::uint32_t g_tuning_cut_at = 0;
std::uint32_t g_tuning_writes = 0;
void cut_at_tuning_write(std::uint32_t offset, std::uint32_t /*length*/)
{
    const std::uint32_t first = RECORD_VATLIB.primary;
    const std::uint32_t end = RECORD_VATLIB.backup + RECORD_VATLIB.backup - RECORD_VATLIB.primary;
    if (offset >= first && offset < end && ++g_tuning_writes == g_tuning_cut_at)
        ::raise(SIGKILL);
}

// The first start cut right after each write into the tuning records in
// turn: before the defaults, between their chunks and copies, and between
// the records and the settings group that holds the flag.
TEST_F(FirstStart, ACutAfterAnyTuningRecordWriteIsMendedByTheNextStart)
{
    for (std::uint32_t cut = 1;; ++cut) {
        empty_root();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            try {
                g_tuning_cut_at = cut;
                g_tuning_writes = 0;
                nvm_records_set_write_observer(cut_at_tuning_write);
                start();
            } catch (...) {
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        nvm_records_set_write_observer(record_image_write);
        if (!WIFSIGNALED(status)) {
            // No such write: every cut point was tried.
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            ASSERT_GT(cut, 2u);
            break;
        }
        ASSERT_EQ(WTERMSIG(status), SIGKILL);
        expect_restart_applies_tuning("cut after tuning write " + std::to_string(cut));
        if (HasFailure())
            break;
    }
}

constexpr int FIRST_START_KILLS = 100;
constexpr int MAX_KILLS = 10 * FIRST_START_KILLS;

[[noreturn]] void first_start_then_wait(Progress* progress)
{
    try {
        EEPROM_Init();
        nvm_reset_memory();
        gLaneConf_LoadVatType();
        startup_reset();
        progress->writing.store(true);
        const auto began = std::chrono::steady_clock::now();
        startup_settings(0, true);
        progress->start_us.store(static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began).count()));
        progress->completed.store(1);
        for (;;)
            ::pause();
    } catch (...) {
    }
    _exit(3);
}

// How long a whole first start takes in a child, uncut.
std::uint32_t uncut_first_start_us(Progress* progress)
{
    progress->completed.store(0);
    const pid_t pid = ::fork();
    if (pid < 0)
        return 0;
    if (pid == 0)
        first_start_then_wait(progress);
    for (int waited_ms = 0; progress->completed.load() == 0 && waited_ms < 60000; ++waited_ms)
        ::usleep(1000);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return progress->completed.load() == 1 ? progress->start_us.load() : 0;
}

TEST_F(FirstStart, AFirstStartKilledAtAnyMomentEndsWithTheTuningDefaultsAfterTheRestart)
{
    Progress* progress = shared_progress();
    ASSERT_NE(progress, nullptr);
    // The kills fall within the quickest first start seen: on a busy machine
    // one start can take several times as long as the next.
    std::uint32_t quickest = UINT32_MAX;
    for (int i = 0; i < 3; ++i) {
        empty_root();
        const std::uint32_t took = uncut_first_start_us(progress);
        ASSERT_GT(took, 0u) << "an uncut first start did not end";
        quickest = std::min(quickest, took);
    }
    start();
    expect_tuning_defaults("an uncut first start");

    std::mt19937 random(20261215);
    int cut_short = 0;
    int rounds = 0;
    // At least FIRST_START_KILLS kills, and more until over half that many
    // fell inside the first start: on a loaded core the parent wakes late and
    // many kills find the start already ended, which says nothing of the
    // recovery this test is about.
    for (int round = 0; round < FIRST_START_KILLS || (cut_short <= FIRST_START_KILLS / 2 && round < MAX_KILLS);
         ++round) {
        ++rounds;
        empty_root();
        progress->completed.store(0);
        ASSERT_TRUE(kill_while_writing(progress, first_start_then_wait, random, round, false,
                                       static_cast<int>(std::max<std::uint32_t>(quickest, 1000))));
        if (progress->completed.load() == 0)
            ++cut_short;
        else
            quickest = std::min(quickest, progress->start_us.load());
        expect_restart_applies_tuning("kill " + std::to_string(round));
        if (HasFailure())
            break;
    }
    EXPECT_GT(cut_short, FIRST_START_KILLS / 2);
    std::printf("%d kills, %d during the first start (the quickest took %u us); the tuning defaults applied "
                "after each\n",
                rounds, cut_short, quickest);
    ::munmap(progress, sizeof(Progress));
}

}  // namespace
