// What a panel board does with the settings messages, dispatched through the
// program's receive tables: every message's bytes into its parameters in its
// byte order, the filter-off slots, the automatic menu changes, the counted
// burst that holds the settings files back until its end, the count answer,
// the echo table, the release of an unfinished burst, and the frames that
// would write outside their tables.
#include "can/can_dispatch.h"
#include "can/can_send.h"
#include "can/settings_messages.h"
#include "can_world.h"
#include "params/nvm_tasks.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "params/settings_files.h"
#include "platform/byte_order.h"
#include "platform/eeprom_file.h"
#include "platform/os_layer.h"
#include "platform/rtc.h"
#include "platform/tasks.h"
#include "testkit/can_capture.h"
#include "testkit/can_rx.h"
#include "testkit/temp_root.h"
#include "ui/app_flags.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// CAN_CountAnswer and cooks-to-filter frames carry this number as their first byte, so the
// expected payloads below start with it.
constexpr std::uint8_t kNode = 2;
constexpr std::uint32_t kCooksToFilterId = 0x74;
constexpr std::uint32_t kCountAnswerId = 0xA3;
// Field numbers of the vat tuning record. In a 0x72 frame the minutes come before the cooks, the
// reverse of this numbering.
constexpr std::uint8_t kFieldFilterAfterCooks = 24;
constexpr std::uint8_t kFieldFilterAfterTime = 25;

// Installed as the clock's read hook, so each read gives the same date and time; the return value
// 1 reports a successful read.
int fixed_clock(RtcTimeDate* out)
{
    *out = RtcTimeDate{0, 30, 9, 12, 5, 25, 2};
    return 1;
}

// What the handlers did beyond the parameters.
struct Calls {
    std::vector<std::uint8_t> screen_saver;
    std::vector<std::uint8_t> tpm_display;
    std::vector<std::uint8_t> quick_filter;
};
// Global because the callbacks in kFake are lambdas without captures and have nowhere else to
// write. The fixture empties it before every test.
Calls g_calls;

// Filled by position, so the entries must keep the member order of SettingsServices. The demo-mode
// entry is the real setter, which lets a test read the effect back with getDemoMode(); the other
// three only record their argument.
const SettingsServices kFake{
    setDemoMode,
    [](std::uint8_t minutes) { g_calls.screen_saver.push_back(minutes); },
    [](std::uint8_t value) { g_calls.tpm_display.push_back(value); },
    [](std::uint8_t mode) { g_calls.quick_filter.push_back(mode); },
};

// Gives each test a panel board with freshly loaded settings, recording services and captured CAN
// output. The state behind the C functions is global, so the constructor sets it up from the
// beginning and the destructor takes it down again.
class SettingsMessages : public ::testing::Test {
protected:
    SettingsMessages()
    {
        // The order matters: the EEPROM file is reopened and memory emptied before the load, so
        // nothing from an earlier test is carried into this one.
        EEPROM_Close();
        EEPROM_Init();
        nvm_reset_memory();
        rtc_set_read_hook(fixed_clock);
        EXPECT_EQ(NVM_loadAll(), 1);
        // Set after the load, which would otherwise replace it with the node number from the
        // files.
        NVM_paramSetValue(UI_NODE_ID, kNode);
        CAN_settingsMessagesReset();
        g_calls = Calls{};
        CAN_setSettingsServices(&kFake);
        setDemoMode(0);
    }
    ~SettingsMessages() override
    {
        // The hooks and services go first, then the EEPROM file is closed. Members are destroyed
        // only after this body, so the temporary root still exists at that point.
        CAN_setSettingsServices(nullptr);
        CAN_settingsMessagesReset();
        setDemoMode(0);
        rtc_set_read_hook(nullptr);
        EEPROM_Close();
        nvm_reset_memory();
    }
    static void receive(std::uint32_t id, const Bytes& data)
    {
        // The dispatcher must find a handler even for frames whose content is then ignored. A
        // refused slot or recipe therefore shows in the unchanged data, not in this result.
        EXPECT_TRUE(CAN_RxDispatch(rx_frame(id, data))) << std::hex << id;
    }
    static std::uint32_t p(ParamId id) { return NVM_paramGetValue(id); }
    // The settings as the files hold them: a restart's load into memory.
    static void reload()
    {
        // Emptying memory first drops every change that has not reached the files, so what is read
        // afterwards is what was really stored. The assertion below leaves only this helper, not
        // the calling test.
        nvm_reset_memory();
        ASSERT_EQ(NVM_loadAll(), 1);
        NVM_paramSetValue(UI_NODE_ID, kNode);
    }
    static Bytes filter_off_table()
    {
        Bytes t(NVM_paramLength(FILTER_OFF_TIME_TABLE));
        NVM_paramGet(FILTER_OFF_TIME_TABLE, t.data());
        return t;
    }
    static std::uint16_t slot_value(const Bytes& table, std::size_t slot, std::size_t k)
    {
        // A slot is four 16-bit little-endian words. Word 0 of slot 3 is word 12 of the table, at
        // byte offset 24.
        return get_le16(&table[(slot * 4 + k) * 2]);
    }

