// Board firmware images from HEX files, the image kinds' sizes and buffers,
// and the mask of valid images.

#include "upgrade_fixture.h"

#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// These tests write Intel HEX text to a stick folder under a temporary root, run a board's loader
// on it, and compare the result code with the status, size and buffer kept for that image kind.
// Other tests skip the HEX step and hand bytes to the image store directly or write them into its
// buffer, then use the read-outs. The image store is shared by the whole process, and two tests
// check its starting values, so those need a store that no earlier load has changed. The last test
// joins the kinds' statuses into the presence mask.
class BoardImagesTest : public UpgradeTest {
protected:
    // The length comes from the recorded size and not from the buffer's extent, so a failed load,
    // which records size 0, gives empty Bytes whatever is still in the buffer.
    static Bytes image_of(std::uint8_t type)
    {
        const std::span<const std::uint8_t> b = SWUP_imageBuffer(type);
        return Bytes(b.begin(), b.begin() + SWUP_imageSizeGet(type));
    }
};

TEST_F(BoardImagesTest, StatusesOfAFreshProcess)
{
    for (std::uint8_t t : {SWUP_IMAGE_FIB, SWUP_IMAGE_SIB, SWUP_IMAGE_VIB, SWUP_IMAGE_IOB})
        EXPECT_EQ(SWUP_boardImageStatusGet(t), SWUP_STATUS_BAD) << int(t);
    // Both OQS kinds read valid before anything is loaded, so a valid status alone does not prove
    // that an OQS load took place.
    EXPECT_EQ(SWUP_boardImageStatusGet(SWUP_IMAGE_OQS), SWUP_STATUS_VALID);
    EXPECT_EQ(SWUP_boardImageStatusGet(SWUP_IMAGE_OQS_OC), SWUP_STATUS_VALID);
    EXPECT_EQ(SWUP_boardImageStatusGet(SWUP_IMAGE_MENU), SWUP_STATUS_BAD);
}

TEST_F(BoardImagesTest, TheFilterBoardImageLosesEveryFourthByte)
{
    // Eight bytes make two words of four. Indexes 3 and 7 are dropped, which leaves 6 bytes; the
    // cut goes by position and not by value, as the pattern data of the next test shows.
    put_text("QXFIBImg.bin", hex_of({0x01, 0x02, 0x03, 0x00, 0x04, 0x05, 0x06, 0x00}));
    EXPECT_EQ(Upload_FIB(STICK), SWUP_LOAD_OK);
    EXPECT_EQ(SWUP_boardImageStatusGet(SWUP_IMAGE_FIB), SWUP_STATUS_VALID);
    EXPECT_EQ(SWUP_imageSizeGet(SWUP_IMAGE_FIB), 6U);
    EXPECT_EQ(image_of(SWUP_IMAGE_FIB), (Bytes{1, 2, 3, 4, 5, 6}));
}

// One row of the loader table. A row that expects a failure carries an empty image, because a
// failed load must also leave size 0.
struct LoadCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::function<int()> load;
    std::uint8_t type;
    int result;
    Bytes image;  // when loaded
};

