// The master board with the simulated gateway on the bus: an upgrade notice
// on the powered-off view until the upgrade is done, a remote configuration
// whose block-written value reaches the settings files with the stop's full
// save, a vat switched off from afar, the vat-library record sent as a block,
// and the backlight blinking on the identify request.
#include "gateway/simulated_gateway.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "system_fixture.h"

#include <csignal>

namespace system_test {
namespace {

using simgateway::BlockResult;
using simgateway::BlockToBoard;

constexpr std::uint8_t kMaster = 0;
constexpr std::uint8_t kMasterBit = 1;
constexpr std::uint8_t kVatRight = 1;
constexpr std::uint16_t TEXT_UPDATE_AVAILABLE = 959;
constexpr std::uint16_t TEXT_CONFIGURATION = 64;
constexpr std::uint16_t TEXT_CONFIGURATION_DONE = 996;
// The configuration index of BRIGHTNESS (settings group NVMSYSSETT).
constexpr std::uint16_t kBrightnessIndex = 4 + (BRIGHTNESS - 36);
const char* const kBacklight = "/sys/class/backlight/backlight/brightness";

std::vector<std::uint8_t> bytes_of(const can_frame& f) { return frame_bytes(f); }

class GatewayTest : public SystemTest {
protected:
    void start_master()
    {
        make_fryer({kMaster});
        // Switching on then asks nothing.
        program_lane_product(kMaster, "FRIES", 20, 350);
        start();
        ASSERT_TRUE(wait_home(kMaster));
    }
    simgateway::SimulatedGateway& gateway() { return fryer().gateway(); }
};

TEST_F(GatewayTest, AnUpgradeNoticeIsAcknowledgedAndShownOnThePoweredOffViewUntilTheUpgradeIsDone)
{
    start_master();
    const std::string offer = text_in(LANGUAGE_ENGLISH, TEXT_UPDATE_AVAILABLE);
    EXPECT_FALSE(shows(kMaster, offer));

    ASSERT_TRUE(gateway().upgrade_notice(0x03));  // the menu and the panel boards' image
    ASSERT_TRUE(gateway().bus().wait_count(simgateway::ID_ACK_TO_GATEWAY, 1, WAIT_MS));
    ASSERT_TRUE(wait_screen(kMaster, offer));
    // The offer's text is drawn before the frame reaches the panel.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    snapshot("gateway_update_available.png");

    ASSERT_TRUE(gateway().upgrade_done(0x03));
    EXPECT_TRUE(wait_until([&] { return !shows(kMaster, offer); }, WAIT_MS));
    EXPECT_TRUE(shows(kMaster, text_in(LANGUAGE_ENGLISH, TEXT_PUSH_TO_TURN_ON)));
}

TEST_F(GatewayTest, ARemoteConfigurationWritesABlockValueThatTheStopSavesIntoTheSettingsFiles)
{
    start_master();
    ASSERT_TRUE(gateway().config_start(1));
    ASSERT_TRUE(gateway().bus().wait_count(simgateway::ID_CONFIG_STATUS, 1, WAIT_MS));
    EXPECT_EQ(bytes_of(gateway().bus().received(simgateway::ID_CONFIG_STATUS)[0]), (std::vector<std::uint8_t>{0}));
    ASSERT_TRUE(wait_screen(kMaster, text_in(LANGUAGE_ENGLISH, TEXT_CONFIGURATION)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    snapshot("gateway_configuration.png");

    // A value with a bad CRC and one too long for its entry are refused.
    const auto block = [](std::vector<std::uint8_t> value, bool bad_crc = false) {
        BlockToBoard b;
        b.type = 3;
        b.target_bit = kMasterBit;
        value.insert(value.begin(), {static_cast<std::uint8_t>(kBrightnessIndex >> 8),
                                     static_cast<std::uint8_t>(kBrightnessIndex),
                                     static_cast<std::uint8_t>(value.size())});
        b.bytes = std::move(value);
        b.bad_crc = bad_crc;
        return b;
    };
    BlockResult r = gateway().send_block(block({30}, true), WAIT_MS);
    EXPECT_EQ(r.cts, 1);
    EXPECT_EQ(r.ack, 0);
    r = gateway().send_block(block({30, 0}), WAIT_MS);
    EXPECT_EQ(r.ack, 0);
    r = gateway().send_block(block({60}), WAIT_MS);
    EXPECT_EQ(r.cts, 1);
    EXPECT_EQ(r.ack, 1);

    // The stop saves every group; the board says so and asks for a restart.
    ASSERT_TRUE(gateway().config_stop(1));
    ASSERT_TRUE(wait_screen(kMaster, text_in(LANGUAGE_ENGLISH, TEXT_CONFIGURATION_DONE)));
    // Killed: nothing but the full save can have written the value.
    ASSERT_TRUE(fryer().signal_controller(kMaster, SIGKILL));
    ASSERT_EQ(fryer().wait_controller(kMaster, EXIT_MS), 128 + SIGKILL);
    load_settings(kMaster);
    EXPECT_EQ(NVM_paramGetValue(BRIGHTNESS), 60u);
}

TEST_F(GatewayTest, AVatOffCommandSwitchesOffAHeatingVatAndIsAnswered)
{
    start_master();
    // Off already: refused.
    ASSERT_TRUE(gateway().vat_off(kMasterBit, kVatRight));
    ASSERT_TRUE(gateway().bus().wait_count(simgateway::ID_VAT_OFF_ANSWER, 1, WAIT_MS));
    EXPECT_EQ(bytes_of(gateway().bus().received(simgateway::ID_VAT_OFF_ANSWER)[0]),
              (std::vector<std::uint8_t>{kMasterBit, kVatRight, 0}));

    ASSERT_TRUE(switch_on(kMaster));
    ASSERT_TRUE(gateway().vat_off(kMasterBit, kVatRight));
    ASSERT_TRUE(gateway().bus().wait_count(simgateway::ID_VAT_OFF_ANSWER, 2, WAIT_MS));
    EXPECT_EQ(bytes_of(gateway().bus().received(simgateway::ID_VAT_OFF_ANSWER)[1]),
              (std::vector<std::uint8_t>{kMasterBit, kVatRight, 1}));
    EXPECT_TRUE(wait_screen(kMaster, "POWER OFF"));
}

TEST_F(GatewayTest, TheVatLibraryRequestBringsTheRecordAndIdentifyBlinksTheBacklight)
{
    start_master();
    ASSERT_TRUE(gateway().vatlib_request(kMasterBit));
    ASSERT_TRUE(gateway().wait_blocks(1, WAIT_MS));
    const simgateway::BlockFromBoard b = gateway().blocks()[0];
    EXPECT_EQ(b.node, kMaster);
    EXPECT_EQ(b.type, 1);
    EXPECT_TRUE(b.crc_ok);
    ASSERT_EQ(b.bytes.size(), 27u);
    // The board's id text (factory "0000000000") and its vat-library name.
    EXPECT_EQ(std::string(b.bytes.begin(), b.bytes.begin() + 10), "0000000000");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b.bytes[11])), "KT2600");
    EXPECT_EQ(b.ack, 1);

    ASSERT_TRUE(gateway().identify());
    // The backlight alternates between 100 % (level 7) and 50 % (level 5).
    std::vector<std::string> levels;
    EXPECT_TRUE(wait_until(
        [&] {
            const std::string now = read(kMaster, kBacklight);
            if (!now.empty() && (levels.empty() || levels.back() != now))
                levels.push_back(now);
            return levels.size() >= 4;
        },
        WAIT_MS));
    ASSERT_GE(levels.size(), 4u);
    EXPECT_EQ(levels[levels.size() - 1], levels[levels.size() - 3]);
    EXPECT_NE(levels[levels.size() - 1], levels[levels.size() - 2]);
    for (const std::string& l : levels)
        EXPECT_TRUE(l == "5" || l == "7" || l == "7\n") << l;
}

}  // namespace
}  // namespace system_test
