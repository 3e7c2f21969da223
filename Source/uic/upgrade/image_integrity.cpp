/*
 * Computes CRC-16 values from tables built at compile time, judges image files by them, and turns
 * Intel HEX text into binary records. A file check ends in set_ui_status, which stores the result
 * in an atomic byte for its UI type and hands it back to the caller. The HEX parser keeps its
 * place in g_hex between calls, so a file may arrive in pieces cut anywhere. For one file the
 * order is SWUP_hexParseReset, SWUP_hexParse for each piece, SWUP_hexParseEnd, then
 * SWUP_hexDroppedGet; a count other than zero means that records are missing from the output.
 */
#include "upgrade/image_integrity.h"

#include "platform/byte_order.h"
#include "platform/trace.h"
#include "upgrade/upgrade_files.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr std::uint16_t CRC16_POLY_REFLECTED = 0xA001;

// The CRC register after one byte of value i shifted through a zero
// register: the 16-bit table, one step per byte instead of eight.
constexpr std::array<std::uint16_t, 256> byte_steps()
{
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        // For i = 1 the register runs 0x0001, 0xA001, 0xF001, 0xD801, 0xCC01, 0xC601, 0xC301,
        // 0xC181, 0xC0C1, so t[1] is 0xC0C1. The polynomial is applied when the bit about to be
        // shifted out is 1.
        auto crc = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ CRC16_POLY_REFLECTED)
                                  : static_cast<std::uint16_t>(crc >> 1);
        t[i] = crc;
    }
    return t;
}

constexpr auto kSteps = byte_steps();

// The same table split into its high and low bytes: the pair-of-byte-tables
// form, which keeps the register as two bytes.
constexpr std::array<std::uint8_t, 256> half(bool high)
{
    std::array<std::uint8_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i)
        t[i] = static_cast<std::uint8_t>(high ? kSteps[i] >> 8 : kSteps[i]);
    return t;
}

// Entry 1 of kSteps, 0xC0C1, is split into 0xC0 here and 0xC1 in kCrcLo.
constexpr auto kCrcHi = half(true);
constexpr auto kCrcLo = half(false);

// Before the first check UI type 0 reads "checking", the others "valid".
std::array<std::atomic<std::uint8_t>, UI_TYPE_COUNT> g_ui_status{SWUP_STATUS_CHECKING, SWUP_STATUS_VALID,
                                                                 SWUP_STATUS_VALID};

// Returns the status even when ui_type is out of range and nothing is stored, so a check can end
// with "return set_ui_status(...)" and still report its result.
std::uint8_t set_ui_status(std::uint8_t ui_type, std::uint8_t status)
{
    if (ui_type < UI_TYPE_COUNT)
        g_ui_status[ui_type].store(status);
    return status;
}

// ---------------------------------------------------------------------------
// Intel HEX

enum HexRecordType : std::uint8_t {
    HEX_DATA = 0x00,
    HEX_END = 0x01,
    HEX_SEGMENT_BASE = 0x02,
    HEX_SEGMENT_START = 0x03,
    HEX_LINEAR_BASE = 0x04,
    HEX_LINEAR_START = 0x05,
};
constexpr std::uint8_t HEX_BASE_LENGTH = 2;
constexpr int SEGMENT_SHIFT = 4;
constexpr int LINEAR_SHIFT = 16;
// Bytes of a record before its data: length, address (2), type.
constexpr std::uint32_t HEX_FIELDS = 4;

struct HexParser {
    bool comment = false;
    bool in_record = false;
    // Kept across calls. An odd count means that `high` holds a first digit still waiting for its
    // partner.
    std::uint32_t digits = 0;  // hex digits of the record so far
    std::uint8_t high = 0;     // the first digit of a byte
    // The length the record claims, up to 255; it may exceed what `data` can hold until hex_finish
    // rejects it.
    std::uint8_t length = 0;
    std::uint16_t address = 0;
    std::uint8_t type = 0;
    std::array<std::uint8_t, HEX_MAX_DATA> data{};
    // Sum modulo 256 of the length, address, type and data bytes, without the checksum byte.
    std::uint8_t sum = 0;
    // Added to the address of the data records that follow, until another base record replaces it
    // or the parser is reset.
    std::uint32_t base = 0;
    std::uint32_t dropped = 0;
};

HexParser g_hex;

// The value of each hex digit; NOT_HEX for every other character.
constexpr std::uint8_t NOT_HEX = 0xFF;
constexpr std::array<std::uint8_t, 256> hex_digits()
{
    std::array<std::uint8_t, 256> t{};
    // The fill has to come first: zero is the value of the digit '0' and cannot mark the other
    // characters.
    t.fill(NOT_HEX);
    for (int i = 0; i < 10; ++i)
        t['0' + i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 6; ++i) {
        t['A' + i] = static_cast<std::uint8_t>(10 + i);
        t['a' + i] = static_cast<std::uint8_t>(10 + i);
    }
    return t;
}
constexpr auto kHexDigits = hex_digits();

