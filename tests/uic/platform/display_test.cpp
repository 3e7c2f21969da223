// Display output: scaling tables, full and changed-row copies onto the
// panel frame file, the kit's hooks and the backlight.

#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/display.h"

#include "gui/gui.h"
#include "testkit/temp_root.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Marks panel pixels that no copy has touched. The pattern with salt 1 reaches at most 479 * 7 +
// 799 + 1 = 4153, far below this value, so a copied pattern pixel cannot be mistaken for it.
constexpr std::uint16_t kSentinel = 0xA5A5;

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The frame file must exist at full size, 1024 * 600 * 2 = 1228800 bytes, before GUI_Init
        // opens it; a shorter one leaves the kit without a panel.
        root_.write_bytes("/dev/fb0", std::vector<std::uint8_t>(DISPLAY_PANEL_XSIZE * DISPLAY_PANEL_YSIZE * 2));
        display_init_scaling();
        ASSERT_EQ(GUI_Init(), 0);
        ASSERT_NE(display_panel(), nullptr);
    }
    void TearDown() override { display_close(); }

    // Source pixel of a panel pixel, through the tables.
    static LCD_PIXELINDEX expected(int px, int py)
    {
        // Both tables hold byte offsets, so the sum is halved to index pixels. For the last panel
        // pixel, 479 * 1600 + 799 * 2 = 767998 bytes is pixel 383999, the last of the 800x480
        // source.
        const std::uint32_t off = display_row_table()[static_cast<std::size_t>(py)] + display_col_table()[static_cast<std::size_t>(px)];
        return display_current_frame()[off / 2];
    }
    // The stride counts pixels, not bytes.
    static std::uint16_t panel(int x, int y) { return display_panel()[y * display_panel_stride() + x]; }

    // Every source row gets its own pattern, written straight into the frame.
    static void fill_pattern(int salt)
    {
        LCD_PIXELINDEX* f = display_current_frame();
        for (int y = 0; y < DISPLAY_SRC_YSIZE; ++y) {
            for (int x = 0; x < DISPLAY_SRC_XSIZE; ++x) f[y * DISPLAY_SRC_XSIZE + x] = static_cast<LCD_PIXELINDEX>(y * 7 + x + salt);
        }
        // Writing straight into the frame goes past the kit's drawing calls, so the rows have to
        // be reported as changed by hand.
        GUI_MarkChangedRows(0, DISPLAY_SRC_YSIZE - 1);
    }
    // Overwrites the whole panel through the file, as another writer would.
    void fill_panel_file(std::uint16_t v)
    {
        const std::string host = root_.host("/dev/fb0");
        const int fd = open(host.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        std::vector<std::uint16_t> all(DISPLAY_PANEL_XSIZE * DISPLAY_PANEL_YSIZE, v);
        // This changes the panel but not the remembered previous frame. The display code still
        // takes the panel to show its last copy, so a row that loses the fill value was really
        // written again.
        ASSERT_EQ(pwrite(fd, all.data(), all.size() * 2, 0), static_cast<ssize_t>(all.size() * 2));
        close(fd);
    }
    // Lists the panel rows, from top to bottom, that hold at least one pixel other than v; the
    // break enters a row only once.
    static std::vector<int> rows_not(std::uint16_t v)
    {
        std::vector<int> rows;
        for (int y = 0; y < DISPLAY_PANEL_YSIZE; ++y) {
            for (int x = 0; x < DISPLAY_PANEL_XSIZE; ++x) {
                if (panel(x, y) != v) {
                    rows.push_back(y);
                    break;
                }
            }
        }
        return rows;
    }

    TempRoot root_;
};

