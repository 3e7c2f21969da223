// The settings-transfer file: export to a stick and import from it, the odd
// lines a hand-edited file may hold, the failures, and the import burst with
// its counting steps.
#include "can/can_link.h"
#include "can/panel_messages.h"
#include "can/settings_messages.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/param_store.h"
#include "params/record_access.h"
#include "platform/byte_order.h"
#include "platform/usb_files.h"
#include "screens/settings/service/settings_broadcast.h"
#include "screens/settings/service/settings_transfer_file.h"
#include "testkit/can_capture.h"
#include "testkit/temp_root.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kCountId = 0xA2;
constexpr const char* kStickDir = "/media/usbstorage/stick";
constexpr const char* kStickFile = "/media/usbstorage/stick/QX.ini";
constexpr std::uint32_t kTuningRecord = 1;

void no_wait(int) {}

// A value for every key that fills its width (2-byte values above 255).
std::uint32_t pattern(std::size_t key)
{
    const IniKey& k = INI_KEYS[key];
    if (k.width == 1) return (key * 37U + 11U) & 0xFFU;
    if (k.width == 2) return 300U + key * 211U;
    return 0x01020300U + static_cast<std::uint32_t>(key);
}

void set_key(std::size_t key, std::uint32_t value)
{
    const IniKey& k = INI_KEYS[key];
    switch (k.source) {
    case IniSource::Param:
        NVM_paramSetValue(k.id, value);
        break;
    case IniSource::VatLibField:
        NVM_vatLibFieldSetValue(static_cast<std::uint8_t>(k.id), kTuningRecord, static_cast<std::uint16_t>(value));
        break;
    case IniSource::FilterOff: {
        std::array<std::uint8_t, 96> table{};
        NVM_paramGet(FILTER_OFF_TIME_TABLE, table.data());
        put_le16(&table[k.id * 2U], static_cast<std::uint16_t>(value));
        NVM_paramSet(FILTER_OFF_TIME_TABLE, table.data());
        break;
    }
    }
}

class SettingsTransferTest : public ::testing::Test {
protected:
    SettingsTransferTest()
    {
        fresh_store();
        for (std::uint8_t n = 0; n < 6; ++n) CAN_FryerActiveFrypotSet(n, 0);
        CAN_SettingsEchoClear();
        iniTransferStatusSet(INI_TRANSFER_OK);
        iniBroadcastSetWait(no_wait);
    }
    ~SettingsTransferTest() override { iniBroadcastSetWait(nullptr); }

    static void fresh_store()
    {
        params_reset_memory();
        NVM_paramSetValue(VAT_TUNING_ID, kTuningRecord);
    }
    void insert_stick() const
    {
        root_.mkdir(kStickDir);
        root_.write(std::string(kStickDir) + "/" + USB_STICK_MARKER, "");
    }
    std::vector<std::uint8_t> count_steps() const
    {
        std::vector<std::uint8_t> out;
        for (const CanMsg& m : can_.frames(kCountId)) out.push_back(m.data[0]);
        return out;
    }
    void import_text(const std::string& text)
    {
        insert_stick();
        root_.write(kStickFile, text);
        copyIniSettingsToFryerIfUsb();
    }

    TempRoot root_;
    CanCapture can_;
};

TEST_F(SettingsTransferTest, TheKeyTableHoldsEachKeyOnceAtItsSettingsWidth)
{
    std::set<std::string> names;
    std::set<std::uint16_t> entries;
    for (const IniKey& k : INI_KEYS) {
        EXPECT_TRUE(names.insert(k.name).second) << k.name;
        if (k.source == IniSource::Param) {
            EXPECT_EQ(NVM_paramLength(k.id), k.width) << k.name;
        }
        if (k.source == IniSource::FilterOff) entries.insert(k.id);
    }
    EXPECT_EQ(entries.size(), FILTER_OFF_ENTRIES);
    EXPECT_EQ(*entries.rbegin(), FILTER_OFF_ENTRIES - 1);
}