// A complete record whose checksum byte is `checksum`; emits into out at
// `used`.
std::uint16_t hex_finish(HexParser& p, std::uint8_t checksum, std::span<std::uint8_t> out, std::uint32_t& used)
{
    // The checksum byte brings the sum of the whole record to 0 modulo 256. In ":0300300002337A1E"
    // the bytes before it add up to 0xE2, and 0xE2 + 0x1E = 0x100, which leaves 0.
    if (p.length > HEX_MAX_DATA || static_cast<std::uint8_t>(p.sum + checksum) != 0) {
        ++p.dropped;
        return 0;
    }
    switch (p.type) {
    case HEX_DATA: {
        if (p.length == 0)
            return 0;
        // `used` grows only after this test has passed, so the subtraction cannot wrap. A record
        // goes in whole or not at all: 16 data bytes need 24 bytes of room.
        if (out.size() - used < HEX_RECORD_HEAD + p.length) {
            ++p.dropped;
            return 0;
        }
        put_le32(out.data() + used, p.address + p.base);
        put_le32(out.data() + used + 4, p.length);
        std::copy_n(p.data.begin(), p.length, out.begin() + used + HEX_RECORD_HEAD);
        used += HEX_RECORD_HEAD + p.length;
        return p.length;
    }
    case HEX_SEGMENT_BASE:
    case HEX_LINEAR_BASE:
        if (p.length != HEX_BASE_LENGTH) {
            ++p.dropped;
            return 0;
        }
        // The new base replaces the old one and does not add to it. Data bytes 08 00 give
        // 0x08000000 in a linear record; 10 00 give 0x00010000 in a segment record.
        p.base = static_cast<std::uint32_t>(get_be16(p.data.data()))
                 << (p.type == HEX_LINEAR_BASE ? LINEAR_SHIFT : SEGMENT_SHIFT);
        return 0;
    case HEX_END:
    case HEX_SEGMENT_START:
    case HEX_LINEAR_START:
        return 0;
    default:
        // A record kind this parser does not know may carry image bytes.
        ++p.dropped;
        return 0;
    }
}

}  // namespace

std::uint16_t crc16_update(std::uint16_t crc, const std::uint8_t* data, std::uint32_t length)
{
    // The low register byte combined with the data byte selects the table entry. From 0xFFFF the
    // byte 0x01 gives index 0xFE, whose entry is 0x8081, and 0x00FF ^ 0x8081 = 0x807E.
    for (std::uint32_t i = 0; i < length; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kSteps[(crc ^ data[i]) & 0xFFu]);
    return crc;
}

std::uint16_t crc16_compute(const std::uint8_t* data, std::uint32_t length)
{
    std::uint8_t hi = CRC16_INIT >> 8;
    std::uint8_t lo = CRC16_INIT & 0xFF;
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint8_t index = lo ^ data[i];
        // `lo` must be replaced before `hi`, since it needs the old high byte. For the single byte
        // 0x01 the index is 0xFE, lo becomes 0xFF ^ 0x81 = 0x7E and hi becomes 0x80: 0x807E, as
        // crc16_update gives from the same start.
        lo = static_cast<std::uint8_t>(hi ^ kCrcLo[index]);
        hi = kCrcHi[index];
    }
    return static_cast<std::uint16_t>((hi << 8) | lo);
}

std::uint8_t check_program_ui_image(const char* folder, std::uint8_t ui_type)
{
    if (ui_type >= UI_TYPE_COUNT || folder == nullptr)
        return SWUP_STATUS_BAD;
    // Other threads read "checking" from here on; each return below replaces it with a final
    // status.
    set_ui_status(ui_type, SWUP_STATUS_CHECKING);
    SwupPath path{};
    swup_join(path, folder, UI_IMAGE_FILE_NAMES[ui_type][0]);
    const UniqueFd fd(swup_open_read(path.data()));
    if (fd.get() < 0) {
        SwupPath second{};
        swup_join(second, folder, UI_IMAGE_FILE_NAMES[ui_type][1]);
        const UniqueFd other(swup_open_read(second.data()));
        return set_ui_status(ui_type, other.get() >= 0 ? SWUP_STATUS_VALID : SWUP_STATUS_BAD);
    }
    const std::int64_t size = swup_file_size(fd.get());
    if (size == 0) {
        UIC_TRACE("UI file size is zero");
        return set_ui_status(ui_type, SWUP_STATUS_BAD);
    }
    std::array<std::uint8_t, UI_IMAGE_HEADER_SIZE> header{};
    std::uint16_t crc = 0;
    // swup_file_crc takes no offset, so the header is read first to leave the descriptor at the
    // payload. A negative size, a short header and a failed CRC read all end as bad.
    if (size < 0 || swup_read_full(fd.get(), header.data(), header.size()) != static_cast<long>(header.size()) ||
        !swup_file_crc(fd.get(), crc))
        return set_ui_status(ui_type, SWUP_STATUS_BAD);
    // The cast undoes the wrap of the stored sum. For type 0 a payload CRC of 0xE000 is stored as
    // 0x1A5C, and 0x1A5C - 0x3A5C comes back to 0xE000. Checked as type 1, the same word would
    // give 0xAF3B and fail.
    const auto expected = static_cast<std::uint16_t>(get_le16(&header[UI_IMAGE_CRC_AT]) - UI_IMAGE_CRC_OFFSETS[ui_type]);
    return set_ui_status(ui_type, crc == expected ? SWUP_STATUS_VALID : SWUP_STATUS_BAD);
}

