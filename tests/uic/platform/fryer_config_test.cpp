/*
 * Writes small fryer.conf files into a temporary root and checks both directions: readConfig
 * parses the file into a record that the getters read, and replace_line_in_file checks a value and
 * rewrites one line. The record changes only through readConfig, so a test that replaces a line
 * has to read again before it asks the getters. The two report success differently: readConfig
 * returns 0, replace_line_in_file returns 1. The NTP status lives with the connectivity screen and
 * is set as a side effect of reading.
 */
#include "platform/fryer_config.h"
#include "screens/settings/service/connectivity.h"
#include "testkit/temp_root.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace {

constexpr const char* CONF = "/opt/tobrix/can_app/config/fryer.conf";

class FryerConf : public ::testing::Test {
protected:
    TempRoot root;
};

TEST_F(FryerConf, MissingFileClearsTheRecord)
{
    // A missing file gives 1 and an emptied record: string getters return an empty string, not a
    // null pointer.
    EXPECT_EQ(readConfig(), 1);
    EXPECT_EQ(getNetworkMode(), 0u);
    EXPECT_EQ(getNumberOfUI(), 0);
    EXPECT_STREQ(getConfigString(CFG_SSID), "");
}

TEST_F(FryerConf, ParsesEveryKindOfValue)
{
    // Longer than both text fields it is used for, so reading has to cut it: LOCATION keeps 66
    // characters and USERNAME 63.
    const std::string long_value(100, 'x');
    root.write(CONF, "SERIAL_NUMBER=SN123\r\n"
                     "NETWORK_MODE=ETHERNET\n"
                     "KEY_MGMT=wpa-psk\n"
                     "NUMBER_OF_UI=2\n"
                     "LOCATION=" + long_value + "\n"
                     "SSID=PSK=abc\n"
                     "USERNAME=" + long_value + "\n"
                     "TIMEZONE=Europe/Berlin\n"
                     "NTP=Enable\n"
                     "DEVICE_TYPE=ignored\n");
    EXPECT_EQ(readConfig(), 0);
    // The line ends in a carriage return and a line feed, and neither may stay in the value.
    EXPECT_STREQ(getConfigString(CFG_SERIAL_NUMBER), "SN123");
    EXPECT_EQ(getNetworkMode(), NETWORK_MODE_ETHERNET);
    EXPECT_EQ(getKeyMgmt(), KEY_MGMT_WPA_PSK);
    EXPECT_EQ(getNumberOfUI(), 2);
    EXPECT_EQ(std::string(getConfigString(CFG_LOCATION)), std::string(66, 'x'));
    EXPECT_EQ(std::string(getConfigString(CFG_USERNAME)), std::string(63, 'x'));
    // The value runs from the first equals sign to the end of the line, so the PSK= inside it
    // stays text and CFG_PSK stays empty.
    EXPECT_STREQ(getConfigString(CFG_SSID), "PSK=abc");
    EXPECT_STREQ(getConfigString(CFG_PSK), "");
    EXPECT_STREQ(getConfigString(CFG_TIMEZONE), "Europe/Berlin");
    // Null marks a key that has no text to give: the network mode is held as a number, and the
    // device type is not kept.
    EXPECT_EQ(getConfigString(CFG_NETWORK_MODE), nullptr);
    EXPECT_EQ(getConfigString(CFG_DEVICE_TYPE), nullptr);
    EXPECT_EQ(gConnectivity_GetNtpStatus(), 1);
}

// New keys are appended at the end, so NTP may come before NETWORK_MODE: the
// status is decided once the whole file has been read.
TEST_F(FryerConf, NtpStatusIsDecidedAfterTheWholeFile)
{
    struct Case {
        const char* text;
        std::uint8_t status;
    };
    const Case cases[] = {
        {"NTP=Enable\nNETWORK_MODE=ETHERNET\n", 1},
        {"NETWORK_MODE=ETHERNET\nNTP=Enable\n", 1},
        {"NTP=Enable\nNETWORK_MODE=DISABLED\n", 0},
        {"NTP=enable\nNETWORK_MODE=WI-FI\n", 0},
    };
    for (const Case& c : cases) {
        // 7 is none of the expected results, so the check fails if reading leaves the status
        // alone.
        gConnectivity_SetNtpStatus(7);
        root.write(CONF, c.text);
        EXPECT_EQ(readConfig(), 0);
        EXPECT_EQ(gConnectivity_GetNtpStatus(), c.status) << c.text;
    }
    // Without an NTP line the status is left as the gateway last reported it.
    gConnectivity_SetNtpStatus(1);
    root.write(CONF, "NETWORK_MODE=DISABLED\n");
    readConfig();
    EXPECT_EQ(gConnectivity_GetNtpStatus(), 1);
}