    // Declared first so that it is built before the constructor body opens any file and destroyed
    // after the other members.
    TempRoot root;
    CanWorld w;
    CanCapture sent;
};

// ---------------------------------------------------------------------------
// The settings table

TEST_F(SettingsMessages, EveryMessageStoresItsBytesInItsParametersInItsByteOrder)
{
    struct Expect {
        ParamId param;
        std::uint32_t value;
    };
    struct Case {
        std::uint32_t id;
        // Byte order differs between messages: 0x08A sends 350 as 0x01 0x5E, high byte first,
        // while 0x167 sends 300 as 0x2C 0x01, low byte first. In 0x150 the bytes 0xFF 0xF6 are
        // kept as 0xFFF6, without sign extension to 32 bits.
        Bytes data;
        std::vector<Expect> expect;
    };
    // Values no screen would accept are stored as they come: the peers rely on it.
    const Case cases[] = {
        {0x070, {7, 250}, {{VOLUME, 7}, {TONE, 250}}},
        {0x075, {1, 3}, {{FILTER_LOCKOUT, 1}, {SKIPPED_FILTER_COUNT, 3}}},
        {0x076, {9}, {{SKIPPED_FILTER_COUNT, 9}}},
        {0x077, {2}, {{SKIPPED_FILTER_TYPE, 2}}},
        {0x078, {12}, {{SKIPPED_COOK_COUNT, 12}}},
        {0x079, {55}, {{SKIPPED_PERCENTAGE, 55}}},
        {0x07A, {1}, {{FILTER_OFF_TIME, 1}}},
        {0x087, {1, 23, 45}, {{NIGHTLY_FILTER_REQUIRED, 1}, {NIGHTLY_FILTER_TIME_HRS, 23}, {NIGHTLY_FILTER_TIME_MIN, 45}}},
        {0x08A,
         {1, 0x01, 0x5E, 0x00, 0x1E},
         {{ENERGY_SAVING_ENABLE, 1}, {ENERGY_SAVING_SETPONT_TEMP, 350}, {ENERGY_SAVING_IDLE_TIME_MIN, 30}}},
        {0x08D, {5}, {{LANE_ASSIGNMENT, 5}}},
        {0x08E, {1, 2, 30, 40}, {{SHAKE_ALARM_MODE, 1}, {HOLD_ALARM_MODE, 2}, {SHAKE_TIMER, 30}, {HOLD_TIMER, 40}}},
        {0x092, {1}, {{BASKET_LIFT, 1}}},
        {0x093, {1, 0, 1}, {{MENU_BOOK, 1}, {COOK_CANCEL, 0}, {DISPLAY_COOKS_REMAINING, 1}}},
        {0x09C, {1}, {{ATO_ENABLE, 1}}},
        {0x09D, {1}, {{LOW_TEMP_ALARM, 1}}},
        {0x09E, {1}, {{SEDIMENT_TRAY, 1}}},
        {0x09F, {1, 2}, {{TEMPERATURE_DISPLAY, 1}, {AIF_ATO_TEMPERATURE_DISPLAY, 2}}},
        {0x0A1, {3}, {{CUSTOMER_TYPE, 3}}},
        {0x0A5, {1}, {{BYPASSBUTTONENABLE_TYPE, 1}}},
        {0x150,
         {0x01, 0x2C, 0xFF, 0xF6, 7, 8, 9, 10},
         {{OIL_DRAGOUT_FLOW, 300},
          {OIL_DRAGOUT_FLOW_ADJUST, 0xFFF6},
          {INITIAL_DELAY_TIMER, 7},
          {SKIPPED_DELAY_TIME, 8},
          {SKIPPED_COOK_COUNT, 9},
          {SKIPPED_PERCENTAGE, 10}}},
        {0x151, {1, 4}, {{DEMO_MODE, 1}, {FRYER_TYPE, 4}}},
        {0x166, {2}, {{BLOWER_TYPE, 2}}},
        {0x167,
         {0x2C, 0x01, 0x58, 0x02, 0x0F, 0x00, 0x00, 0x01},
         {{POLISH_TIME, 300}, {BOILOUT_TIME, 600}, {AUTO_FILTER_FLUSH_TIME, 15}, {CLEAN_FILTER_FLUSH_TIME, 256}}},
        {0x170, {15}, {{SCREEN_SAVER, 15}}},
        {0x19C, {1, 2, 30, 0, 0, 0, 0, 0}, {{AUTO_UPGRADE_ENABLE, 1}, {AUTO_UPGRADE_TIME_HR, 2}, {AUTO_UPGRADE_TIME_MIN, 30}}},
        {0x1A0,
         {0x2C, 0x01, 3, 1, 0x58, 0x02, 1, 2},
         {{OQS_FILTER_FLUSH_TIME, 300},
          {RETURN_VALVES_NUMBER, 3},
          {SCRAPE_PAD_ON_OFF, 1},
          {SCRAPE_PAD_TIME, 600},
          {WASH_DOWN_HOSE_ON_OFF, 1},
          {CLEANING_DISPOSAL_TYPE, 2}}},
        {0x1B0, {6, 0, 0, 0, 0, 0, 0, 0}, {{CLEAN_SCREEN_TIME_HRS, 6}}},
    };
    for (const Case& c : cases) {
        // The cases share one set of parameters and some write the same one: 0x075 sets
        // SKIPPED_FILTER_COUNT to 3 and 0x076 then sets it to 9. Each case must be checked before
        // the next frame is sent.
        receive(c.id, c.data);
        for (const Expect& e : c.expect)
            EXPECT_EQ(p(e.param), e.value) << std::hex << "0x" << c.id << std::dec << " parameter " << e.param;
    }
    // The demo-mode flag and the screen saver's time-out follow their settings.
    EXPECT_EQ(getDemoMode(), 1);
    // Exactly one call is expected, from 0x170; no other message in the table may touch the
    // time-out.
    EXPECT_EQ(g_calls.screen_saver, Bytes{15});
    // None of them answers.
    EXPECT_TRUE(sent.frames().empty());
}

