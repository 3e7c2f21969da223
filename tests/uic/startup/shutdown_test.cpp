// The shutdown on a termination signal: its exit status, the tasks it ends
// and the settings it still writes.
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/os_layer.h"
#include "platform/tasks.h"
#include "process_init.h"
#include "shutdown.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace {

constexpr int kWaitMs = 30000;

bool wait_until(const std::function<bool()>& cond)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class Shutdown : public ::testing::Test {
protected:
    Shutdown()
    {
        startup_reset();
        nvm_reset_memory();
    }
    ~Shutdown() override
    {
        startup_reset();
        nvm_reset_memory();
    }
    TempRoot root_;
};

TEST_F(Shutdown, EndsWithTheSignalNumberAndWritesTheSettingsStillDirty)
{
    NVM_loadAll();
    startup_settings_loaded_set();
    // Changed, and no writer task to write it.
    NVM_paramSetValue(CURRENT_LANGUAGE, 9);
    EXPECT_EQ(process_shutdown(SIGTERM), SIGTERM);
    EXPECT_TRUE(shutdown_started());

    nvm_reset_memory();
    NVM_loadAll();
    EXPECT_EQ(NVM_paramGetValue(CURRENT_LANGUAGE), 9U);
    EXPECT_EQ(root_.read("/opt/KT2600/NVMSYSPA"), root_.read("/opt/KT2600/NVMSYSPB"));
}

TEST_F(Shutdown, SettingsNeverLoadedAreNeverWritten)
{
    // A signal early in the start-up: the blocks in memory are empty.
    NVM_paramSetValue(CURRENT_LANGUAGE, 9);
    EXPECT_EQ(process_shutdown(SIGINT), SIGINT);
    EXPECT_FALSE(root_.exists("/opt/KT2600/NVMSYSPA"));
}

TEST_F(Shutdown, WaitsForAWriteInProgressBeforeItWrites)
{
    NVM_loadAll();
    startup_settings_loaded_set();
    NVM_paramSetValue(CURRENT_LANGUAGE, 5);
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread writer([&] {
        StorageLock lock(nvm_storage_lock());
        held.store(true);
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ASSERT_TRUE(wait_until([&] { return held.load(); }));
    std::atomic<bool> done{false};
    std::thread shutdown([&] {
        process_shutdown(SIGHUP);
        done.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done.load());
    release.store(true);
    writer.join();
    shutdown.join();
    nvm_reset_memory();
    NVM_loadAll();
    EXPECT_EQ(NVM_paramGetValue(CURRENT_LANGUAGE), 5U);
}

// The threads of this process.
std::size_t thread_count()
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// A task that sleeps until it is cancelled.
void sleeper()
{
    for (;;)
        os_dly_wait(1000);
}

TEST_F(Shutdown, EndsEveryTaskThatExists)
{
    TaskHandles& t = tasks();
    constexpr std::size_t kTasks = 4;
    for (std::atomic<OsTaskId>* h : {&t.gui, &t.watchdog, &t.touch, &t.nvm_writer})
        h->store(os_tsk_create(sleeper, 1, nullptr, 0, 0));
    // Counted once the tasks run (a sanitizer may add a thread of its own
    // with the first one).
    const std::size_t with_tasks = thread_count();
    process_shutdown(SIGQUIT);
    for (std::atomic<OsTaskId>* h : {&t.gui, &t.watchdog, &t.touch, &t.nvm_writer, &t.audio, &t.can_rx})
        EXPECT_EQ(h->load(), OsTaskId::none);
    EXPECT_TRUE(wait_until([&] { return thread_count() == with_tasks - kTasks; })) << thread_count() << " threads";
}

}  // namespace
