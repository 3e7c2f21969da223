// CRC-16/MODBUS, the UI image file checks and the streaming Intel HEX parser.

#include "upgrade_fixture.h"

#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(Crc16, KnownVectorsAndSplitBuffersGiveOnePassResult)
{
    const std::string digits = "123456789";
    const auto* d = reinterpret_cast<const std::uint8_t*>(digits.data());
    EXPECT_EQ(crc16_compute(d, 9), 0x4B37);
    EXPECT_EQ(crc16_update(CRC16_INIT, d, 9), 0x4B37);
    EXPECT_EQ(crc16_compute(nullptr, 0), 0xFFFF);
    EXPECT_EQ(crc16_update(0x1234, nullptr, 0), 0x1234);
    const Bytes zero = {0x00};
    EXPECT_EQ(crc16_compute(zero.data(), 1), 0x40BF);

    // Both table forms agree over every length up to a few blocks, and a
    // CRC continued over any split equals the one-pass CRC.
    const Bytes data = pattern(1500, 3);
    for (std::uint32_t n : {1u, 2u, 255u, 256u, 511u, 512u, 513u, 1500u}) {
        const std::uint16_t whole = crc16_compute(data.data(), n);
        EXPECT_EQ(crc16_update(CRC16_INIT, data.data(), n), whole) << n;
        for (std::uint32_t cut : {0u, 1u, n / 3, n / 2, n - 1, n}) {
            const std::uint16_t first = crc16_update(CRC16_INIT, data.data(), cut);
            EXPECT_EQ(crc16_update(first, data.data() + cut, n - cut), whole) << n << " cut at " << cut;
        }
    }
    // The largest length the product library hands it.
    const Bytes big(65536, 0x5A);
    EXPECT_EQ(crc16_compute(big.data(), 65536), crc16_update(CRC16_INIT, big.data(), 65536));
}

class UiImageCheckTest : public UpgradeTest {};

TEST_F(UiImageCheckTest, StatusesBeforeTheFirstCheck)
{
    EXPECT_EQ(SWUP_uiImageStatusGet(0), SWUP_STATUS_CHECKING);
    EXPECT_EQ(SWUP_uiImageStatusGet(1), SWUP_STATUS_VALID);
    EXPECT_EQ(SWUP_uiImageStatusGet(2), SWUP_STATUS_VALID);
    EXPECT_EQ(SWUP_uiImageStatusGet(3), SWUP_STATUS_BAD);
    EXPECT_EQ(SWUP_uiImageCrcOffsetGet(0), UI_IMAGE_CRC_OFFSETS[0]);
    EXPECT_EQ(SWUP_uiImageCrcOffsetGet(3), 0);
    // Every UI type fails the check of every other.
    EXPECT_NE(UI_IMAGE_CRC_OFFSETS[0], UI_IMAGE_CRC_OFFSETS[1]);
    EXPECT_NE(UI_IMAGE_CRC_OFFSETS[1], UI_IMAGE_CRC_OFFSETS[2]);
    EXPECT_NE(UI_IMAGE_CRC_OFFSETS[0], UI_IMAGE_CRC_OFFSETS[2]);
}

TEST_F(UiImageCheckTest, FirstAndSecondNamesByContent)
{
    const Bytes payload = pattern(3000);
    const Bytes type1 = ui_file(1, payload);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Bytes>> files;
        std::uint8_t ui_type;
        std::uint8_t status;
    };
    const std::vector<Case> cases = {
        {"a type-1 image as type 1", {{"QXUICImg.bin", type1}}, 1, 0},
        {"the same image offered as type 2", {{"QXUIXImg.bin", type1}}, 2, 1},
        {"a type-2 image", {{"QXUIXImg.bin", ui_file(2, payload)}}, 2, 0},
        {"an image of the header alone", {{"QXUIBImg.bin", ui_file(0, {})}}, 0, 0},
        {"a payload byte changed", {{"QXUIBImg.bin", [&] { Bytes b = ui_file(0, payload); b[100] ^= 1; return b; }()}}, 0, 1},
        {"shorter than its header", {{"QXUIBImg.bin", Bytes(10, 0)}}, 0, 1},
        {"an empty first file beside a second", {{"QXUIBImg.bin", {}}, {"ZRUIBImg.bin", ui_file(0, payload)}}, 0, 1},
        {"only the second name, checked when written", {{"ZRUICImg.bin", Bytes(40, 0x11)}}, 1, 0},
        {"an empty second name", {{"ZRUIXImg.bin", {}}}, 2, 0},
        {"neither name", {}, 1, 1},
        {"a UI type that does not exist", {{"QXUIBImg.bin", ui_file(0, payload)}}, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* n : {"QXUIBImg.bin", "ZRUIBImg.bin", "QXUICImg.bin", "ZRUICImg.bin", "QXUIXImg.bin",
                              "ZRUIXImg.bin"})
            root.remove(std::string(STICK) + n);
        for (const auto& [name, bytes] : c.files)
            put(name, bytes);
        SWUP_uiImageStatusSet(c.ui_type, SWUP_STATUS_CHECKING);
        EXPECT_EQ(check_program_ui_image(STICK, c.ui_type), c.status);
        EXPECT_EQ(SWUP_uiImageStatusGet(c.ui_type), c.status);
    }
}