TEST_F(SettingsTransferTest, AnExportImportedOnAFreshFryerReproducesEveryKey)
{
    for (std::size_t i = 0; i < INI_KEY_COUNT; ++i) set_key(i, pattern(i));
    insert_stick();
    EXPECT_EQ(copyIniSettingsFromFryer(), 0);
    EXPECT_EQ(iniTransferStatus(), INI_TRANSFER_OK);
    EXPECT_FALSE(root_.exists(INI_LOCAL_PATH));
    const std::string file = root_.read(kStickFile);
    std::istringstream lines(file);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "VERSION=1.1;");
    std::size_t n = 0;
    while (std::getline(lines, line)) {
        ASSERT_LT(n, INI_KEY_COUNT);
        EXPECT_EQ(line, std::string(INI_KEYS[n].name) + "=" + std::to_string(pattern(n)) + ";");
        ++n;
    }
    EXPECT_EQ(n, INI_KEY_COUNT);
    EXPECT_TRUE(can_.frames().empty());

    fresh_store();
    copyIniSettingsToFryerIfUsb();
    EXPECT_EQ(iniTransferStatus(), INI_TRANSFER_OK);
    for (std::size_t i = 0; i < INI_KEY_COUNT; ++i) EXPECT_EQ(iniStoredValue(i), pattern(i)) << INI_KEYS[i].name;
    EXPECT_EQ(NVM_paramGetValue(SETTINGS_BROADCAST_PENDING), 1U);
    // The filter-after values go on to the counters and intervals.
    const std::uint32_t cooks = pattern(iniKeyIndex("FILTER_AFTER_COOK"));
    for (ParamId p : {ParamId{74}, ParamId{75}, ParamId{76}, ParamId{77}}) EXPECT_EQ(NVM_paramGetValue(p), cooks) << p;
    const std::uint32_t minutes = pattern(iniKeyIndex("FILTER_AFTER_TIME")) * 60U;
    EXPECT_EQ(NVM_paramGetValue(658), minutes);
    EXPECT_EQ(NVM_paramGetValue(659), minutes);
    const std::vector<CanMsg> cooks_sent = can_.frames(0x74);
    ASSERT_FALSE(cooks_sent.empty());
}

struct OddLine {
    const char* text;
    std::size_t key;
    std::uint32_t expected;
};