TEST_F(BoardImagesTest, LoadersByFile)
{
    const Bytes words = pattern(32, 2);
    // The expected board image of a FIB or IOB file, built here independently of the loader: of 32
    // bytes, those with index 3, 7, 11 and so on go, and 24 stay.
    Bytes dropped;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (i % 4 != 3)
            dropped.push_back(words[i]);
    const Bytes sib = pattern(100, 5);
    // A good record stands before and after the spoiled one. The row that uses it expects an empty
    // image, so the bytes 1 and 2 read before the error must not survive as a partial image.
    const std::string bad_record = hex_record(0, 0, {1, 2}) + hex_record(0, 2, {3, 4}, 1) + hex_record(0, 4, {5});
    // A record whose text stops early, the next record on the next line or
    // the end of the file after it.
    const std::string cut_line = hex_record(0, 0, {1, 2}) + hex_record(0, 2, {3, 4}).substr(0, 9) + "\r\n" +
                                 hex_record(0, 4, {5, 6});
    const std::string cut_end = hex_of(sib).substr(0, 300);
    // The lambdas bind the stick and, for OQS, the image kind, so that loaders with different
    // parameters fit the one load field.
    const auto fib = [] { return Upload_FIB(STICK); };
    const auto sib_load = [] { return Upload_SIB(STICK); };
    const auto iob = [] { return Upload_IOB(STICK); };
    const auto oqs = [] { return Upload_OQS(STICK, SWUP_IMAGE_OQS); };
    const auto ocd = [] { return Upload_OQS(STICK, SWUP_IMAGE_OQS_OC); };
    // In the rows, 0 means loaded, 3 no file, 10 a file that yields no data, and 11 a file that is
    // malformed or too large. Records of type 04 and 05 carry addresses and add no bytes to the
    // image, so the row with both still gives exactly the 100 bytes of sib. Ten bytes for FIB are
    // two words and a half, which is refused and not rounded down. The OQS rows sit exactly on the
    // limit and one byte past it.
    const std::vector<LoadCase> cases = {
        {"the first FIB name before the second",
         {{"QXFIBImg.bin", hex_of(words)}, {"ZRFIBImg.bin", hex_of(pattern(8, 1))}}, fib, SWUP_IMAGE_FIB, 0, dropped},
        {"the second FIB name alone", {{"ZRFIBImg.bin", hex_of(words)}}, fib, SWUP_IMAGE_FIB, 0, dropped},
        {"the second IOB name alone", {{"ZRIOBImg.bin", hex_of(words)}}, iob, SWUP_IMAGE_IOB, 0, dropped},
        {"an empty second IOB file", {{"ZRIOBImg.bin", ""}}, iob, SWUP_IMAGE_IOB, 10, {}},
        {"no SIB file", {}, sib_load, SWUP_IMAGE_SIB, 3, {}},
        {"an empty SIB file", {{"SIBUImg.bin", ""}}, sib_load, SWUP_IMAGE_SIB, 10, {}},
        {"a SIB file with a start record", {{"SIBUImg.bin", ":020000040000FA\r\n" + hex_of(sib) + ":0400000500001000E7\r\n"}},
         sib_load, SWUP_IMAGE_SIB, 0, sib},
        {"a SIB file without data", {{"SIBUImg.bin", "/ nothing here\r\n:00000001FF\r\n"}}, sib_load, SWUP_IMAGE_SIB,
         10, {}},
        {"a record with a bad checksum", {{"SIBUImg.bin", bad_record}}, sib_load, SWUP_IMAGE_SIB, 11, {}},
        {"a record of seventeen bytes", {{"VIBUImg.bin", hex_record(0, 0, pattern(17))}}, [] { return Upload_VIB(STICK); },
         SWUP_IMAGE_VIB, 11, {}},
        {"a FIB image ending inside a word", {{"QXFIBImg.bin", hex_of(pattern(10))}}, fib, SWUP_IMAGE_FIB, 11, {}},
        {"an OQS program as large as its buffer", {{"KT_OQS.hex", hex_of(pattern(SWUP_OQS_IMAGE_CAPACITY, 3))}}, oqs,
         SWUP_IMAGE_OQS, 0, pattern(SWUP_OQS_IMAGE_CAPACITY, 3)},
        {"an OQS second image one byte too large", {{"KT_OQS.ocd", hex_of(pattern(SWUP_OQS_OC_IMAGE_CAPACITY + 1))}},
         ocd, SWUP_IMAGE_OQS_OC, 11, {}},
        {"no OQS second image", {}, ocd, SWUP_IMAGE_OQS_OC, 3, {}},
        {"a line cut short before the next record", {{"SIBUImg.bin", cut_line}}, sib_load, SWUP_IMAGE_SIB, 11, {}},
        {"a file ending inside a record", {{"VIBUImg.bin", cut_end}}, [] { return Upload_VIB(STICK); },
         SWUP_IMAGE_VIB, 11, {}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The stick is cleared of each name the rows use. Without this, a first name left by an
        // earlier row would hide the second one, and the rows without a file would find one.
        for (const char* n : {"QXFIBImg.bin", "ZRFIBImg.bin", "QXIOBImg.bin", "ZRIOBImg.bin", "SIBUImg.bin",
                              "VIBUImg.bin", "KT_OQS.hex", "KT_OQS.ocd"})
            root.remove(std::string(STICK) + n);
        for (const auto& [name, text] : c.files)
            put_text(name, text);
        EXPECT_EQ(c.load(), c.result);
        // The failing rows also cover the change from valid to bad: the oversized second OQS image
        // meets a status that starts out valid, and the empty IOB file follows a successful IOB
        // load.
        EXPECT_EQ(SWUP_boardImageStatusGet(c.type), c.result == 0 ? SWUP_STATUS_VALID : SWUP_STATUS_BAD);
        EXPECT_EQ(image_of(c.type), c.image);
    }
    EXPECT_EQ(Upload_OQS(STICK, SWUP_IMAGE_MENU), SWUP_LOAD_NOT_FOUND) << "OQS loads kinds 5 and 6 only";
}

TEST_F(BoardImagesTest, TracesNameTheLoaderAndTheOverflowingImage)
{
    // Created ahead of the loads so that their traces reach it.
    TraceCapture trace;
    put_text("QXFIBImg.bin", "");
    EXPECT_EQ(Upload_FIB(STICK), SWUP_LOAD_EMPTY);
    EXPECT_TRUE(trace.contains("Upload_FIB")) << "the empty file";
    EXPECT_TRUE(trace.contains("FIB file size is zero"));
    // Sixteen bytes too many. Both OQS kinds go through the same loader, so the trace has to say
    // which of the two buffers overflowed.
    put_text("KT_OQS.ocd", hex_of(pattern(SWUP_OQS_OC_IMAGE_CAPACITY + 16)));
    EXPECT_EQ(Upload_OQS(STICK, SWUP_IMAGE_OQS_OC), SWUP_LOAD_READ_ERROR);
    EXPECT_TRUE(trace.contains("OQSOC image buffer overflow\n"));
    EXPECT_TRUE(trace.contains("oqsActualWrittenProgramSize = "));
}

TEST_F(BoardImagesTest, TheSameFileLoadedTwiceGivesTheSameImage)
{
    const Bytes image = pattern(5000, 8);
    // The leading type 04 record sets the upper address half to 1, which moves the data to
    // 0x10000. The image must still begin at index 0 of the buffer and be 5000 bytes long.
    put_text("SIBUImg.bin", ":020000040001F9\r\n" + hex_of(image));
    ASSERT_EQ(Upload_SIB(STICK), SWUP_LOAD_OK);
    // A copy is needed, because the second load writes to the same buffer. If that load appended,
    // the size would be 10000 and the comparison would fail.
    const Bytes first = image_of(SWUP_IMAGE_SIB);
    ASSERT_EQ(Upload_SIB(STICK), SWUP_LOAD_OK);
    EXPECT_EQ(image_of(SWUP_IMAGE_SIB), first);
    EXPECT_EQ(first, image);
    // A file that fails afterwards leaves nothing to flash.
    put_text("SIBUImg.bin", hex_of(image).insert(0, hex_record(0, 0, {1}, 3)));
    EXPECT_EQ(Upload_SIB(STICK), SWUP_LOAD_READ_ERROR);
    // The size left by the two good loads must be gone too; otherwise the old length would go on
    // describing an image that failed.
    EXPECT_EQ(SWUP_imageSizeGet(SWUP_IMAGE_SIB), 0U);
}

TEST_F(BoardImagesTest, ReadOutsGiveZerosBeyondTheImage)
{
    ASSERT_TRUE(SWUP_boardImageLoad(SWUP_IMAGE_VIB, Bytes{1, 2, 3}));
    // The 0xEE fill shows that the zeros expected below were written by the read-out and were not
    // there before.
    Bytes out(6, 0xEE);
    // Six bytes from offset 1 of a three-byte image: indexes 1 and 2 give 2 and 3, and the
    // remaining four are zeros.
    SWUP_vibImageRead(out.data(), 1, 6);
    EXPECT_EQ(out, (Bytes{2, 3, 0, 0, 0, 0}));
    // The offset lies past the end of the whole buffer, not just past the image, and still has to
    // give zeros.
    SWUP_sibImageRead(out.data(), SWUP_SIB_IMAGE_CAPACITY + 10, 6);
    EXPECT_EQ(out, Bytes(6, 0));
    EXPECT_FALSE(SWUP_boardImageLoad(SWUP_IMAGE_VIB, Bytes(SWUP_VIB_IMAGE_CAPACITY + 1, 1)));
    // One byte would fit the menu's buffer, so it is the kind that is refused here and not the
    // size.
    EXPECT_FALSE(SWUP_boardImageLoad(SWUP_IMAGE_MENU, Bytes{1}));
}

// The slave of a firmware transfer writes the image into the buffer itself;
// its heating-control and valve boards are flashed from the read-outs.
TEST_F(BoardImagesTest, AnImageReceivedInPlaceIsReadOutLikeALoadedOne)
{
    const Bytes sent{9, 8, 7, 6, 5};
    std::copy(sent.begin(), sent.end(), SWUP_imageBuffer(SWUP_IMAGE_SIB).begin());
    Bytes out(6, 0xEE);
    SWUP_sibImageRead(out.data(), 0, 6);
    EXPECT_EQ(out, Bytes(6, 0)) << "nothing is loaded before the image is whole";

    // This call turns bytes already in the buffer into an image: it records the length and makes
    // the status valid. It has to come after the last byte is written, since the read-outs go by
    // it.
    ASSERT_TRUE(SWUP_boardImageReceived(SWUP_IMAGE_SIB, 5));
    SWUP_sibImageRead(out.data(), 0, 6);
    EXPECT_EQ(out, (Bytes{9, 8, 7, 6, 5, 0}));
    EXPECT_EQ(SWUP_boardImageStatusGet(SWUP_IMAGE_SIB), SWUP_STATUS_VALID);
    EXPECT_EQ(SWUP_imageSizeGet(SWUP_IMAGE_SIB), 5U);

    EXPECT_FALSE(SWUP_boardImageReceived(SWUP_IMAGE_VIB, SWUP_VIB_IMAGE_CAPACITY + 1));
    // A UI kind is not a board image, so it is refused although five bytes would fit.
    EXPECT_FALSE(SWUP_boardImageReceived(SWUP_IMAGE_UI0, 5));
    EXPECT_EQ(SWUP_boardImageStatusGet(SWUP_IMAGE_VIB), SWUP_STATUS_BAD);
}

TEST_F(BoardImagesTest, BuffersOfEveryKind)
{
    // The index is the image kind. The last kind has no buffer and must give an empty span.
    const std::array<std::size_t, 14> sizes = {8 << 20, 512 << 10, 348160,  1 << 20, 512 << 10, 40960,   10240,
                                               8 << 10, 7 << 20,   8 << 20, 3 << 20, 1 << 20,   7 << 20, 0};
    for (std::uint8_t t = 0; t < sizes.size(); ++t)
        EXPECT_EQ(SWUP_imageBuffer(t).size(), sizes[t]) << int(t);
}

// A mask bit has the number of its image kind, and UI types 0, 1 and 2 are kinds 0, 9 and 10. The
// starting mask 0x0660 is therefore bits 5, 6, 9 and 10.
TEST_F(BoardImagesTest, SizesAndThePresenceMask)
{
    // A fresh process: the two OQS images and UI types 1 and 2 read valid.
    EXPECT_EQ(SWUP_imagePresenceMaskGet(), 0x0660);

    put_text("SIBUImg.bin", hex_of(pattern(100)));
    put_text("VIBUImg.bin", hex_of(pattern(200)));
    put_text("QXFIBImg.bin", hex_of(pattern(8)));
    put_text("QXIOBImg.bin", hex_of(pattern(12)));
    put_text("KT_OQS.hex", hex_of(pattern(50)));
    put_text("KT_OQS.ocd", hex_of(pattern(60)));
    // The UI image is kept with the 18 bytes that ui_file puts around its payload, hence 518 for
    // kind 9 below.
    put("QXUICImg.bin", ui_file(1, pattern(500)));
    ASSERT_EQ(Upload_SIB(STICK), 0);
    ASSERT_EQ(Upload_VIB(STICK), 0);
    ASSERT_EQ(Upload_FIB(STICK), 0);
    ASSERT_EQ(Upload_IOB(STICK), 0);
    ASSERT_EQ(Upload_OQS(STICK, 5), 0);
    ASSERT_EQ(Upload_OQS(STICK, 6), 0);
    ASSERT_EQ(UI_CopyUSBToSDRAM(STICK, 1), SWUP_COPY_OK);
    put("menu.cbr", pattern(700));
    ASSERT_EQ(read_cbr_image("/media/usbstorage/stick/menu.cbr"), CBR_READ_OK);

    struct SizeCase {
        std::uint8_t type;
        std::uint32_t size;
    };
    // FIB and IOB show their sizes after the dropped bytes: 8 becomes 6 and 12 becomes 9. Kind 255
    // does not exist and reads as 0.
    for (const SizeCase& c : std::vector<SizeCase>{{0, 0},
                                                   {1, 100},
                                                   {2, 200},
                                                   {3, 6},
                                                   {4, 700},
                                                   {5, 50},
                                                   {6, 60},
                                                   {7, 0},
                                                   {8, 0},
                                                   {9, 518},
                                                   {10, 0},
                                                   {11, 9},
                                                   {12, 0},
                                                   {13, 0},
                                                   {255, 0}})
        EXPECT_EQ(SWUP_imageSizeGet(c.type), c.size) << int(c.type);

    // In ui, 0 stands for valid, 1 for bad and 2 for a check that is still running.
    struct MaskCase {
        const char* name;
        std::uint32_t hose;
        bool iob_valid;
        std::array<std::uint8_t, 3> ui;
        std::uint16_t mask;
    };
    // 0x026E is bits 1, 2, 3, 5, 6 and 9; the hose adds bit 11 for the IO board, giving 0x0A6E.
    // Bit 4 stays clear although a menu of 700 bytes is loaded. The mask goes by status and not by
    // size: with all UI types valid, bits 0 and 10 are set while those two kinds have size 0.
    const std::vector<MaskCase> cases = {
        {"hose off: never the IO board, never the menu", 0, true, {1, 0, 1}, 0x026E},
        {"hose on: the IO board too", 1, true, {1, 0, 1}, 0x0A6E},
        {"hose on, the IO board bad", 1, false, {1, 0, 1}, 0x026E},
        {"every UI type valid", 0, true, {0, 0, 0}, 0x066F},
        {"a UI check still running counts as not valid", 0, true, {2, 2, 2}, 0x006E},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        NVM_paramSetValue(WASH_DOWN_HOSE_ON_OFF, c.hose);
        // The IO board is loaded anew for each row that wants it valid, because an earlier row may
        // have left it bad. A load from a folder that does not exist is the way to make it bad.
        if (c.iob_valid)
            ASSERT_EQ(Upload_IOB(STICK), 0);
        else
            EXPECT_EQ(Upload_IOB("/media/usbstorage/none/"), SWUP_LOAD_NOT_FOUND);
        for (std::uint8_t u = 0; u < 3; ++u)
            SWUP_uiImageStatusSet(u, c.ui[u]);
        EXPECT_EQ(SWUP_imagePresenceMaskGet(), c.mask);
    }
}

}  // namespace