TEST(DisplayTables, RowAndColumnTablesPickTheSourcePixels)
{
    display_init_scaling();
    const auto row = display_row_table();
    const auto col = display_col_table();
    ASSERT_EQ(row.size(), 600u);
    ASSERT_EQ(col.size(), 1024u);
    EXPECT_EQ(row[0], 0u);
    EXPECT_EQ(row[1], 0u);              // source row 0 twice
    EXPECT_EQ(row[599], 479u * 1600u);  // last panel row, last source row
    EXPECT_EQ(col[0], 0u);
    EXPECT_EQ(col[1023], 799u * 2u);
    int doubled = 0;
    for (std::size_t y = 1; y < row.size(); ++y) doubled += row[y] == row[y - 1] ? 1 : 0;
    // 480 source rows fill 600 panel rows, so 120 of them have to appear twice.
    EXPECT_EQ(doubled, 120);
    // A source row is 800 pixels of two bytes, so a row offset that is no multiple of 1600 would
    // start in the middle of a row.
    for (std::size_t y = 0; y < row.size(); ++y) EXPECT_EQ(row[y] % 1600u, 0u);
}

TEST_F(DisplayTest, FullCopyScalesEveryPanelPixelAndRemembersTheFrame)
{
    fill_pattern(1);
    display_copy_full();
    for (int y = 0; y < DISPLAY_PANEL_YSIZE; ++y) {
        for (int x = 0; x < DISPLAY_PANEL_XSIZE; ++x) ASSERT_EQ(panel(x, y), expected(x, y)) << x << "," << y;
    }
    EXPECT_EQ(panel(1023, 599), display_current_frame()[479 * 800 + 799]);
    // The full copy also has to store the frame as the previous one, since later changed-row
    // copies are judged against it.
    EXPECT_EQ(std::memcmp(display_previous_frame(), display_current_frame(), DISPLAY_FRAME_BYTES), 0);
    // The panel is the frame file: its bytes are little-endian pixels.
    const auto bytes = root_.read_bytes("/dev/fb0");
    // Byte offset of the last panel pixel, 1228798, the low byte of the last two in the file.
    const std::size_t at = (599u * 1024u + 1023u) * 2u;
    EXPECT_EQ(bytes[at] | (bytes[at + 1] << 8), panel(1023, 599));
}

// One source row and the panel rows it covers after scaling, in ascending order as rows_not
// returns them.
struct ChangedCase {
    int source_row;
    std::vector<int> panel_rows;
};

class ChangedRows : public DisplayTest, public ::testing::WithParamInterface<ChangedCase> {};

TEST_P(ChangedRows, OnlyTheChangedSourceRowIsRewritten)
{
    fill_pattern(1);
    display_copy_full();
    fill_panel_file(kSentinel);
    LCD_PIXELINDEX* f = display_current_frame();
    const int y = GetParam().source_row;
    // Flipping the bits of a single pixel is enough: the row then differs from the previous frame
    // and is copied over its whole width.
    f[y * DISPLAY_SRC_XSIZE + 5] ^= 0xFFFF;
    GUI_MarkChangedRows(y, y);
    display_copy_changed();
    EXPECT_EQ(rows_not(kSentinel), GetParam().panel_rows);
    for (int py : GetParam().panel_rows) {
        for (int x = 0; x < DISPLAY_PANEL_XSIZE; ++x) ASSERT_EQ(panel(x, py), expected(x, py));
    }
    EXPECT_EQ(std::memcmp(display_previous_frame(), display_current_frame(), DISPLAY_FRAME_BYTES), 0);
}

// Four source rows stretch over five panel rows, so some rows are doubled: 8 covers 10 and 11, and
// 0 covers 0 and 1, while 10 covers only 13. Row 479 checks the lower edge.
INSTANTIATE_TEST_SUITE_P(Rows, ChangedRows,
                         ::testing::Values(ChangedCase{8, {10, 11}}, ChangedCase{10, {13}}, ChangedCase{0, {0, 1}},
                                           ChangedCase{479, {599}}));