TEST_F(SettingsMessages, TheFilterPromptSetsTheVatTuningRecordAndTheCountdownsAndPassesTheCountOn)
{
    // The bytes are the prompt type, the minutes and the number of cooks.
    receive(0x72, {2, 45, 12});
    const std::uint32_t record = NVM_paramGetValue(VAT_TUNING_ID);
    EXPECT_EQ(p(FILTER_PROMPT_TYPE), 2u);
    EXPECT_EQ(NVM_vatLibFieldGetValue(kFieldFilterAfterTime, record), 45);
    EXPECT_EQ(NVM_vatLibFieldGetValue(kFieldFilterAfterCooks, record), 12);
    // The time countdowns run in seconds, so 45 minutes become 2700 in both parameters.
    for (ParamId id : {658, 659})
        EXPECT_EQ(p(id), 45u * 60u) << id;
    for (ParamId id : {74, 75, 76, 77})
        EXPECT_EQ(p(id), 12u) << id;
    // The handler sends one frame of its own here, repeating the cook count behind this board's
    // node number.
    const auto cooks = sent.frames(kCooksToFilterId);
    ASSERT_EQ(cooks.size(), 1u);
    EXPECT_EQ(CanCapture::bytes(cooks[0]), (Bytes{kNode, 12}));
}

TEST_F(SettingsMessages, CooksToFilterResetStartsTheCountdownsAgainFromTheVatTuningRecord)
{
    // The record gets 9 while the countdowns are put at 1, so finding 9 in them afterwards can
    // only come from the record.
    NVM_vatLibFieldSetValue(kFieldFilterAfterCooks, NVM_paramGetValue(VAT_TUNING_ID), 9);
    NVM_paramSetValue(OQS_DISPOSE_PENDING, 1);
    for (ParamId id : {74, 75, 76, 77})
        NVM_paramSetValue(id, 1);
    CAN_CooksToFilterReset();
    EXPECT_EQ(p(OQS_DISPOSE_PENDING), 0u);
    EXPECT_EQ(g_calls.tpm_display, Bytes{0});
    EXPECT_EQ(g_calls.quick_filter, Bytes{0});
    for (ParamId id : {74, 75, 76, 77})
        EXPECT_EQ(p(id), 9u) << id;
    const auto cooks = sent.frames(kCooksToFilterId);
    ASSERT_EQ(cooks.size(), 1u);
    EXPECT_EQ(CanCapture::bytes(cooks[0]), (Bytes{kNode, 9}));
}

