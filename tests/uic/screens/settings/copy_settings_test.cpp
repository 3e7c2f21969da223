// The copy-settings screens: 131's export and import rows with their popups,
// counting messages and file events; 132's import and its outcome popup.

#include "cook_fixture.h"

#include "can/panel_messages.h"
#include "can/settings_messages.h"
#include "params/param_ids.h"
#include "platform/eeprom_file.h"
#include "platform/usb_files.h"
#include "screens/settings/service/settings_broadcast.h"
#include "screens/settings/service/settings_transfer_file.h"
#include "testkit/can_capture.h"
#include "ui/element_kinds.h"
#include "ui/popups.h"
#include "ui/screen_ids.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// CAN identifiers by which the tests pick frames from the capture: the counting steps, the end of
// an import and the file events.
constexpr std::uint32_t kCountId = 0xA2;
constexpr std::uint32_t kSyncEndId = 0xA4;
constexpr std::uint32_t kFileEventId = 0x650;
constexpr const char* kStickDir = "/media/usbstorage/stick";

// Takes the place of the broadcast's wait, so its steps follow one another without delay.
void no_wait(int) {}

// Fixture for the copy-settings screens. It sets up one board with no stick inserted and an idle
// transfer; a test adds the stick, taps rows by their text and then looks at the popup, the
// settings and the captured CAN frames.
class CopySettingsTest : public CookTest {
protected:
    void SetUp() override
    {
        CookTest::SetUp();
        // The import writes this board's settings at once.
        EEPROM_Close();
        EEPROM_Init();
        iniBroadcastSetWait(no_wait);
        iniSettingsBroadcastReset();
        iniTransferStatusSet(INI_TRANSFER_OK);
        // None of the six nodes counts as active, so no other board has to answer an import and it
        // can confirm itself.
        for (std::uint8_t n = 0; n < 6; ++n) CAN_FryerActiveFrypotSet(n, 0);
        CAN_SettingsEchoClear();
        set_param(UI_NODE_ID, 0);
        configure(false, 12, 0);
        fill_library();
        start();
    }
    void TearDown() override
    {
        // The wait function and the broadcast state outlive a test, so both are put back before
        // the base fixture goes.
        iniBroadcastSetWait(nullptr);
        iniSettingsBroadcastReset();
        EEPROM_Close();
        CookTest::TearDown();
    }
    // A stick is a folder with the marker file in it. Tests without a stick simply do not call
    // this.
    void insert_stick() const
    {
        root_.mkdir(kStickDir);
        root_.write(std::string(kStickDir) + "/" + USB_STICK_MARKER, "");
    }
    static void open(std::uint32_t screen)
    {
        UI_SwitchScreen(screen);
        settle();
    }
    // Taps the row drawn with this text.
    static void tap_row(std::uint16_t text_id)
    {
        GUI_DrawnText t;
        // ASSERT_TRUE leaves only this helper, not the calling test, so a missing row is reported
        // here and the test runs on without the tap.
        ASSERT_TRUE(GUI_TestView_FindText(UI_GetText(text_id), &t)) << UI_GetText(text_id);
        tap((t.rect.x0 + t.rect.x1) / 2, (t.rect.y0 + t.rect.y1) / 2);
        settle();
    }
    // Taps the popup's OK button.
    static void acknowledge_popup()
    {
        GUI_DrawnBitmap b;
        ASSERT_TRUE(GUI_TestView_FindBitmap("popup_ok", &b));
        tap((b.rect.x0 + b.rect.x1) / 2, (b.rect.y0 + b.rect.y1) / 2);
        settle();
    }
    // The first data byte of each counting frame, in the order sent.
    std::vector<std::uint8_t> count_steps() const
    {
        std::vector<std::uint8_t> out;
        for (const CanMsg& m : can_.frames(kCountId)) out.push_back(m.data[0]);
        return out;
    }
    // Bytes of the latest file event, or an empty vector if none was sent. Callers check the size
    // before they look at the last three bytes.
    std::vector<std::uint8_t> file_event() const
    {
        const std::vector<CanMsg> f = can_.frames(kFileEventId);
        if (f.empty()) return {};
        return CanCapture::bytes(f.back());
    }

    CanCapture can_;
};

TEST_F(CopySettingsTest, ExportToAStickShowsDownloadCompleteAndTellsTheGateway)
{
    insert_stick();
    open(SCREEN_COPY_SETTINGS);
    EXPECT_TRUE(shows(1085));
    EXPECT_TRUE(shows(1174));
    EXPECT_TRUE(shows(1173));
    write_png("copy_settings_131");
    tap_row(1174);
    EXPECT_TRUE(root_.exists(std::string(kStickDir) + "/QX.ini"));
    EXPECT_TRUE(shows(1175));
    write_png("copy_settings_131_download_complete");
    const std::vector<std::uint8_t> e = file_event();
    ASSERT_GE(e.size(), 3U);
    // Compared with the failed import below, which ends in 1, 13, 2: the middle byte is the error,
    // 0 for success, and the last is 1 for an export and 2 for an import.
    EXPECT_EQ(std::vector<std::uint8_t>(e.end() - 3, e.end()), (std::vector<std::uint8_t>{1, 0, 1}));
}

