// The log export onto the stick, with the file tools run in the test's root
// and the diagnostics tools recorded.
#include "uic/upgrade/upgrade_fixture.h"

#include "platform/usb_files.h"
#include "upgrade/log_export.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr const char* OUT = "/media/usbstorage/stick/Exported_logs/";

class LogExportTest : public UpgradeTest {
protected:
    LogExportTest()
    {
        run_tools_in_root();
        put_text(USB_STICK_MARKER, "");
        root.write("/var/log/messages", "a iotagent_aws started\nkernel line\nNetworkManager: up\n");
        root.write("/var/log/messages.1", "tobrix_can_app: frame\niotagent_aws stopped\n");
        root.write("/var/log/wdt_check.log", "watchdog ok\n");
        root.write("/opt/KT2600/log_file.txt", "[12] started\n");
        root.write("/opt/tobrix/can_app/config/fryer.conf",
                   "NETWORK_MODE=WIFI\nSSID=shop\nPSK=wifi secret\r\nPASSWORD=mqtt secret\nNOTE=PSK=x\n");
        root.write("/opt/tobrix/can_app/config/dynamic/menu_names.dat", "MENU.cbr\n");
        root.write("/opt/tobrix/can_app/certs/device.pem.crt", "-----BEGIN CERTIFICATE-----\n");
        root.write("/opt/tobrix/can_app/certs/device-private.pem.key", "key 1\n");
        root.write("/opt/tobrix/can_app/certs/signing.pem", "-----BEGIN RSA PRIVATE KEY-----\nkey 2\n");
        root.write("/opt/tobrix/can_app/db/fryer.db", "db");
    }

    std::string exported(const std::string& name) const { return root.read(std::string(OUT) + name); }
    bool secrets_anywhere() const
    {
        for (const auto& e : fs::recursive_directory_iterator(root.host("/media/usbstorage"))) {
            if (!e.is_regular_file())
                continue;
            const std::string text = root.read(e.path().string().substr(root.path().size()));
            if (text.find("secret") != std::string::npos || text.find("key 1") != std::string::npos ||
                text.find("key 2") != std::string::npos)
                return true;
        }
        return false;
    }
};

TEST_F(LogExportTest, TheFilesOfAnExportAndOfASecond)
{
    ASSERT_EQ(USB_Detect(), 0);
    ASSERT_EQ(exportLogsToUSB(), 1);
    EXPECT_EQ(exported("iotagent.log"), "a iotagent_aws started\niotagent_aws stopped\n");
    EXPECT_EQ(exported("tobrix_can_app.log"), "tobrix_can_app: frame\n");
    EXPECT_EQ(exported("networkManager.log"), "NetworkManager: up\n");
    EXPECT_EQ(exported("wdt_check.log"), "watchdog ok\n");
    EXPECT_EQ(exported("log/messages.1"), "tobrix_can_app: frame\niotagent_aws stopped\n");
    EXPECT_EQ(exported("KT2600.log"), "[12] started\n");
    EXPECT_EQ(exported("nmcli.log"), "nmcli dev show\n=======================================\nnmcli con show\n");
    for (const char* empty : {"ifconfig.log", "top_output10.log", "can_stat.log"})
        EXPECT_TRUE(root.exists(std::string(OUT) + empty)) << empty;
    EXPECT_EQ(exported("db/fryer.db"), "db");
    EXPECT_EQ(exported("config/dynamic/menu_names.dat"), "MENU.cbr\n");
    // Secrets stay off the stick: values blanked, private keys left out.
    EXPECT_EQ(exported("config/fryer.conf"), "NETWORK_MODE=WIFI\nSSID=shop\nPSK=\r\nPASSWORD=\nNOTE=PSK=x\n");
    EXPECT_EQ(exported("certs/device.pem.crt"), "-----BEGIN CERTIFICATE-----\n");
    EXPECT_FALSE(root.exists(std::string(OUT) + "certs/device-private.pem.key"));
    EXPECT_FALSE(root.exists(std::string(OUT) + "certs/signing.pem"));
    EXPECT_FALSE(secrets_anywhere());
    // What would change or probe this machine was recorded, never run.
    const std::string recorded = root.read("/tmp/uic-commands.log");
    for (const char* tool : {"ifconfig\n", "top -b -n 5 -w 512\n", "nmcli dev show\n", "ip -d -s link show can0\n",
                             "nmcli con show\n", "sync\n"})
        EXPECT_NE(recorded.find(tool), std::string::npos) << tool;

    // A second export appends to the logs, except nmcli.log, which starts anew.
    ASSERT_EQ(exportLogsToUSB(), 1);
    EXPECT_EQ(exported("iotagent.log"), "a iotagent_aws started\niotagent_aws stopped\n"
                                        "a iotagent_aws started\niotagent_aws stopped\n");
    EXPECT_EQ(exported("networkManager.log"), "NetworkManager: up\nNetworkManager: up\n");
    EXPECT_EQ(exported("nmcli.log"), "nmcli dev show\n=======================================\nnmcli con show\n");
    EXPECT_EQ(exported("KT2600.log"), "[12] started\n");
}

TEST_F(LogExportTest, WithoutTheProgramsLogAndWithoutAStick)
{
    root.remove("/opt/KT2600/log_file.txt");
    ASSERT_EQ(USB_Detect(), 0);
    EXPECT_EQ(exportLogsToUSB(), 1);
    EXPECT_FALSE(root.exists(std::string(OUT) + "KT2600.log"));
    // The stick pulled: nothing to write to.
    root.remove(std::string(STICK) + USB_STICK_MARKER);
    ASSERT_EQ(USB_Detect(), 1);
    EXPECT_EQ(exportLogsToUSB(), 9);
    EXPECT_FALSE(root.exists("/media/usbstorage/Exported_logs"));
}

TEST_F(LogExportTest, AStickFolderNameIsNeverCommandText)
{
    fs::remove_all(root.host(STICK));
    const std::string odd = "/media/usbstorage/a b'\"$(touch pwned1)`touch pwned2`;touch pwned3";
    root.write(odd + "/" + USB_STICK_MARKER, "");
    ASSERT_EQ(USB_Detect(), 0);
    ASSERT_EQ(exportLogsToUSB(), 1);
    EXPECT_EQ(root.read(odd + "/Exported_logs/iotagent.log"), "a iotagent_aws started\niotagent_aws stopped\n");
    EXPECT_EQ(root.read(odd + "/Exported_logs/db/fryer.db"), "db");
    EXPECT_TRUE(nothing_made_by_names(root));
}

}  // namespace