std::uint8_t check_program_image_uicb(const char* path, std::uint16_t expected, std::uint8_t status_index)
{
    const UniqueFd fd(swup_open_read(path));
    std::uint16_t crc = 0;
    if (fd.get() < 0) {
        debug_printf(" check_program_image_uicb NO_FILE_FOUND");
        return set_ui_status(status_index, SWUP_STATUS_BAD);
    }
    const bool read = swup_file_crc(fd.get(), crc);
    // `read` is tested as well, because after a failed read the initial crc of 0 could equal an
    // expected 0.
    return set_ui_status(status_index, read && crc == expected ? SWUP_STATUS_VALID : SWUP_STATUS_BAD);
}

std::uint8_t SWUP_uiImageStatusGet(std::uint8_t ui_type)
{
    return ui_type < UI_TYPE_COUNT ? g_ui_status[ui_type].load() : SWUP_STATUS_BAD;
}

void SWUP_uiImageStatusSet(std::uint8_t ui_type, std::uint8_t status) { set_ui_status(ui_type, status); }

std::uint16_t SWUP_uiImageCrcOffsetGet(std::uint8_t ui_type)
{
    return ui_type < UI_TYPE_COUNT ? UI_IMAGE_CRC_OFFSETS[ui_type] : 0;
}

std::uint16_t SWUP_hexParse(const char* text, std::uint32_t length, std::span<std::uint8_t> out)
{
    HexParser& p = g_hex;
    // Starts at 0 on each call, so a call writes from the front of `out` and the caller must have
    // used the previous records by then. The return value leaves out the record heads: one record
    // of 3 data bytes returns 3 but fills 11 bytes.
    std::uint32_t used = 0;
    std::uint32_t emitted = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        const char c = text[i];
        // Tested before anything else, so a ':' within a comment starts no record. A record under
        // way is not ended by a comment; its digits go on after the line break.
        if (p.comment) {
            p.comment = c != '\r' && c != '\n';
            continue;
        }
        if (c == '/') {
            p.comment = true;
            continue;
        }
        if (c == ':') {
            // A record begun and not finished was cut short: its bytes are
            // missing from the image.
            if (p.in_record && p.digits > 0)
                ++p.dropped;
            p.in_record = true;
            p.digits = 0;
            p.sum = 0;
            continue;
        }
        const std::uint8_t v = kHexDigits[static_cast<unsigned char>(c)];
        // Line breaks and blanks are skipped even inside a record: its end is found by counting
        // bytes, not by the end of the line.
        if (v == NOT_HEX || !p.in_record)
            continue;
        if ((p.digits++ & 1u) == 0) {
            p.high = static_cast<std::uint8_t>(v);
            continue;
        }
        const auto byte = static_cast<std::uint8_t>((p.high << 4) | v);
        // After the second digit `digits` is 2 and the index 0. With a length of 3 the data bytes
        // have indexes 4 to 6 and the checksum index 7.
        const std::uint32_t index = p.digits / 2 - 1;
        if (index < HEX_FIELDS + p.length)
            p.sum = static_cast<std::uint8_t>(p.sum + byte);
        if (index == 0) {
            p.length = byte;
        } else if (index == 1) {
            p.address = static_cast<std::uint16_t>(byte << 8);
        } else if (index == 2) {
            p.address = static_cast<std::uint16_t>(p.address | byte);
        } else if (index == 3) {
            p.type = byte;
        } else if (index < HEX_FIELDS + p.length) {
            // Bytes past the array are counted but not stored, so the checksum of an overlong
            // record is still found in its place and hex_finish can drop it.
            if (index - HEX_FIELDS < HEX_MAX_DATA)
                p.data[index - HEX_FIELDS] = byte;
        } else {
            p.in_record = false;
            emitted += hex_finish(p, byte, out, used);
        }
    }
    return static_cast<std::uint16_t>(emitted);
}

void SWUP_hexParseEnd()
{
    // Base and drop count stay as they are, so the count can still be read after the end of the
    // file.
    if (g_hex.in_record && g_hex.digits > 0)
        ++g_hex.dropped;
    g_hex.in_record = false;
}

std::uint32_t SWUP_hexDroppedGet() { return g_hex.dropped; }

void SWUP_hexParseReset() { g_hex = HexParser{}; }

void swup_integrity_reset()
{
    SWUP_hexParseReset();
    // These three values must match the initializer of g_ui_status.
    g_ui_status[0].store(SWUP_STATUS_CHECKING);
    g_ui_status[1].store(SWUP_STATUS_VALID);
    g_ui_status[2].store(SWUP_STATUS_VALID);
}
