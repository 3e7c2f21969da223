// The log export onto the stick, with the file tools run in the test's root
// and the diagnostics tools recorded.
#include "uic/upgrade/upgrade_fixture.h"

#include "platform/usb_files.h"
#include "upgrade/log_export.h"

#include <filesystem>
#include <functional>
#include <sys/stat.h>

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
            // A link planted on the stick is no content the export wrote.
            if (e.is_symlink() || !e.is_regular_file())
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

// The board's own links are its own: a system log kept under another name
// is still read, and a program log that is a link is still exported.
TEST_F(LogExportTest, TheBoardsOwnLinksAreFollowed)
{
    fs::rename(root.host("/var/log/messages"), root.host("/var/log/syslog"));
    fs::create_symlink(root.host("/var/log/syslog"), root.host("/var/log/messages"));
    fs::rename(root.host("/opt/KT2600/log_file.txt"), root.host("/opt/KT2600/log_file.1"));
    fs::create_symlink(root.host("/opt/KT2600/log_file.1"), root.host("/opt/KT2600/log_file.txt"));
    ASSERT_EQ(USB_Detect(), 0);
    ASSERT_EQ(exportLogsToUSB(), 1);
    EXPECT_EQ(exported("networkManager.log"), "NetworkManager: up\n");
    EXPECT_EQ(exported("KT2600.log"), "[12] started\n");
}

// A hostile stick: names of the export that link out of the stick (to a
// folder outside the root, or back to the board's own files), and a FIFO.
// Nothing is written through them, the board's files keep their secrets,
// and what is not refused still reaches the stick.
TEST_F(LogExportTest, NamesOnTheStickThatLinkElsewhereGetNothing)
{
    const std::string outside = fs::path(root.path()).parent_path() / ("outside-" + fs::path(root.path()).filename().string());
    const std::string board_conf = root.host("/opt/tobrix/can_app/config/fryer.conf");
    const std::string board_conf_text = root.read("/opt/tobrix/can_app/config/fryer.conf");
    const std::string out = root.host(OUT);
    struct Case {
        const char* what;
        std::function<void()> plant;
        int result;
        const char* still_exported;  // a file the export still writes, or nullptr
    };
    const auto link = [](const std::string& target, const std::string& at) { fs::create_directory_symlink(target, at); };
    const Case cases[] = {
        {"the export folder", [&] { link(outside, root.host(STICK) + "Exported_logs"); }, 9, nullptr},
        {"its config folder", [&] { fs::create_directories(out); link(outside, out + "config"); }, 1, "iotagent.log"},
        {"its certs folder", [&] { fs::create_directories(out); link(outside, out + "certs"); }, 1, "config/fryer.conf"},
        {"its log folder", [&] { fs::create_directories(out); link(outside, out + "log"); }, 1, "KT2600.log"},
        {"its db folder, the last copy", [&] { fs::create_directories(out); link(outside, out + "db"); }, 9, "iotagent.log"},
        {"a log file", [&] { fs::create_directories(out); fs::create_symlink(outside + "/a.log", out + "iotagent.log"); },
         1, "networkManager.log"},
        {"the board's own configuration",
         [&] {
             fs::create_directories(out + "config");
             fs::create_symlink(board_conf, out + "config/fryer.conf");
         },
         1, "certs/device.pem.crt"},
        {"a FIFO for a log", [&] { fs::create_directories(out); ASSERT_EQ(::mkfifo((out + "nmcli.log").c_str(), 0666), 0); },
         1, "can_stat.log"},
    };
    ASSERT_EQ(USB_Detect(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out.substr(0, out.size() - 1));  // a link itself, not what it names
        fs::remove_all(outside);
        fs::create_directories(outside);
        c.plant();
        EXPECT_EQ(exportLogsToUSB(), c.result);
        EXPECT_TRUE(fs::is_empty(outside));
        EXPECT_EQ(root.read("/opt/tobrix/can_app/config/fryer.conf"), board_conf_text);
        if (c.still_exported != nullptr) {
            EXPECT_TRUE(fs::is_regular_file(out + c.still_exported)) << c.still_exported;
        }
        EXPECT_FALSE(secrets_anywhere());
    }
    fs::remove_all(outside);
}

}  // namespace