TEST_F(UiImageCheckTest, AnEmptyFirstFileIsTracedAndAWholeFileIsCheckedAgainstItsCrc)
{
    TraceCapture trace;
    put("QXUIBImg.bin", {});
    EXPECT_EQ(check_program_ui_image(STICK, 0), SWUP_STATUS_BAD);
    EXPECT_TRUE(trace.contains("check_program_ui_image")) << "the empty file names its function";
    EXPECT_TRUE(trace.contains("UI file size is zero"));

    const Bytes file = pattern(1300);
    put("whole.bin", file);
    const std::string path = std::string(STICK) + "whole.bin";
    const std::uint16_t crc = crc16_compute(file.data(), static_cast<std::uint32_t>(file.size()));
    EXPECT_EQ(check_program_image_uicb(path.c_str(), crc, 1), SWUP_STATUS_VALID);
    EXPECT_EQ(SWUP_uiImageStatusGet(1), SWUP_STATUS_VALID);
    EXPECT_EQ(check_program_image_uicb(path.c_str(), static_cast<std::uint16_t>(crc + 1), 1), SWUP_STATUS_BAD);
    EXPECT_EQ(SWUP_uiImageStatusGet(1), SWUP_STATUS_BAD);
    trace.clear();
    EXPECT_EQ(check_program_image_uicb("/media/usbstorage/stick/none.bin", crc, 2), SWUP_STATUS_BAD);
    EXPECT_EQ(SWUP_uiImageStatusGet(2), SWUP_STATUS_BAD);
    EXPECT_TRUE(trace.contains(" check_program_image_uicb NO_FILE_FOUND"));
    // A FIFO or a folder named like the image is no image, and holds up nothing.
    ASSERT_EQ(::mkfifo(root.host(std::string(STICK) + "fifo.bin").c_str(), 0666), 0);
    root.mkdir(std::string(STICK) + "folder.bin");
    for (const char* name : {"fifo.bin", "folder.bin"}) {
        EXPECT_EQ(check_program_image_uicb((std::string(STICK) + name).c_str(), crc, 2), SWUP_STATUS_BAD) << name;
    }
}

// ---------------------------------------------------------------------------
// Intel HEX

struct Record {
    std::uint32_t address;
    Bytes data;
    bool operator==(const Record&) const = default;
};

std::vector<Record> records_of(const std::uint8_t* out, std::uint32_t emitted)
{
    std::vector<Record> r;
    std::uint32_t at = 0;
    for (std::uint32_t walked = 0; walked < emitted;) {
        const std::uint32_t length = get_le32(out + at + 4);
        r.push_back({get_le32(out + at), Bytes(out + at + 8, out + at + 8 + length)});
        walked += length;
        at += 8 + length;
    }
    return r;
}

struct Parsed {
    std::vector<Record> records;
    std::uint32_t bytes = 0;
};

// Feeds the text in pieces cut at the given positions, each call with an
// output area of its own.
Parsed parse(const std::string& text, std::vector<std::size_t> cuts = {})
{
    cuts.push_back(text.size());
    Parsed p;
    std::size_t from = 0;
    for (std::size_t to : cuts) {
        std::array<std::uint8_t, 256> out{};
        const std::uint16_t n = SWUP_hexParse(text.data() + from, static_cast<std::uint32_t>(to - from), out);
        const std::vector<Record> r = records_of(out.data(), n);
        p.records.insert(p.records.end(), r.begin(), r.end());
        p.bytes += n;
        from = to;
    }
    return p;
}

struct HexCase {
    const char* name;
    std::string text;
    std::vector<Record> records;
    std::uint32_t dropped;
};

