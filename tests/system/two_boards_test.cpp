// Boards 0 and 1 of one fryer, two controller processes on the emulated bus:
// the slave's start-up brings it the master's configuration and date and
// time, both send their frypot status every second, a setting changed on
// the master reaches the slave through the master's start-up broadcast, and
// the filter board's configuration request reaches the boards it addresses.
// The broadcast is counted: the slave's count answer equals the steps sent,
// the master's echo check completes with the sync message, and the slave's
// settings files then hold the master's values.
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/byte_order.h"
#include "diagnostics_walk.h"
#include "system_fixture.h"

#include <array>
#include <fstream>
#include <functional>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <ctime>
#include <string>
#include <thread>

namespace system_test {
namespace {

constexpr std::uint8_t kMaster = 0;
constexpr std::uint8_t kSlave = 1;
// Frames of the panel boards.
constexpr std::uint32_t kStartupId = 0x039;       // a slave started: to the master
constexpr std::uint32_t kDateTimeId = 0x027;      // the master's date and time
constexpr std::uint32_t kSystemSettingsId = 0x02E;
constexpr std::uint32_t kDstId = 0x161;
constexpr std::uint32_t kLanguageId = 0x10B;
constexpr std::uint32_t kFrypotStatusBase = 0x01B;  // + node
constexpr std::uint32_t kTransferCountId = 0x0A2;
constexpr std::uint32_t kCountAnswerId = 0x0A3;
constexpr std::uint32_t kSyncEndId = 0x0A4;
constexpr std::uint8_t kStepStart = 0;
constexpr std::uint8_t kStepNext = 1;
constexpr std::uint8_t kStepEnd = 2;
// Settings of the master that the broadcast carries, none of them factory values.
constexpr std::uint32_t kVolume = 3;
constexpr std::uint32_t kTone = 2;
constexpr std::uint32_t kEnergySavingSetPoint = 333;
constexpr std::uint32_t kRecipe3Hours = 7;
constexpr std::size_t kFilterOffSlot = 5;
constexpr std::array<std::uint16_t, 4> kFilterOffTimes{13, 15, 14, 45};
constexpr std::uint32_t kSystemConfigBase = 0x001;  // + node
constexpr std::uint32_t kConfigRequestId = 0x042;  // the filter board's configuration request
// 1 January 2020, 00:00:00 UTC: the slave's clock before the master sets it.
constexpr long kSlaveClock = 1577836800;
constexpr long kYear2024 = 1704067200;

// The stopped clock's time in the slave's clock stand-in, -1 when it has none.
long clock_time(const std::string& rtc)
{
    const std::size_t at = rtc.find("time=");
    if (at == std::string::npos)
        return -1;
    return std::stol(rtc.substr(at + 5));
}

class TwoBoardsTest : public SystemTest {
protected:
    // The master's settings as an import on another day left them: Spanish,
    // and the broadcast to the other boards not yet confirmed.
    void import_on_master()
    {
        load_settings(kMaster);
        NVM_paramSetValue(PRIMARY_LANGUAGE, LANGUAGE_SPANISH);
        NVM_paramSetValue(CURRENT_LANGUAGE, LANGUAGE_SPANISH);
        NVM_paramSetValue(SETTINGS_BROADCAST_PENDING, 1);
        NVM_paramSetValue(VOLUME, kVolume);
        NVM_paramSetValue(TONE, kTone);
        NVM_paramSetValue(ENERGY_SAVING_SETPONT_TEMP, kEnergySavingSetPoint);
        NVM_paramSetValue(AUTOMENU_CHANGE_RECIPE3_HRS, kRecipe3Hours);
        std::vector<std::uint8_t> table(NVM_paramLength(FILTER_OFF_TIME_TABLE));
        NVM_paramGet(FILTER_OFF_TIME_TABLE, table.data());
        for (std::size_t k = 0; k < kFilterOffTimes.size(); ++k)
            put_le16(&table[(kFilterOffSlot * kFilterOffTimes.size() + k) * 2], kFilterOffTimes[k]);
        NVM_paramSet(FILTER_OFF_TIME_TABLE, table.data());
        NVM_flushDirtyGroups();
    }
    void expect_master_values()
    {
        EXPECT_EQ(NVM_paramGetValue(VOLUME), kVolume);
        EXPECT_EQ(NVM_paramGetValue(TONE), kTone);
        EXPECT_EQ(NVM_paramGetValue(ENERGY_SAVING_SETPONT_TEMP), kEnergySavingSetPoint);
        EXPECT_EQ(NVM_paramGetValue(AUTOMENU_CHANGE_RECIPE3_HRS), kRecipe3Hours);
        std::vector<std::uint8_t> table(NVM_paramLength(FILTER_OFF_TIME_TABLE));
        NVM_paramGet(FILTER_OFF_TIME_TABLE, table.data());
        for (std::size_t k = 0; k < kFilterOffTimes.size(); ++k)
            EXPECT_EQ(get_le16(&table[(kFilterOffSlot * kFilterOffTimes.size() + k) * 2]), kFilterOffTimes[k]) << k;
    }
    // The steps of the last counted burst on the bus: its start, each next
    // step, until its end.
    static std::size_t last_burst_count(const BusRecorder& bus)
    {
        std::size_t count = 0;
        for (const can_frame& f : bus.frames()) {
            if ((f.can_id & CAN_SFF_MASK) != kTransferCountId)
                continue;
            if (f.data[0] == kStepStart)
                count = 1;
            else if (f.data[0] == kStepNext)
                ++count;
        }
        return count;
    }
    // What the slave answered at the end of the last burst.
    static int slave_count_answer(const BusRecorder& bus)
    {
        int answer = -1;
        bool ended = false;
        for (const can_frame& f : bus.frames()) {
            const std::uint32_t id = f.can_id & CAN_SFF_MASK;
            if (id == kTransferCountId)
                ended = f.data[0] == kStepEnd;
            else if (id == kCountAnswerId && ended && f.data[0] == kSlave)
                answer = f.data[1];
        }
        return answer;
    }
    // The slave killed once its settings files are quiet: only what it
    // wrote while running counts.
    void kill_slave_once_quiet()
    {
        wait_settings_quiet(kSlave, {"NVMSETT", "NVMSYSSETT", "NVMSYSPA", "NVMKT2600A", "NVMOILA", "NVMCLN"});
        ASSERT_TRUE(fryer().signal_controller(kSlave, SIGKILL));
        ASSERT_EQ(fryer().wait_controller(kSlave, EXIT_MS), 128 + SIGKILL);
    }
};

TEST_F(TwoBoardsTest, BoardsZeroAndOneExchangeConfigurationStatusDateAndTimeAndAChangedSetting)
{
    make_fryer({kMaster, kSlave});
    import_on_master();
    write(kSlave, "/dev/rtc0", "time=" + std::to_string(kSlaveClock) + "\n");
    ASSERT_NO_FATAL_FAILURE(start_recorded());
    BusRecorder& bus = recorder();
    ASSERT_TRUE(wait_screen(kMaster, text_in(LANGUAGE_SPANISH, TEXT_PUSH_TO_TURN_ON), START_MS));
    // The slave's home comes in English, or already in the master's Spanish
    // when the master's burst reached it before its home was first drawn.
    std::size_t slave_mark = 0;
    ASSERT_TRUE(wait_shown(
        kSlave, slave_mark,
        [](const ScreenText& t) {
            return t.text == text_in(LANGUAGE_ENGLISH, TEXT_PUSH_TO_TURN_ON) ||
                   t.text == text_in(LANGUAGE_SPANISH, TEXT_PUSH_TO_TURN_ON);
        },
        START_MS));

    // The slave's start-up asks the master, which answers with its date and
    // time and its configuration (system settings, daylight saving).
    EXPECT_TRUE(bus.wait_for(kStartupId, WAIT_MS));
    EXPECT_TRUE(bus.wait_for(kDateTimeId, WAIT_MS));
    EXPECT_TRUE(bus.wait_for(kSystemSettingsId, WAIT_MS));
    EXPECT_TRUE(bus.wait_for(kDstId, WAIT_MS));
    // The slave's clock now runs at the master's time.
    std::string rtc;
    EXPECT_TRUE(wait_until(
        [&] {
            rtc = read(kSlave, "/dev/rtc0");
            return clock_time(rtc) >= kYear2024;
        },
        WAIT_MS))
        << rtc;
    // Both send their frypot status every second.
    EXPECT_TRUE(bus.wait_for(kFrypotStatusBase + kMaster, WAIT_MS));
    EXPECT_TRUE(bus.wait_for(kFrypotStatusBase + kSlave, WAIT_MS));

    // The master's start-up broadcast: counted setting messages, among them
    // the languages, which the slave shows and keeps.
    EXPECT_TRUE(bus.wait_for(kTransferCountId, WAIT_MS));
    EXPECT_TRUE(bus.wait_for(kLanguageId, WAIT_MS));
    EXPECT_TRUE(wait_screen(kSlave, text_in(LANGUAGE_SPANISH, TEXT_POWER_OFF)));
    EXPECT_FALSE(shows(kSlave, text_in(LANGUAGE_ENGLISH, TEXT_POWER_OFF)));
    // Both boards show the same date.
    const auto date_of = [&](std::uint8_t board) {
        for (const ScreenText& t : screen(board))
            if (t.text.size() == 10 && t.text[2] == '-' && t.text[5] == '-')
                return t.text;
        return std::string();
    };
    EXPECT_TRUE(wait_until([&] { return !date_of(kSlave).empty() && date_of(kSlave) == date_of(kMaster); }, WAIT_MS))
        << date_of(kSlave) << " / " << date_of(kMaster);

    // The slave answers the burst's end with the steps it counted. A slave
    // whose start-up ran behind the master's (as on a loaded machine) has
    // missed the burst's first steps: the master's echo check then fails,
    // and the broadcast stays owed until the master's next start, which
    // makes it again.
    ASSERT_TRUE(wait_until([&] { return slave_count_answer(bus) >= 0; }, WAIT_MS));
    if (slave_count_answer(bus) != static_cast<int>(last_burst_count(bus) & 0xFF)) {
        const std::size_t answers = bus.count(kCountAnswerId);
        ASSERT_TRUE(fryer().power_cycle(kMaster));
        ASSERT_TRUE(wait_until([&] { return bus.count(kCountAnswerId) > answers; }, START_MS));
    }
    // The slave counted every step; the master's echo check completes with
    // the sync message, which writes the slave's settings files.
    ASSERT_TRUE(bus.wait_for(kSyncEndId, WAIT_MS));
    const std::size_t steps = last_burst_count(bus);
    EXPECT_GT(steps, 40u);
    EXPECT_EQ(slave_count_answer(bus), static_cast<int>(steps & 0xFF));
    ASSERT_NO_FATAL_FAILURE(kill_slave_once_quiet());
    load_settings(kSlave);
    EXPECT_EQ(NVM_paramGetValue(PRIMARY_LANGUAGE), LANGUAGE_SPANISH);
    EXPECT_EQ(NVM_paramGetValue(CURRENT_LANGUAGE), LANGUAGE_SPANISH);
    expect_master_values();
    // The master no longer owes the broadcast.
    ASSERT_EQ(terminate(kMaster), SIGTERM);
    load_settings(kMaster);
    EXPECT_EQ(NVM_paramGetValue(SETTINGS_BROADCAST_PENDING), 0u);
}

TEST_F(TwoBoardsTest, BoardsAnswerTheFilterBoardsConfigurationRequest)
{
    make_fryer({kMaster, kSlave});
    start_peers();
    BusRecorder bus(fryer().bus_path());
    start_controllers();
    ASSERT_TRUE(wait_home(kMaster));
    ASSERT_TRUE(wait_home(kSlave));
    // What each board sent of its configuration by itself, once settled: a
    // board looking for the filter board sends it every two seconds, so
    // quiet means more than two of those apart.
    const auto settled = [&](std::uint32_t id) {
        return wait_settled([&] { return bus.count(id); }, WAIT_MS, 5000);
    };
    const std::size_t master_before = settled(kSystemConfigBase + kMaster);
    const std::size_t slave_before = settled(kSystemConfigBase + kSlave);
    // The filter board asks both boards for their configuration.
    fryer().filter_board()->send(kConfigRequestId, {0x03});
    EXPECT_TRUE(wait_until([&] { return bus.count(kSystemConfigBase + kMaster) > master_before; }, WAIT_MS));
    EXPECT_TRUE(wait_until([&] { return bus.count(kSystemConfigBase + kSlave) > slave_before; }, WAIT_MS));
    // A request for the slave alone leaves the master quiet.
    const std::size_t master_after = bus.count(kSystemConfigBase + kMaster);
    const std::size_t slave_after = bus.count(kSystemConfigBase + kSlave);
    fryer().filter_board()->send(kConfigRequestId, {0x02});
    EXPECT_TRUE(wait_until([&] { return bus.count(kSystemConfigBase + kSlave) > slave_after; }, WAIT_MS));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(bus.count(kSystemConfigBase + kMaster), master_after);
}

// The manager imports a settings file on the master from the copy-settings
// screen: the import's burst reaches the slave, whose settings files hold
// the file's values once the master's echo check has ended it; the master
// still owes the burst and repeats it at its next start.
class TwoBoardsImportTest : public DiagnosticsWalk<TwoBoardsTest> {
protected:
    // Boards 0 and 1, board 0 with a stick holding a file of four settings.
    void make_fryer_with_stick()
    {
        make_fryer({kMaster, kSlave});
        const std::string stick = fryer().root() + "/stick";
        std::filesystem::create_directories(stick);
        {
            std::ofstream ini(stick + "/QX.ini");
            ini << "VOLUME=" << kVolume << ";\nTONE=" << kTone
                << ";\nENERGY_SAVING_SETPONT_TEMP=" << kEnergySavingSetPoint
                << ";\nAUTOMENU_CHANGE_RECIPE3_HRS=" << kRecipe3Hours << ";\n";
        }
        ASSERT_TRUE(simfryer::insert_stick(fryer().board_root(kMaster), stick));
    }
    // The counted bursts begun so far.
    static std::size_t burst_starts(const BusRecorder& bus)
    {
        std::size_t n = 0;
        for (const can_frame& f : bus.frames())
            n += (f.can_id & CAN_SFF_MASK) == kTransferCountId && f.data[0] == kStepStart ? 1 : 0;
        return n;
    }
};

TEST_F(TwoBoardsImportTest, ASettingsFileImportedOnTheMasterReachesTheSlave)
{
    make_fryer_with_stick();
    ASSERT_NO_FATAL_FAILURE(start_recorded());
    BusRecorder& bus = recorder();
    ASSERT_TRUE(wait_home(kMaster));
    ASSERT_TRUE(wait_home(kSlave));
    // The master owes no start-up burst: every sync-end is the import's.
    const std::size_t sync_ends = bus.count(kSyncEndId);

    const auto touch = [this](int x, int y) { tap(kMaster, x, y); };
    to_copy_settings(kMaster, touch);
    const std::string complete = text_in(LANGUAGE_ENGLISH, 1176);  // UPGRADE COMPLETE
    tap_row(kMaster, touch, text_in(LANGUAGE_ENGLISH, 1173), complete.substr(0, complete.find('\n')));
    ASSERT_TRUE(wait_until([&] { return bus.count(kSyncEndId) > sync_ends; }, WAIT_MS)) << "the import's burst ended";

    ASSERT_NO_FATAL_FAILURE(kill_slave_once_quiet());
    load_settings(kSlave);
    EXPECT_EQ(NVM_paramGetValue(VOLUME), kVolume);
    EXPECT_EQ(NVM_paramGetValue(TONE), kTone);
    EXPECT_EQ(NVM_paramGetValue(ENERGY_SAVING_SETPONT_TEMP), kEnergySavingSetPoint);
    EXPECT_EQ(NVM_paramGetValue(AUTOMENU_CHANGE_RECIPE3_HRS), kRecipe3Hours);
    // An import leaves the burst owed until a start-up confirms it: the
    // master's next start sends it again.
    ASSERT_EQ(terminate(kMaster), SIGTERM);
    load_settings(kMaster);
    EXPECT_EQ(NVM_paramGetValue(SETTINGS_BROADCAST_PENDING), 1u);
    const std::size_t before = burst_starts(bus);
    restart(kMaster);
    EXPECT_TRUE(wait_until([&] { return burst_starts(bus) > before; }, START_MS)) << "the start-up repeats the burst";
}

// The slave stops in the middle of the import's burst: its echo of the
// closing count never comes, so the check fails and no sync-end is sent;
// the master still owes the burst and its next start sends it again.
TEST_F(TwoBoardsImportTest, WithTheSlaveStoppedDuringTheBurstTheCheckFailsAndTheNextStartRepeatsIt)
{
    make_fryer_with_stick();
    ASSERT_NO_FATAL_FAILURE(start_recorded());
    BusRecorder& bus = recorder();
    ASSERT_TRUE(wait_home(kMaster));
    ASSERT_TRUE(wait_home(kSlave));
    // The master knows the slave is there: both answer the filter board's
    // configuration request.
    const std::size_t slave_configs = bus.count(kSystemConfigBase + kSlave);
    fryer().filter_board()->send(kConfigRequestId, {0x03});
    ASSERT_TRUE(wait_until([&] { return bus.count(kSystemConfigBase + kSlave) > slave_configs; }, WAIT_MS));
    const std::size_t sync_ends = bus.count(kSyncEndId);

    const auto touch = [this](int x, int y) { tap(kMaster, x, y); };
    to_copy_settings(kMaster, touch);
    const std::size_t starts = burst_starts(bus);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(centre_of(kMaster, text_in(LANGUAGE_ENGLISH, 1173), x, y));
    touch(x, y);
    ASSERT_TRUE(wait_until([&] { return burst_starts(bus) > starts; }, WAIT_MS)) << "the import's burst began";
    ASSERT_TRUE(fryer().signal_controller(kSlave, SIGSTOP));
    const std::string complete = text_in(LANGUAGE_ENGLISH, 1176);  // UPGRADE COMPLETE
    ASSERT_TRUE(wait_screen(kMaster, complete.substr(0, complete.find('\n'))));
    // The pop-up comes after the check: a sync-end would be on the bus by now.
    EXPECT_EQ(bus.count(kSyncEndId), sync_ends) << "the check failed";
    ASSERT_TRUE(fryer().signal_controller(kSlave, SIGCONT));

    ASSERT_EQ(terminate(kMaster), SIGTERM);
    load_settings(kMaster);
    EXPECT_EQ(NVM_paramGetValue(SETTINGS_BROADCAST_PENDING), 1u);
    const std::size_t before = burst_starts(bus);
    restart(kMaster);
    EXPECT_TRUE(wait_until([&] { return burst_starts(bus) > before; }, START_MS)) << "the start-up repeats the burst";
}

}  // namespace
}  // namespace system_test
