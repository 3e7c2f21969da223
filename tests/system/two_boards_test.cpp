// Boards 0 and 1 of one fryer, two controller processes on the emulated bus:
// the slave's start-up brings it the master's configuration and date and
// time, both send their frypot status every second, a setting changed on
// the master reaches the slave through the master's start-up broadcast, and
// the filter board's configuration request reaches the boards it addresses.
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "system_fixture.h"

#include <chrono>
#include <csignal>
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
        NVM_flushDirtyGroups();
    }
};

TEST_F(TwoBoardsTest, BoardsZeroAndOneExchangeConfigurationStatusDateAndTimeAndAChangedSetting)
{
    make_fryer({kMaster, kSlave});
    import_on_master();
    write(kSlave, "/dev/rtc0", "time=" + std::to_string(kSlaveClock) + "\n");
    start_peers();
    BusRecorder bus(fryer().bus_path());
    ASSERT_TRUE(bus.connected());
    start_controllers();
    ASSERT_TRUE(wait_screen(kMaster, text_in(LANGUAGE_SPANISH, TEXT_PUSH_TO_TURN_ON), START_MS));
    ASSERT_TRUE(wait_home(kSlave));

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

    ASSERT_EQ(terminate(kSlave), SIGTERM);
    load_settings(kSlave);
    EXPECT_EQ(NVM_paramGetValue(PRIMARY_LANGUAGE), LANGUAGE_SPANISH);
    EXPECT_EQ(NVM_paramGetValue(CURRENT_LANGUAGE), LANGUAGE_SPANISH);
}

TEST_F(TwoBoardsTest, BoardsAnswerTheFilterBoardsConfigurationRequest)
{
    make_fryer({kMaster, kSlave});
    start_peers();
    BusRecorder bus(fryer().bus_path());
    start_controllers();
    ASSERT_TRUE(wait_home(kMaster));
    ASSERT_TRUE(wait_home(kSlave));
    // What each board sent of its configuration by itself, once settled.
    const auto settled = [&](std::uint32_t id) { return wait_settled([&] { return bus.count(id); }, WAIT_MS); };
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

}  // namespace
}  // namespace system_test