TEST_F(SettingsTransferTest, OddLinesStoreWhatTheReaderMakesOfThemAndNothingElse)
{
    NVM_paramSetValue(LOCALE_TYPE, 3);
    NVM_paramSetValue(ATO_DELAY_TIME, 4);
    NVM_paramSetValue(HOLD_TIMER, 500);
    const std::vector<OddLine> cases = {
        {"LOCALE_TYPE=7", iniKeyIndex("LOCALE_TYPE"), 7},                    // no ";"
        {"LOCALE_TYPE =9;", iniKeyIndex("LOCALE_TYPE"), 7},                  // a blank makes another key
        {"locale_type=9;", iniKeyIndex("LOCALE_TYPE"), 7},                   // keys are case-sensitive
        {"BRIGHTNESS=-1;", iniKeyIndex("BRIGHTNESS"), 255},                  // low-order byte
        {"VOLUME=300;", iniKeyIndex("VOLUME"), 44},                          // low-order byte
        {"ENERGY_SAVING_SETPONT_TEMP=99999999999;", iniKeyIndex("ENERGY_SAVING_SETPONT_TEMP"), 0xFFFF},
        {"ENERGY_SAVING_IDLE_TIME_MIN=-99999999999;", iniKeyIndex("ENERGY_SAVING_IDLE_TIME_MIN"), 0},
        {"ATO_DELAY_TIME=1;", iniKeyIndex("ATO_DELAY_TIME"), 2},             // a key twice: the later wins
        {"ATO_DELAY_TIME=2;", iniKeyIndex("ATO_DELAY_TIME"), 2},
        {"==SHAKE_TIMER=;;12;", iniKeyIndex("SHAKE_TIMER"), 12},             // leading "=" and ";" skipped
        {"HOLD_TIMER=abc;", iniKeyIndex("HOLD_TIMER"), 0},                   // no digits
        {"TIME_FORMAT=;", iniKeyIndex("TIME_FORMAT"), 0},                    // no value text: ignored
        {"GARBAGE", iniKeyIndex("TIME_FORMAT"), 0},
        {"FILTER_OFF_TIME_SUN4_END_MIN=59;", iniKeyIndex("FILTER_OFF_TIME_SUN4_END_MIN"), 59},
        // 79 characters, then the rest is read as a line of its own.
        {"TONE=5;XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXSCREEN_SAVER=9;",
         iniKeyIndex("SCREEN_SAVER"), 9},
        {"", iniKeyIndex("TONE"), 5},
    };
    NVM_paramSetValue(TIME_FORMAT, 1);
    std::string file = "VERSION=1.1;\n";
    for (const OddLine& c : cases) file += std::string(c.text) + (c.text[0] != '\0' ? "\n" : "");
    // TIME_FORMAT keeps its value: its only line had no value text.
    import_text(file);
    EXPECT_EQ(iniTransferStatus(), INI_TRANSFER_OK);
    for (const OddLine& c : cases) {
        if (c.key == iniKeyIndex("TIME_FORMAT")) continue;
        EXPECT_EQ(iniStoredValue(c.key), c.expected) << c.text;
    }
    EXPECT_EQ(NVM_paramGetValue(TIME_FORMAT), 1U);
    // Filter-off entries without a key keep the stored table.
    EXPECT_EQ(iniStoredValue(iniKeyIndex("FILTER_OFF_TIME_MF1_START_HRS")), 0U);
}

TEST_F(SettingsTransferTest, AVersionOnlyFileChangesNothingButStillBroadcastsTheDefaults)
{
    NVM_paramSetValue(VOLUME, 6);
    NVM_paramSetValue(BYPASSBUTTONENABLE_TYPE, 0);
    import_text("VERSION=1.1;\n");
    EXPECT_EQ(NVM_paramGetValue(VOLUME), 6U);
    EXPECT_EQ(NVM_paramGetValue(SETTINGS_BROADCAST_PENDING), 1U);
    // Messages with arguments carry the defaults: 0, the bypass button 1.
    const std::vector<CanMsg> volume = can_.frames(0x70);
    ASSERT_EQ(volume.size(), 1U);
    EXPECT_EQ(CanCapture::bytes(volume[0]), (std::vector<std::uint8_t>{0, 0}));
    const std::vector<CanMsg> bypass = can_.frames(0xA5);
    ASSERT_EQ(bypass.size(), 1U);
    EXPECT_EQ(bypass[0].data[0], 1);
}