// ---------------------------------------------------------------------------
// Filter-off slots and automatic menu changes

TEST_F(SettingsMessages, TwelveSlotMessagesStoreTheTableOnceAndAThirteenthStartsOverFromTheStoredTable)
{
    const Bytes before = filter_off_table();
    // Eleven messages only fill a working copy; the stored table must not change before the
    // twelfth.
    for (std::uint8_t slot = 0; slot < 11; ++slot)
        receive(0x7B, {slot, slot, 10, static_cast<std::uint8_t>(slot + 1), 20});
    EXPECT_EQ(filter_off_table(), before);
    // The counter starts at 1 and names the message expected next, so eleven messages bring it to
    // 12.
    EXPECT_EQ(CAN_FilterOffSlotCounterGet(), 12);
    // The twelfth message writes the whole table in one go and puts the counter back to 1.
    receive(0x7B, {11, 11, 10, 12, 20});
    const Bytes stored = filter_off_table();
    for (std::size_t slot = 0; slot < 12; ++slot) {
        EXPECT_EQ(slot_value(stored, slot, 0), slot);
        EXPECT_EQ(slot_value(stored, slot, 1), 10);
        EXPECT_EQ(slot_value(stored, slot, 2), slot + 1);
        EXPECT_EQ(slot_value(stored, slot, 3), 20);
    }
    EXPECT_EQ(CAN_FilterOffSlotCounterGet(), 1);

    // The table changed here meanwhile: the next round starts from it, and
    // stores after twelve messages whichever slots they named.
    Bytes changed = stored;
    // Byte offset 24, the first word of slot 3. No message of the next round names that slot, so
    // the 21 survives only if the working copy is read from the stored table again.
    put_le16(&changed[(3 * 4 + 0) * 2], 21);
    NVM_paramSet(FILTER_OFF_TIME_TABLE, changed.data());
    for (int i = 0; i < 11; ++i)
        receive(0x7B, {0, static_cast<std::uint8_t>(i), 1, 2, 3});
    EXPECT_EQ(filter_off_table(), changed);
    // All twelve messages name slot 0, so the last one decides its content: 6, 5, 4, 3. The count
    // of messages triggers the store, not the set of slots.
    receive(0x7B, {0, 6, 5, 4, 3});
    Bytes expected = changed;
    for (std::size_t k = 0; k < 4; ++k)
        put_le16(&expected[k * 2], std::array<std::uint16_t, 4>{6, 5, 4, 3}[k]);
    EXPECT_EQ(filter_off_table(), expected);
}

TEST_F(SettingsMessages, AnAutomaticMenuChangeWritesItsRecipesThreeParameters)
{
    // The first byte is the recipe number, counted from 1, followed by on/off, hours and minutes.
    // Recipe 8 below is the highest one accepted.
    receive(0x94, {3, 1, 22, 15});
    EXPECT_EQ(p(AUTOMENU_CHANGE_RECIPE3_ON_OFF), 1u);
    EXPECT_EQ(p(AUTOMENU_CHANGE_RECIPE3_HRS), 22u);
    EXPECT_EQ(p(AUTOMENU_CHANGE_RECIPE3_MIN), 15u);
    receive(0x94, {8, 1, 5, 6});
    EXPECT_EQ(p(AUTOMENU_CHANGE_RECIPE8_ON_OFF), 1u);
    EXPECT_EQ(p(AUTOMENU_CHANGE_RECIPE8_HRS), 5u);
    EXPECT_EQ(p(AUTOMENU_CHANGE_RECIPE8_MIN), 6u);
}