TEST_F(DisplayTest, ChangedCopySkipsRowsDrawnUnchangedAndRowsNotDrawn)
{
    fill_pattern(1);
    display_copy_full();
    fill_panel_file(kSentinel);
    // Drawn but equal to what the panel shows: nothing to write.
    GUI_MarkChangedRows(100, 200);
    display_copy_changed();
    EXPECT_TRUE(rows_not(kSentinel).empty());
    // Drawn through the kit: only those rows.
    GUI_SetColor(GUI_RED);
    // The kit's own drawing reports its rows, so no GUI_MarkChangedRows is needed here. Source row
    // 301 shows on panel row 377 alone.
    GUI_DrawHLine(301, 0, 10);
    display_copy_changed();
    EXPECT_EQ(rows_not(kSentinel), (std::vector<int>{377}));
    // A second copy without drawing writes nothing.
    fill_panel_file(kSentinel);
    display_copy_changed();
    EXPECT_TRUE(rows_not(kSentinel).empty());
}

TEST(DisplayConfig, MissingOrShortFrameBufferLeavesTheKitWithoutDisplay)
{
    TempRoot root;
    TraceCapture trace;
    GUI_Init();
    EXPECT_EQ(display_panel(), nullptr);
    EXPECT_TRUE(trace.contains("Error: cannot open framebuffer device."));
    display_copy_full();  // harmless without a panel
    display_copy_changed();

    // 1000 bytes are far fewer than the panel needs, so the file opens but is not taken as a
    // panel.
    root.write_bytes("/dev/fb0", std::vector<std::uint8_t>(1000));
    // Clearing the trace keeps the first failure's messages out of the second check.
    trace.clear();
    GUI_Init();
    EXPECT_EQ(display_panel(), nullptr);
    EXPECT_TRUE(trace.contains("Error reading variable information."));
    display_close();
}

TEST_F(DisplayTest, ConfigurationTracesTheGeometry)
{
    TraceCapture trace;
    // SetUp already ran the configuration, but before the capture existed, so it is called again
    // to have its messages caught.
    LCD_X_Config();
    EXPECT_TRUE(trace.contains("The framebuffer device was opened successfully."));
    EXPECT_TRUE(trace.contains("1024x600, 16bpp"));
    EXPECT_EQ(display_panel_stride(), 1024);
    EXPECT_EQ(GUI_GetDisplayFrame(), display_current_frame());
    // The kit is told the size of the source frame, 800x480, and not that of the panel it is
    // scaled to.
    EXPECT_EQ(LCD_GetXSize(), 800);
    EXPECT_EQ(LCD_GetYSize(), 480);
}

TEST_F(DisplayTest, DisplayDriverCommands)
{
    // The folders must be there first, since backlight files that are missing are skipped and not
    // created with their folders.
    root_.mkdir("/sys/class/backlight/backlight");
    root_.mkdir("/sys/class/graphics/fb0");
    const std::uint8_t brightness = 100;
    // The controller start takes the backlight level from this parameter, so it is set before the
    // command is sent.
    NVM_paramSet(BRIGHTNESS, &brightness);
    EXPECT_EQ(LCD_X_DisplayDriver(0, LCD_X_INITCONTROLLER, nullptr), 0);
    EXPECT_EQ(root_.read("/sys/class/backlight/backlight/bl_power"), "0");
    EXPECT_EQ(root_.read("/sys/class/graphics/fb0/blank"), "0");
    EXPECT_EQ(root_.read("/sys/class/backlight/backlight/brightness"), "7");  // BRIGHTNESS 100
    // Commands 2, 3 and 4 are accepted; 5 and 0 are answered with -1.
    for (unsigned cmd : {2u, 3u, 4u}) EXPECT_EQ(LCD_X_DisplayDriver(0, cmd, nullptr), 0);
    EXPECT_EQ(LCD_X_DisplayDriver(0, 5, nullptr), -1);
    EXPECT_EQ(LCD_X_DisplayDriver(0, 0, nullptr), -1);
}

