#include "params_fixture.h"

#include "params/nvm_tasks.h"
#include "platform/tasks.h"

#include <chrono>
#include <functional>
#include <thread>

namespace {

using Writer = ParamsTest;

constexpr const char* SETT_A = "/opt/KT2600/NVMSETT";

TEST_F(Writer, WritesChangesMadeBeforeItStartedAndHoldsDuringAnUpgrade)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    // A change made before the writer exists.
    NVM_paramSetValue(2, 1);
    NvmWriter writer;
    writer.start();
    EXPECT_EQ(file(SETT_A)[8], 1);
    EXPECT_FALSE(NVM_paramIsDirty(2));

    NVM_paramSetValue(2, 2);
    writer.on_flags(NVM_WRITER_FLUSH);
    EXPECT_EQ(file(SETT_A)[8], 2);

    // Held: a wake-up is consumed without writing.
    writer.on_flags(NVM_WRITER_HOLD);
    EXPECT_TRUE(writer.held());
    NVM_paramSetValue(2, 3);
    writer.on_flags(NVM_WRITER_FLUSH);
    EXPECT_EQ(file(SETT_A)[8], 2);
    EXPECT_TRUE(NVM_paramIsDirty(2));
    // The end of the hold writes what collected meanwhile.
    writer.on_flags(NVM_WRITER_RESUME);
    EXPECT_FALSE(writer.held());
    EXPECT_EQ(file(SETT_A)[8], 3);

    // Hold and resume in one wake-up: resumed.
    writer.on_flags(NVM_WRITER_HOLD | NVM_WRITER_RESUME);
    EXPECT_FALSE(writer.held());
}

bool wait_until(const std::function<bool()>& done)
{
    for (int i = 0; i < 5000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

TEST_F(Writer, TheTasksWriteOnTheirEventFlags)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    const OsTaskId writer = os_tsk_create(nvm_writer_task, 3, nullptr, 4096, 1);
    const OsTaskId saveall = os_tsk_create(nvm_saveall_task, 3, nullptr, 4096, 1);
    ASSERT_NE(writer, OsTaskId::none);
    tasks().nvm_writer.store(writer);

    NVM_paramSetValue(3, 7);  // wakes the writer itself
    EXPECT_TRUE(wait_until([&] {
        const Bytes a = root.read_bytes(SETT_A);
        return a.size() == 28 && a[9] == 7 && a == root.read_bytes("/opt/KT2600/NVMSETTB");
    }));

    // The full save ends by copying the configuration record into the model
    // group, which the writer then writes.
    os_evt_set(NVM_SAVEALL_START, saveall);
    EXPECT_TRUE(wait_until([&] {
        const Bytes model = root.read_bytes("/opt/KT2600/NVMKT2600B");
        return root.exists("/opt/KT2600/VATLIBCUSTOMEEPROMC") && model.size() == 1684 &&
               Bytes(model.begin() + 1484, model.begin() + 1636) == image(0, 152);
    }));

    tasks().nvm_writer.store(OsTaskId::none);
    for (OsTaskId t : {writer, saveall}) {
        os_tsk_delete(t);
        os_tsk_join(t);
    }
}

}  // namespace