TEST_F(SettingsMessages, FramesThatWouldWriteOutsideTheirTablesAreIgnored)
{
    // Every parameter around the recipes' and the slots' own, and the echoes.
    std::vector<Bytes> before;
    for (ParamId id = 510; id <= 545; ++id) {
        Bytes b(NVM_paramLength(id));
        NVM_paramGet(id, b.data());
        before.push_back(b);
    }
    const Bytes table = filter_off_table();
    // A known non-zero value in every entry makes a stray 0x5A visible wherever it lands.
    for (std::uint8_t node = 0; node < CAN_SETTINGS_ECHO_NODES; ++node)
        CAN_SettingsEchoSet(node, 7);

    // 0 and 9 lie directly outside recipes 1 to 8, and 255 is the largest value a byte can carry.
    // The slots and nodes below are chosen the same way, starting with the first number past the
    // end.
    for (std::uint8_t recipe : {0, 9, 255})
        receive(0x94, {recipe, 0x5A, 0x5A, 0x5A});
    for (std::uint8_t slot : {12, 13, 255})
        receive(0x7B, {slot, 0x5A, 0x5A, 0x5A, 0x5A});
    for (std::uint8_t node : {6, 7, 255})
        receive(0xA3, {node, 0x5A});

    for (ParamId id = 510; id <= 545; ++id) {
        Bytes b(NVM_paramLength(id));
        NVM_paramGet(id, b.data());
        EXPECT_EQ(b, before[id - 510]) << id;
    }
    EXPECT_EQ(filter_off_table(), table);
    // Ignored slot messages are not counted either.
    EXPECT_EQ(CAN_FilterOffSlotCounterGet(), 1);
    for (std::uint8_t node = 0; node < CAN_SETTINGS_ECHO_NODES; ++node)
        EXPECT_EQ(CAN_SettingsEchoGet(node), 7) << int{node};
}

// ---------------------------------------------------------------------------
// The counted burst

TEST_F(SettingsMessages, ABurstIsCountedHeldBackFromTheFilesAnsweredAtItsEndAndWrittenAtTheSyncMessage)
{
    // Step 0 opens a burst: the count starts at 1 and the flush lock is taken.
    receive(0xA2, {0});
    EXPECT_EQ(CAN_SettingsRecCountGet(), 1);
    EXPECT_EQ(NVM_flushLock.load(), 1);
    // 40 settings messages, each followed by a step.
    for (std::uint8_t i = 0; i < 40; ++i) {
        receive(0x70, {static_cast<std::uint8_t>(i % 9 + 1), 3});
        receive(0xA2, {1});
    }
    receive(0x8A, {1, 0x01, 0x5E, 0x00, 0x1E});
    receive(0xA2, {1});
    // Only the step frames count, not the settings themselves: 1 at the start, 40 in the loop and
    // 1 after 0x8A give 42.
    EXPECT_EQ(CAN_SettingsRecCountGet(), 42);
    // The writer runs meanwhile and writes nothing.
    NVM_flushDirtyGroups();
    // Loading from the files shows that nothing was written. It also discards the received values
    // from memory, which is why the burst has to be sent again.
    reload();
    EXPECT_NE(p(ENERGY_SAVING_SETPONT_TEMP), 350u);
    EXPECT_NE(p(TONE), 3u);

    // The same again, now with the end of the burst.
    receive(0xA2, {0});
    for (std::uint8_t i = 0; i < 40; ++i) {
        receive(0x70, {static_cast<std::uint8_t>(i % 9 + 1), 3});
        receive(0xA2, {1});
    }
    receive(0x8A, {1, 0x01, 0x5E, 0x00, 0x1E});
    receive(0xA2, {1});
    EXPECT_TRUE(sent.frames(kCountAnswerId).empty());
    receive(0xA2, {2});
    // The first burst was never ended and the second took the lock again, yet one end frees it:
    // repeated starts do not add up.
    EXPECT_EQ(NVM_flushLock.load(), 0);
    const auto answers = sent.frames(kCountAnswerId);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(CanCapture::bytes(answers[0]), (Bytes{kNode, 42}));

    // The end of the burst only frees the lock; this message has the changes written before the
    // reload reads them back.
    receive(0xA4, {0});
    reload();
    EXPECT_EQ(p(ENERGY_SAVING_SETPONT_TEMP), 350u);
    EXPECT_EQ(p(ENERGY_SAVING_IDLE_TIME_MIN), 30u);
    // The last pass has i = 39, and 39 % 9 + 1 = 4.
    EXPECT_EQ(p(VOLUME), 39u % 9u + 1u);  // the last of the forty
    EXPECT_EQ(p(TONE), 3u);
}

