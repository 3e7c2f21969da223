// Board 0 of the simulated fryer upgraded from a stick by the upgrade task:
// the own program, the gateway's agent and configuration installed into the
// board's gateway tree with the stand-ins of the gateway's scripts, and a
// package handed to the firmware manager on the board's own system bus.
#include "uic/upgrade/task_log.h"
#include "screens/settings/upgrade/sw_upgrade.h"

#include "fryer/simulated_fryer.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/command_runner.h"
#include "platform/install_root.h"
#include "platform/usb_files.h"
#include "stick/stick_maker.h"
#include "upgrade/firmware_manager_client.h"
#include "upgrade/firmware_package.h"
#include "upgrade/gateway_archives.h"
#include "upgrade/program_image.h"
#include "upgrade/upgrade_signals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using simstick::StickImage;

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class UpgradeSimTest : public ::testing::Test {
protected:
    UpgradeSimTest() : fryer(simfryer::FryerOptions{})
    {
        EXPECT_TRUE(fryer.start_peers());
        board = fryer.board_root(0);
        // This process plays board 0's upgrade task, as its controller would.
        uic_set_root(board);
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        command_set_mode(CommandMode::host);
        nvm_reset_memory();
        record_task();
    }
    ~UpgradeSimTest() override
    {
        fum_disconnect();
        SWUP_setUpgradeTaskServices(nullptr);
        swup_set_wait_hook(nullptr);
        swup_set_state_observer(nullptr);
        command_set_mode(std::nullopt);
        uic_reset_root_from_env();
        fryer.stop();
        std::error_code ec;
        fs::remove_all(fryer.root(), ec);
    }

    // A stick holding the UIX program and the asked-for extras.
    void stick(simstick::StickOptions o) const
    {
        o.left_out = {StickImage::UiB, StickImage::UiC, StickImage::Sib, StickImage::Vib, StickImage::Fib,
                      StickImage::Iob, StickImage::Oqs, StickImage::OqsOc, StickImage::Menu};
        fs::remove_all(board + "/media/usbstorage/stick");
        simstick::write_stick(board + "/media/usbstorage/stick", o);
    }

    simfryer::SimulatedFryer fryer;
    std::string board;
};

TEST_F(UpgradeSimTest, BoardZeroTakesItsProgramTheGatewayAndAPackage)
{
    simstick::StickOptions gateway;
    gateway.gateway_firmware = simstick::GatewayFirmwareOptions{};
    gateway.gateway_config = simstick::GatewayConfigOptions{};
    gateway.gateway_config->fryer_conf = "NETWORK_MODE=ETHERNET\r\nTIMEZONE=Europe/Berlin\r\n";
    stick(gateway);
    // The fryer runs the AWS agent already: the update keeps its network
    // configuration, into which the new one is merged.
    fs::create_directories(board + "/opt/tobrix/iotagent_aws/bin");
    std::ofstream(board + "/opt/tobrix/iotagent_aws/bin/iotagent_aws") << "old agent\n";
    EXPECT_EQ(serve(OS_EVT_SWUL_USB_LOAD), (Events{"state 9", "wait 1000", "hmi 138"}));
    EXPECT_EQ(serve(OS_EVT_SWUL_CLONE_UPGRADE), (Events{"transfer 0x0580"}));
    EXPECT_EQ(serve(OS_EVT_SWUL_NODE_UPGRADE),
              (Events{"writer 2", "wait 3000", "state 45", "wait 3000", "ack 11 0", "state 47", "wait 3000",
                      "ack 12 0", "seq 743", "writer 4", "wait 100"}));
    EXPECT_TRUE(fs::exists(board + SWUP_PROGRAM_PATH));
    EXPECT_TRUE(fs::exists(board + SWUP_UPDATE_SCRIPT_PATH));
    EXPECT_EQ(read(board + "/opt/tobrix/iotagent_aws/bin/iotagent_aws"),
              simstick::gateway_file_text(*gateway.gateway_firmware, "iotagent_aws"));
    EXPECT_TRUE(fs::exists(board + "/etc/init.d/K96tobrix"));
    // The stand-in scripts ran inside the board's root.
    EXPECT_EQ(read(board + "/opt/tobrix/can_app/backup.log"), "firmware\nconfig\n");
    const std::string conf = read(board + "/opt/tobrix/can_app/config/fryer.conf");
    EXPECT_NE(conf.find("TIMEZONE=Europe/Berlin\n"), std::string::npos) << conf;
    EXPECT_EQ(conf.find('\r'), std::string::npos);
    // What would change the host machine was only recorded.
    EXPECT_NE(read(board + "/tmp/uic-commands.log").find("sync\n"), std::string::npos);

    simstick::StickOptions package;
    package.package = simstick::PackageOptions{};
    stick(package);
    serve(OS_EVT_SWUL_USB_LOAD);
    EXPECT_EQ(serve(OS_EVT_SWUL_CLONE_UPGRADE), (Events{"transfer 0x1400"}));
    // The manager's signals come as the bus carries them: the 1 s waits
    // between them are left out here.
    Events install = serve(OS_EVT_SWUL_NODE_UPGRADE);
    std::erase(install, "wait 1000");
    EXPECT_EQ(install, (Events{"writer 2", "wait 3000", "state 53", "wait 3000", "state 55", "state 56", "ack 13 0",
                               "seq 743", "writer 4", "wait 100"}));
    EXPECT_EQ(fryer.firmware_manager(0).requests(),
              (std::vector<std::string>{"/opt/KT2600/extracted_package/varnostel-fryer-1.0.tar"}));
    EXPECT_EQ(gSwUpgrade_ProgressGet(), 40);
    EXPECT_FALSE(fs::exists(board + FUM_EXTRACT_DIR));
}

}  // namespace