TEST_F(FryerConf, EnumerationsAndBoardCounts)
{
    struct Case {
        const char* line;
        std::uint32_t mode;
        std::uint32_t mgmt;
        int uis;
    };
    // A key without a line gives 0, and an unknown or empty mode or key management gives 4; the
    // spelling must match, so wifi is not WI-FI. Board counts of 0 and 9 fall back to 6, while 260
    // comes out as 4, which is 260 - 256.
    for (const Case& c : {
             Case{"NETWORK_MODE=WI-FI", 2, 0, 0},
             Case{"NETWORK_MODE=wifi", 4, 0, 0},
             Case{"NETWORK_MODE=", 4, 0, 0},
             Case{"NETWORK_MODE=CELLULAR", 3, 0, 0},
             Case{"KEY_MGMT=wpa-eap", 0, 3, 0},
             Case{"KEY_MGMT=WPA", 0, 4, 0},
             Case{"NUMBER_OF_UI=0", 0, 0, 6},
             Case{"NUMBER_OF_UI=9", 0, 0, 6},
             Case{"NUMBER_OF_UI=260", 0, 0, 4},
             Case{"NUMBER_OF_UI=6", 0, 0, 6},
         }) {
        root.write(CONF, std::string(c.line) + "\n");
        readConfig();
        EXPECT_EQ(getNetworkMode(), c.mode) << c.line;
        EXPECT_EQ(getKeyMgmt(), c.mgmt) << c.line;
        EXPECT_EQ(getNumberOfUI(), c.uis) << c.line;
    }
}

TEST_F(FryerConf, KeysInsideAValueAreNotMistakenForKeys)
{
    // The first line carries a whole key and value inside the SSID. Only a key at the start of a
    // line counts, so the mode comes from the second line.
    root.write(CONF, "SSID=NETWORK_MODE=DISABLED\nNETWORK_MODE=ETHERNET\n");
    readConfig();
    EXPECT_STREQ(getConfigString(CFG_SSID), "NETWORK_MODE=DISABLED");
    EXPECT_EQ(getNetworkMode(), NETWORK_MODE_ETHERNET);
}

TEST_F(FryerConf, SecretsNeverReachTheTrace)
{
    // The capture starts before the first read, so messages from both reading and replacing are
    // caught.
    TraceCapture trace;
    root.write(CONF, "PSK=hunter2secret\nPASSWORD=topsecret9\nSSID=shop\n");
    readConfig();
    replace_line_in_file(CFG_PSK, "newsecret77");
    // The line break makes this value refused, and a refusal must not trace the password either.
    replace_line_in_file(CFG_PASSWORD, "bad\nvalue");
    // Shows that ordinary values do reach the trace; without it the checks below would also pass
    // on an empty trace.
    EXPECT_TRUE(trace.contains("shop"));
    for (const char* secret : {"hunter2secret", "topsecret9", "newsecret77", "bad"})
        EXPECT_FALSE(trace.contains(secret)) << secret;
}

TEST_F(FryerConf, ReplaceRewritesMatchingLinesAndAppendsMissingKeys)
{
    root.write(CONF, "SSID=old\nMQTT_PORT=1883\nLOCATION=MY_SSID=x\n");
    EXPECT_EQ(replace_line_in_file(CFG_SSID, "new"), 1);
    // The old line is replaced where it stands. MY_SSID= in the last line contains the key's text
    // but does not start the line, so it is kept.
    EXPECT_EQ(root.read(CONF), "SSID=new\nMQTT_PORT=1883\nLOCATION=MY_SSID=x\n");
    EXPECT_EQ(replace_line_in_file(CFG_KEY_MGMT, "wpa-psk"), 1);
    EXPECT_EQ(root.read(CONF), "SSID=new\nMQTT_PORT=1883\nLOCATION=MY_SSID=x\nKEY_MGMT=wpa-psk\n");
    EXPECT_FALSE(root.exists("/opt/tobrix/can_app/config/temp.txt"));
}

TEST_F(FryerConf, AppendAfterALastLineWithoutNewline)
{
    root.write(CONF, "SSID=a");
    EXPECT_EQ(replace_line_in_file(CFG_APN, "net"), 1);
    // The missing line break is added first; otherwise the new key would become part of the SSID
    // value.
    EXPECT_EQ(root.read(CONF), "SSID=a\nAPN=net\n");
}