TEST_F(SettingsMessages, TheCountAnswerLowByteAndOtherStepsAndTheEchoTable)
{
    receive(0xA2, {0});
    // The start counts as 1, so 299 steps make 300. The unknown step that follows must leave that
    // number alone.
    for (int i = 0; i < 299; ++i)
        receive(0xA2, {1});
    receive(0xA2, {7});  // no such step
    EXPECT_EQ(CAN_SettingsRecCountGet(), 300);
    receive(0xA2, {2});
    const auto answers = sent.frames(kCountAnswerId);
    ASSERT_EQ(answers.size(), 1u);
    // The answer has one byte for the count, so 300 is sent as 44, its low byte.
    EXPECT_EQ(CanCapture::bytes(answers[0]), (Bytes{kNode, 300 & 0xFF}));

    receive(0xA3, {0, 41});
    receive(0xA3, {5, 12});
    EXPECT_EQ(CAN_SettingsEchoGet(0), 41);
    EXPECT_EQ(CAN_SettingsEchoGet(5), 12);
    EXPECT_EQ(CAN_SettingsEchoGet(3), 0);
}

bool wait_until(const std::function<bool()>& done)
{
    // Polls for at least five seconds before giving up. The condition is evaluated once more on
    // return, so a change during the last sleep still counts.
    for (int i = 0; i < 5000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

TEST_F(SettingsMessages, AnUnfinishedBurstReleasesTheWriterAfterItsIdleTimeAndTheChangesAreWritten)
{
    // A real writer task runs here, because the test is about the writing that follows the
    // release. Its id is entered in the shared task table before the first frame arrives.
    const OsTaskId writer = os_tsk_create(nvm_writer_task, 3, nullptr, 4096, 1);
    ASSERT_NE(writer, OsTaskId::none);
    tasks().nvm_writer.store(writer);

    receive(0xA2, {0});
    receive(0x8A, {1, 0x01, 0x5E, 0x00, 0x1E});
    receive(0xA2, {1});
    // Every burst frame starts the idle time again.
    for (int i = 0; i < CAN_SETTINGS_BURST_IDLE_SECONDS - 1; ++i)
        CAN_SettingsTransferWatch();
    // An ordinary settings message restarts the idle count just as a step frame does. Without
    // that, the second loop would pass the limit, as the two loops together make 2 * (limit - 1)
    // calls.
    receive(0x70, {4, 4});
    for (int i = 0; i < CAN_SETTINGS_BURST_IDLE_SECONDS - 1; ++i)
        CAN_SettingsTransferWatch();
    EXPECT_EQ(CAN_SettingsTransferHeld(), 1);
    EXPECT_EQ(NVM_flushLock.load(), 1);
    // Its sender never comes back.
    CAN_SettingsTransferWatch();
    EXPECT_EQ(CAN_SettingsTransferHeld(), 0);
    EXPECT_EQ(NVM_flushLock.load(), 0);
    // The writer works in its own thread, so the test waits for both parameters to lose their
    // dirty mark.
    const bool written = wait_until([] {
        return !NVM_paramIsDirty(ENERGY_SAVING_SETPONT_TEMP) && !NVM_paramIsDirty(VOLUME);
    });
    // The id leaves the table before the task is deleted, and the join ends the thread before
    // reload() empties the memory it works on. The result is checked only afterwards, so the
    // clean-up happens either way.
    tasks().nvm_writer.store(OsTaskId::none);
    os_tsk_delete(writer);
    os_tsk_join(writer);
    EXPECT_TRUE(written);
    reload();
    EXPECT_EQ(p(ENERGY_SAVING_SETPONT_TEMP), 350u);
    EXPECT_EQ(p(VOLUME), 4u);
}

TEST_F(SettingsMessages, TheWatchLeavesFinishedBurstsAndThisBoardsOwnBroadcastAlone)
{
    receive(0xA2, {0});
    // A burst that was ended properly leaves nothing for the watch to release.
    receive(0xA2, {2});
    // This board's own broadcast holds the writer while it sends.
    CAN_Send_Settings_Transfer_Count(SETTINGS_TRANSFER_START);
    // Twice the idle limit would free a received burst, but the lock taken by this board's own
    // start must stay until its own end.
    for (int i = 0; i < 2 * CAN_SETTINGS_BURST_IDLE_SECONDS; ++i)
        CAN_SettingsTransferWatch();
    EXPECT_EQ(NVM_flushLock.load(), 1);
    CAN_Send_Settings_Transfer_Count(SETTINGS_TRANSFER_END);
    EXPECT_EQ(NVM_flushLock.load(), 0);
}

}  // namespace