TEST(Backlight, LevelsOfTheBrightnessPercent)
{
    struct Case {
        int percent;
        const char* written;
    };
    // The pairs sit on both sides of each step: 29 still gives level 3 and 30 gives 4, and
    // likewise at 50, 70 and 90. Only 0 percent writes level 0; 1 percent already gives 3.
    const Case cases[] = {{0, "0"}, {1, "3"}, {29, "3"}, {30, "4"}, {49, "4"}, {50, "5"},
                          {69, "5"}, {70, "6"}, {89, "6"}, {90, "7"}, {100, "7"}};
    TempRoot root;
    root.mkdir("/sys/class/backlight/backlight");
    for (const Case& c : cases) {
        // Neighbouring cases often expect the same digit, so the file is reset to show that each
        // call really writes.
        root.write("/sys/class/backlight/backlight/brightness", "x");
        EXPECT_EQ(HAL_setBacklightBrightness(c.percent), 1) << c.percent;
        EXPECT_EQ(root.read("/sys/class/backlight/backlight/brightness"), c.written) << c.percent;
    }
    root.write("/sys/class/backlight/backlight/brightness", "x");
    // A percentage outside 0 to 100 is refused with 0 and the file keeps its content; it is not
    // pulled to the nearest level.
    EXPECT_EQ(HAL_setBacklightBrightness(101), 0);
    EXPECT_EQ(root.read("/sys/class/backlight/backlight/brightness"), "x");
    EXPECT_EQ(HAL_setBacklightBrightness(-1), 0);
}

TEST(Backlight, MissingFilesAreSkipped)
{
    TempRoot root;
    // Without the backlight folder the call reports 0 even for a valid percentage.
    EXPECT_EQ(HAL_setBacklightBrightness(50), 0);
    HAL_backlightOn();
    HAL_backlightOnFromSetting();
    EXPECT_FALSE(root.exists("/sys/class/backlight/backlight/brightness"));
}

TEST(GuiHooks, TimeDelayAndTaskId)
{
    const int t0 = GUI_X_GetTime();
    GUI_X_Delay(3);
    const int t1 = GUI_X_GetTime();
    EXPECT_GE(t1 - t0, 3);
    // The upper limit is wide so that a busy machine does not fail the test.
    EXPECT_LT(t1 - t0, 2000);
    std::uint64_t other = 0;
    std::thread t([&] { other = GUI_X_GetTaskId(); });
    // The join comes before the comparison, so the other thread has finished writing its id.
    t.join();
    EXPECT_NE(other, GUI_X_GetTaskId());
}

// The kit's lock is recursive for one thread and keeps two threads apart.
TEST_F(DisplayTest, KitLockSerialisesThreads)
{
    std::atomic<bool> stop{false};
    std::thread drawer([&] {
        for (int i = 0; i < 200; ++i) {
            GUI_Lock();
            GUI_SetColor(static_cast<GUI_COLOR>(i));
            GUI_FillRect(0, 0, 99, 9);
            GUI_Unlock();
        }
        stop = true;
    });
    int passes = 0;
    // Goes on until the drawer has finished and at least five passes were made, so the two threads
    // overlap even if one of them is quick.
    while (!stop || passes < 5) {
        GUI_PID_STATE s;
        s.x = passes % 800;
        s.Pressed = 1;
        GUI_PID_StoreState(&s);
        GUI_Exec();
        display_copy_changed();
        ++passes;
    }
    drawer.join();
    GUI_Lock();
    // The same thread takes the lock twice, which would hang with a plain lock; each GUI_Lock
    // needs its own GUI_Unlock.
    GUI_Lock();  // recursive
    GUI_SetColor(GUI_WHITE);
    GUI_Unlock();
    GUI_Unlock();
    // There is no value to compare: the test passes by getting here without a deadlock or a crash.
    SUCCEED();
}

}  // namespace