TEST_F(FryerConf, RefusedValuesLeaveTheFileUnchanged)
{
    const std::string original = "MQTT_PORT=1883\nNUMBER_OF_UI=2\n";
    struct Case {
        int key;
        const char* value;
        bool accepted;
    };
    // Ports are accepted from 1023 to 65534 and must be all digits. The network mode must be a
    // known word or empty. Control characters such as a tab or a line break are refused, as they
    // could start a line of their own, while bytes above 127, as in UTF-8 text, pass. 26 and -1
    // are no keys.
    for (const Case& c : {
             Case{CFG_MQTT_PORT, "1022", false},
             Case{CFG_MQTT_PORT, "65535", false},
             Case{CFG_MQTT_PORT, "1023", true},
             Case{CFG_MQTT_PORT, "65534", true},
             Case{CFG_MQTT_PORT, "", false},
             Case{CFG_MQTT_PORT, "12a4", false},
             Case{CFG_MQTT_PORT, "-2000", false},
             Case{CFG_NUMBER_OF_UI, "0", false},
             Case{CFG_NUMBER_OF_UI, "3", true},
             Case{CFG_NETWORK_MODE, "wifi", false},
             Case{CFG_NETWORK_MODE, "WI-FI", true},
             Case{CFG_NETWORK_MODE, "", true},
             Case{CFG_KEY_MGMT, "wpa-none", true},
             Case{CFG_SSID, "evil\nNETWORK_MODE=DISABLED", false},
             Case{CFG_SSID, "tab\there", false},
             Case{CFG_SSID, "caf\xc3\xa9 ok", true},
             Case{26, "x", false},
             Case{-1, "x", false},
         }) {
        // The file is written anew for each case, so an accepted value does not carry over into
        // the next one.
        root.write(CONF, original);
        EXPECT_EQ(replace_line_in_file(c.key, c.value), c.accepted ? 1 : 0) << c.key << " " << c.value;
        if (!c.accepted) {
            EXPECT_EQ(root.read(CONF), original) << c.key << " " << c.value;
        } else {
            // fryerConfigKey returns the key with its equals sign, so key, value and line break
            // together make the whole line.
            EXPECT_NE(root.read(CONF).find(std::string(fryerConfigKey(c.key)) + c.value + "\n"), std::string::npos);
        }
    }
}

TEST_F(FryerConf, AValueLongerThanTheReaderTakesIsRefusedAndCannotInjectAKey)
{
    // The reader takes 511 characters a line: "SSID=" and a value of 505
    // characters with the line break is the longest line written.
    const std::string longest(505, 'a');
    root.write(CONF, "NETWORK_MODE=ETHERNET\n");
    EXPECT_EQ(replace_line_in_file(CFG_SSID, longest.c_str()), 1);
    readConfig();
    EXPECT_EQ(getNetworkMode(), NETWORK_MODE_ETHERNET);
    const std::string before = root.read(CONF);
    // One more and the rest of the line would be read as a line of its own.
    for (const std::string& value : {std::string(506, 'a'), std::string(506, 'a') + "NETWORK_MODE=DISABLED",
                                     std::string(4000, 'b')}) {
        // With 506 characters the key and value alone fill the 511. In the second case
        // NETWORK_MODE=DISABLED would then begin the reader's next piece and pass for a key.
        EXPECT_EQ(replace_line_in_file(CFG_SSID, value.c_str()), 0) << value.size();
        EXPECT_EQ(root.read(CONF), before);
    }
    readConfig();
    EXPECT_EQ(getNetworkMode(), NETWORK_MODE_ETHERNET);
    // Nor a port past its check.
    EXPECT_EQ(replace_line_in_file(CFG_LOCATION, (std::string(501, 'c') + "MQTT_PORT=1").c_str()), 0);
    readConfig();
    EXPECT_STREQ(getConfigString(CFG_MQTT_PORT), "");
}

TEST_F(FryerConf, RewriteKeepsTheFileModeAndWorksFromAnyWorkingDirectory)
{
    root.write(CONF, "SSID=a\n");
    ::chmod(root.host(CONF).c_str(), 0600);
    // Working from another folder shows that the temporary file is placed by the configuration's
    // path: a relative name would turn up here.
    ASSERT_EQ(::chdir(root.host("/media/usbstorage").c_str()), 0);
    EXPECT_EQ(replace_line_in_file(CFG_PSK, "secret"), 1);
    struct stat st{};
    ::stat(root.host(CONF).c_str(), &st);
    // The mask drops the file type bits. The rewritten file must keep 0600, since it holds
    // passwords.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(root.exists("/media/usbstorage/temp.txt"));
    // Leaves the folder before the root is removed, so later tests do not run in a deleted
    // directory.
    EXPECT_EQ(::chdir("/"), 0);
}

TEST_F(FryerConf, MissingFileIsNotCreatedByAReplace)
{
    // Replacing appends a missing key but does not create a missing file; it reports 0.
    EXPECT_EQ(replace_line_in_file(CFG_SSID, "x"), 0);
    EXPECT_FALSE(root.exists(CONF));
}

}  // namespace