// The import burst in its own order, compared with the list of messages:
// 50 messages each with a step, the table store with its extra step, the
// second part of the filter times without one.
TEST_F(SettingsTransferTest, TheImportBurstSendsItsOwnOrderWithTheStoreStepAndNoStepAfterTheLast)
{
    const std::uint16_t counter = iniBroadcastCounterGet();
    import_text("VERSION=1.1;\nFILTER_OFF_TIME_MF2_END_HRS=23;\n");
    // Messages are the runs of frames between counting steps.
    std::vector<std::uint32_t> ids;
    std::vector<int> steps_after;
    bool new_message = true;
    for (const CanMsg& m : can_.frames()) {
        if (m.id == kCountId) {
            ASSERT_FALSE(ids.empty());
            ++steps_after.back();
            new_message = true;
        } else if (new_message) {
            ids.push_back(m.id);
            steps_after.push_back(0);
            new_message = false;
        }
    }
    // The first frame of each message, in the order of the import burst.
    std::vector<std::uint32_t> expected = {0x19C, 0x19F, 0x9C, 0x166, 0x151, 0x2E, 0x43, 0x9D, 0x14F, 0x9E,
                                           0x9F,  0xA1,  0x170, 0x92, 0x93, 0x1B0, 0x8E, 0x10B, 0x161, 0x8A,
                                           0x75,  0x72,  0x87, 0x150, 0x77, 0x70};
    for (int s = 0; s < 12; ++s) expected.push_back(0x7B);
    for (int r = 0; r < 8; ++r) expected.push_back(0x94);
    for (std::uint32_t id : {0x7A, 0x8D, 0xA5, 0x167, 0x1A0}) expected.push_back(id);
    EXPECT_EQ(ids, expected);
    // One step after each, two after the volume message (the table store),
    // none after the last.
    for (std::size_t i = 0; i + 1 < steps_after.size(); ++i) EXPECT_EQ(steps_after[i], i == 25 ? 2 : 1) << i;
    EXPECT_EQ(steps_after.back(), 0);
    EXPECT_EQ(iniBroadcastCounterGet() - counter, 51);
    // The slot messages carry the table as stored.
    const std::vector<CanMsg> slots = can_.frames(0x7B);
    EXPECT_EQ(CanCapture::bytes(slots[1])[3], 23);
    std::array<std::uint8_t, 96> table{};
    NVM_paramGet(FILTER_OFF_TIME_TABLE, table.data());
    EXPECT_EQ(get_le16(&table[6 * 2]), 23U);
}

enum class Setup { NoStick, NoFile, InstallFolderUnwritable, CopyFails, FileIsALink, FileIsAFifo };
struct FailureCase {
    const char* name;
    Setup setup;
    bool import;
};

TEST_F(SettingsTransferTest, EachFailureGivesStatusOneAndChangesNothing)
{
    const std::vector<FailureCase> cases = {
        {"export, no stick", Setup::NoStick, false},
        {"import, no stick", Setup::NoStick, true},
        {"import, no file", Setup::NoFile, true},
        {"export, install folder unwritable", Setup::InstallFolderUnwritable, false},
        {"export, the move fails", Setup::CopyFails, false},
        // A stick's QX.ini that links to a file of settings elsewhere, or a
        // FIFO that would hold the import forever.
        {"import, the file is a link", Setup::FileIsALink, true},
        {"import, the file is a FIFO", Setup::FileIsAFifo, true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempRoot root;
        fresh_store();
        NVM_paramSetValue(VOLUME, 6);
        can_.clear();
        if (c.setup != Setup::NoStick) {
            root.mkdir(kStickDir);
            root.write(std::string(kStickDir) + "/" + USB_STICK_MARKER, "");
        }
        if (c.setup == Setup::InstallFolderUnwritable) root.mkdir(INI_LOCAL_PATH);
        if (c.setup == Setup::CopyFails) root.mkdir(kStickFile);
        if (c.setup == Setup::FileIsALink) {
            root.write("/opt/elsewhere.ini", "VOLUME=3;\n");
            ASSERT_EQ(::symlink(root.host("/opt/elsewhere.ini").c_str(), root.host(kStickFile).c_str()), 0);
        }
        if (c.setup == Setup::FileIsAFifo) {
            ASSERT_EQ(::mkfifo(root.host(kStickFile).c_str(), 0666), 0);
        }
        if (c.import) {
            copyIniSettingsToFryerIfUsb();
            EXPECT_TRUE(can_.frames().empty());
            EXPECT_EQ(NVM_paramGetValue(SETTINGS_BROADCAST_PENDING), 0U);
        } else {
            EXPECT_NE(copyIniSettingsFromFryer(), 0);
        }
        EXPECT_EQ(iniTransferStatus(), INI_TRANSFER_FAILED);
        EXPECT_EQ(NVM_paramGetValue(VOLUME), 6U);
        // An export that could not reach the stick leaves its file at home.
        if (!c.import && c.setup != Setup::InstallFolderUnwritable) {
            EXPECT_NE(root.read(INI_LOCAL_PATH).find("VOLUME=6;"), std::string::npos);
        }
        iniTransferStatusSet(INI_TRANSFER_OK);
    }
}

}  // namespace