TEST_F(CopySettingsTest, ExportWithoutAStickShowsTheMissingFilePopup)
{
    open(SCREEN_COPY_SETTINGS);
    tap_row(1174);
    EXPECT_TRUE(shows(1177));
    EXPECT_EQ(iniTransferStatus(), INI_TRANSFER_OK);
    // A failed export sends no file event, unlike a failed import.
    EXPECT_TRUE(can_.frames(kFileEventId).empty());
}

TEST_F(CopySettingsTest, ImportWithoutAStickStillCountsShowsThePopupAndReportsError13)
{
    open(SCREEN_COPY_SETTINGS);
    tap_row(1173);
    EXPECT_EQ(count_steps(), (std::vector<std::uint8_t>{2, 0, 2}));
    EXPECT_TRUE(shows(1177));
    write_png("copy_settings_131_ini_missing");
    const std::vector<std::uint8_t> e = file_event();
    ASSERT_GE(e.size(), 3U);
    EXPECT_EQ(std::vector<std::uint8_t>(e.end() - 3, e.end()), (std::vector<std::uint8_t>{1, 13, 2}));
    // The counting frames go out even without a file, but the end message does not.
    EXPECT_TRUE(can_.frames(kSyncEndId).empty());
}

// On a one-board fryer the import confirms itself; pressing again shows
// "UPGRADE COMPLETE" without reading the stick, a third press imports again.
TEST_F(CopySettingsTest, ImportConfirmedThenShownAgainWithoutReadingThenImportedAfresh)
{
    insert_stick();
    root_.write(std::string(kStickDir) + "/QX.ini", "VERSION=1.1;\nVOLUME=7;\n");
    open(SCREEN_COPY_SETTINGS);
    tap_row(1173);
    EXPECT_EQ(NVM_paramGetValue(VOLUME), 7U);
    EXPECT_EQ(can_.frames(kSyncEndId).size(), 1U);
    EXPECT_TRUE(shows(1176));
    write_png("copy_settings_131_upgrade_complete");
    EXPECT_EQ(NVM_paramGetValue(SETTINGS_BROADCAST_PENDING), 1U);

    acknowledge_popup();
    // The file on the stick changes between the presses. VOLUME staying at 7 after the second
    // press proves that the stick was not read again.
    root_.write(std::string(kStickDir) + "/QX.ini", "VERSION=1.1;\nVOLUME=3;\n");
    // Cleared so that count_steps() covers the second press alone: a single 2, without the 0 and 2
    // that followed in the failed import.
    can_.clear();
    tap_row(1173);
    EXPECT_EQ(NVM_paramGetValue(VOLUME), 7U);
    EXPECT_EQ(count_steps(), std::vector<std::uint8_t>{2});
    EXPECT_TRUE(shows(1176));

    acknowledge_popup();
    tap_row(1173);
    // The third press reads the stick again and takes the 3 written before the second.
    EXPECT_EQ(NVM_paramGetValue(VOLUME), 3U);
}

TEST_F(CopySettingsTest, TheFromUsbScreenSaysWhenTheImportFound)
{
    open(SCREEN_COPY_SETTINGS_FROM_USB);
    EXPECT_TRUE(shows(1179));
    EXPECT_TRUE(shows(1178));
    EXPECT_TRUE(shows(1180));
    write_png("copy_settings_from_usb_132");
    // No stick: the import failed, and the screen says so.
    tap_row(1179);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_COPY_SETTINGS_FROM_USB);
    EXPECT_TRUE(shows(1177));
    EXPECT_FALSE(shows(1176));
    // The failure is shown in the popup, yet the transfer status is back at OK, so the next tap
    // can start a new import.
    EXPECT_EQ(iniTransferStatus(), INI_TRANSFER_OK);
    write_png("copy_settings_from_usb_132_ini_missing");

    acknowledge_popup();
    insert_stick();
    root_.write(std::string(kStickDir) + "/QX.ini", "VERSION=1.1;\nTONE=2;\n");
    tap_row(1179);
    EXPECT_EQ(NVM_paramGetValue(TONE), 2U);
    EXPECT_TRUE(shows(1176));

    // The popup's OK leads to the copy-settings screen (131).
    acknowledge_popup();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_COPY_SETTINGS);
    open(SCREEN_COPY_SETTINGS_FROM_USB);
    // After the finished import this row gives the same popup as the import itself.
    tap_row(1178);
    EXPECT_TRUE(shows(1176));
}

}  // namespace