std::vector<HexCase> hex_cases()
{
    const Bytes sixteen = pattern(16, 4);
    return {
        {"one data record", ":0300300002337A1E\r\n", {{0x30, {0x02, 0x33, 0x7A}}}, 0},
        {"lower-case digits and no line ends", ":0300300002337a1e:0100400055" "6A",
         {{0x30, {0x02, 0x33, 0x7A}}, {0x40, {0x55}}}, 0},
        {"an extended linear base", ":020000040001F9\r\n" + hex_record(0, 0x0010, {0xAA, 0xBB}),
         {{0x00010010, {0xAA, 0xBB}}}, 0},
        {"a segment base", hex_record(2, 0, {0x12, 0x00}) + hex_record(0, 0x0004, {0x01}), {{0x12004, {0x01}}}, 0},
        {"start records, the end record and an empty data record emit nothing",
         hex_record(3, 0, {0, 0, 1, 2}) + hex_record(5, 0, {0, 0, 0x10, 0}) + hex_record(0, 0x20, {}) +
             hex_record(0, 0x20, {7}) + ":00000001FF\r\n",
         {{0x20, {7}}}, 0},
        {"a record after a comment mark on its line emits nothing",
         "/ firmware 1.2 " + hex_record(0, 0, {1}) + hex_record(0, 0x10, {2}), {{0x10, {2}}}, 0},
        {"a comment ends at a carriage return", "/ note\r" + hex_record(0, 0x10, {2}), {{0x10, {2}}}, 0},
        {"a bad checksum drops only its record",
         hex_record(0, 0, {1, 2}, 1) + hex_record(0, 0x10, {3}), {{0x10, {3}}}, 1},
        {"seventeen data bytes are dropped, sixteen are not",
         hex_record(0, 0, pattern(17, 9)) + hex_record(0, 0x40, sixteen), {{0x40, sixteen}}, 1},
        {"a base record of the wrong length is dropped",
         hex_record(4, 0, {0, 1, 2}) + hex_record(0, 0x10, {3}), {{0x10, {3}}}, 1},
        {"an unknown record kind is dropped", hex_record(6, 0, {1, 2}) + hex_record(0x10, 0, {1}), {}, 2},
        {"characters outside records and other letters are ignored",
         "xyz 12 :03 0030 00 02337A1E Q\r\n", {{0x30, {0x02, 0x33, 0x7A}}}, 0},
        {"a record cut by a new start mark is dropped", ":0300300002" + hex_record(0, 0x10, {3}), {{0x10, {3}}}, 1},
        {"a start mark without digits drops nothing", ":\r\n" + hex_record(0, 0x10, {3}), {{0x10, {3}}}, 0},
    };
}

TEST(HexParse, RecordsByCase)
{
    for (const HexCase& c : hex_cases()) {
        SCOPED_TRACE(c.name);
        SWUP_hexParseReset();
        const Parsed p = parse(c.text);
        EXPECT_EQ(p.records, c.records);
        std::uint32_t bytes = 0;
        for (const Record& r : c.records)
            bytes += static_cast<std::uint32_t>(r.data.size());
        EXPECT_EQ(p.bytes, bytes);
        EXPECT_EQ(SWUP_hexDroppedGet(), c.dropped);
    }
}

TEST(HexParse, ChunksCutAtEveryPositionGiveTheRecordsOfOneCall)
{
    for (const HexCase& c : hex_cases()) {
        SCOPED_TRACE(c.name);
        for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
            SWUP_hexParseReset();
            const Parsed p = parse(c.text, {cut});
            EXPECT_EQ(p.records, c.records) << "cut at " << cut;
            EXPECT_EQ(SWUP_hexDroppedGet(), c.dropped) << "cut at " << cut;
        }
        // One character at a time.
        std::vector<std::size_t> every;
        for (std::size_t i = 1; i < c.text.size(); ++i)
            every.push_back(i);
        SWUP_hexParseReset();
        EXPECT_EQ(parse(c.text, every).records, c.records);
    }
}

TEST(HexParse, AFullOutputAreaDropsTheRecordAndTheBaseStaysForTheNextCall)
{
    SWUP_hexParseReset();
    const std::string text = ":020000040002F8\r\n" + hex_record(0, 0, pattern(16)) + hex_record(0, 0x10, {9});
    std::array<std::uint8_t, 20> small{};
    // 16 data bytes need 24 bytes of area; the 1-byte record fits.
    const std::uint16_t n = SWUP_hexParse(text.data(), static_cast<std::uint32_t>(text.size()), small);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(records_of(small.data(), n), (std::vector<Record>{{0x00020010, {9}}}));
    EXPECT_EQ(SWUP_hexDroppedGet(), 1U);
    const std::string next = hex_record(0, 0x20, {5});
    EXPECT_EQ(parse(next).records, (std::vector<Record>{{0x00020020, {5}}}));
}

}  // namespace
