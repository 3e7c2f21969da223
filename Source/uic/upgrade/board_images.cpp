/*
 * Turns HEX files into board images in static buffers and answers, by image kind, how large an
 * image is, whether it is valid and where its bytes lie. A load feeds the file to the HEX parser
 * chunk by chunk, appends the data of each record to the buffer and marks the image valid only
 * after the whole file has proved sound. The board images are rows of g_board; kImageKinds sets
 * them beside the images that other modules hold, so the queries by kind work from one table.
 * Loads and read-outs share one lock, while status and size are atomics that can be read without
 * it.
 */
#include "upgrade/board_images.h"

#include "platform/byte_order.h"
#include "platform/trace.h"
#include "ui/app_flags.h"
#include "upgrade/firmware_package.h"
#include "upgrade/gateway_archives.h"
#include "upgrade/image_integrity.h"
#include "upgrade/menu_package.h"
#include "upgrade/program_image.h"
#include "upgrade/upgrade_files.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace {

// HEX text is read and parsed in chunks of this many characters; the records
// one chunk yields always fit the record area of the same size.
constexpr std::uint32_t HEX_CHUNK = 256;
constexpr std::uint32_t HEX_RECORD_AREA = 256;
// FIB and IOB images come as 32-bit words of which the last byte is padding.
constexpr std::uint32_t WORD_BYTES = 4;

// Static and zero until a load writes them: untouched pages cost no memory.
std::array<std::uint8_t, SWUP_FIB_IMAGE_CAPACITY> g_fib_buffer{};
std::array<std::uint8_t, SWUP_IOB_IMAGE_CAPACITY> g_iob_buffer{};
std::array<std::uint8_t, SWUP_SIB_IMAGE_CAPACITY> g_sib_buffer{};
std::array<std::uint8_t, SWUP_VIB_IMAGE_CAPACITY> g_vib_buffer{};
std::array<std::uint8_t, SWUP_OQS_IMAGE_CAPACITY> g_oqs_buffer{};
std::array<std::uint8_t, SWUP_OQS_OC_IMAGE_CAPACITY> g_oqs_oc_buffer{};

// One board image: how its file is found and read, and what is loaded now. The row holds only a
// view of its static buffer.
struct BoardImage {
    ImageType type;
    const char* loader;  // for the traces
    const char* kind;
    std::array<const char*, 2> names;  // the second may be null
    std::span<std::uint8_t> buffer;
    bool drop_padding;  // every fourth byte dropped
    // What swup_board_images_reset puts back into status.
    std::uint8_t initial_status;
    std::atomic<std::uint8_t> status;
    std::atomic<std::uint32_t> size;  // image bytes stored
};

// The two OQS rows begin as valid with size 0, the others as bad. A valid status therefore does
// not prove that bytes are present; the size has to be looked at too.
std::array<BoardImage, 6> g_board{{
    {SWUP_IMAGE_FIB, "Upload_FIB", "FIB", {"QXFIBImg.bin", "ZRFIBImg.bin"}, g_fib_buffer, true, SWUP_STATUS_BAD,
     SWUP_STATUS_BAD, 0},
    {SWUP_IMAGE_SIB, "Upload_SIB", "SIB", {"SIBUImg.bin", nullptr}, g_sib_buffer, false, SWUP_STATUS_BAD,
     SWUP_STATUS_BAD, 0},
    {SWUP_IMAGE_VIB, "Upload_VIB", "VIB", {"VIBUImg.bin", nullptr}, g_vib_buffer, false, SWUP_STATUS_BAD,
     SWUP_STATUS_BAD, 0},
    {SWUP_IMAGE_IOB, "Upload_IOB", "IOB", {"QXIOBImg.bin", "ZRIOBImg.bin"}, g_iob_buffer, true, SWUP_STATUS_BAD,
     SWUP_STATUS_BAD, 0},
    {SWUP_IMAGE_OQS, "Upload_OQS", "OQS", {"KT_OQS.hex", nullptr}, g_oqs_buffer, false, SWUP_STATUS_VALID,
     SWUP_STATUS_VALID, 0},
    {SWUP_IMAGE_OQS_OC, "Upload_OQS", "OQSOC", {"KT_OQS.ocd", nullptr}, g_oqs_oc_buffer, false, SWUP_STATUS_VALID,
     SWUP_STATUS_VALID, 0},
}};

// Finds the row by its type. The result is null for kinds held by other modules, such as the menu
// or the UI programs, so callers that pass on a number from outside must check it.
BoardImage* board_image(std::uint8_t type)
{
    for (BoardImage& b : g_board)
        if (b.type == type)
            return &b;
    return nullptr;
}

// One lock for all board images: a load of one also holds up a read-out of another until it ends.
std::mutex g_image_lock;

// The text chunk, the records it yields and the parser run in the upgrade
// task only, one load at a time.
std::array<char, HEX_CHUNK> g_hex_text{};
std::array<std::uint8_t, HEX_RECORD_AREA> g_hex_records{};

// Appends a record's data bytes to the image, dropping the padding byte of
// each word when asked; false when they would pass the buffer's end.
bool append_data(BoardImage& b, const std::uint8_t* data, std::uint32_t length, std::uint32_t& data_count,
                 std::uint32_t& stored)
{
    // Room is measured in data bytes before the padding is dropped, so an image with padding fills
    // at most three quarters of its buffer. As data_count never passes the buffer size, the
    // subtraction cannot wrap.
    if (length > b.buffer.size() - data_count)
        return false;
    // data_count runs on across records, so a word split between two records still loses the right
    // byte. Of data bytes 0 to 7, bytes 3 and 7 are dropped and the other six land at positions 0
    // to 5.
    for (std::uint32_t i = 0; i < length; ++i, ++data_count)
        if (!b.drop_padding || data_count % WORD_BYTES != WORD_BYTES - 1)
            b.buffer[stored++] = data[i];
    return true;
}

// Leaves the size alone: load_hex has set it to 0 before it can get here, so a failed image also
// reads as empty.
int fail(BoardImage& b, int result)
{
    b.status.store(SWUP_STATUS_BAD);
    return result;
}

// The first of the image's file names that opens: its descriptor, or -1.
int open_image_file(const BoardImage& b, const char* folder)
{
    // Where a row has two names the first one wins if the folder holds both files.
    for (const char* name : b.names) {
        SwupPath path{};
        if (name == nullptr || !swup_join(path, folder, name))
            continue;
        const int fd = swup_open_read(path.data());
        if (fd >= 0)
            return fd;
    }
    return -1;
}

// Loads one image with the lock held from start to end, so a read-out waits for the finished
// result. The previous image is given up first: even a null folder or a missing file leaves the
// image bad with size 0.
int load_hex(BoardImage& b, const char* folder)
{
    const std::lock_guard lock(g_image_lock);
    // Not valid while the buffer changes; valid again only once it is whole.
    b.status.store(SWUP_STATUS_BAD);
    b.size.store(0);
    if (folder == nullptr)
        return SWUP_LOAD_NOT_FOUND;
    const UniqueFd fd(open_image_file(b, folder));
    if (fd.get() < 0)
        return SWUP_LOAD_NOT_FOUND;
    const std::int64_t file_size = swup_file_size(fd.get());
    if (file_size < 0)
        return fail(b, SWUP_LOAD_READ_ERROR);
    if (file_size == 0) {
        debug_printf("%s %d %s file size is zero", b.loader, __LINE__, b.kind);
        return fail(b, SWUP_LOAD_EMPTY);
    }

    // A load that fails half way returns without ending the parse, so each load resets the parser
    // before its first chunk.
    SWUP_hexParseReset();
    std::uint32_t data_count = 0;
    std::uint32_t stored = 0;
    // Asks for at most what is left, so a file of 600 characters is read as 256, 256 and 88. A
    // read that yields nothing before the expected size is reached fails the load.
    for (std::int64_t read = 0; read < file_size;) {
        const long n = swup_read_full(fd.get(), reinterpret_cast<std::uint8_t*>(g_hex_text.data()),
                                      static_cast<std::size_t>(std::min<std::int64_t>(HEX_CHUNK, file_size - read)));
        if (n <= 0)
            return fail(b, SWUP_LOAD_READ_ERROR);
        read += n;
        g_hex_records.fill(0);
        const std::uint16_t emitted = SWUP_hexParse(g_hex_text.data(), static_cast<std::uint32_t>(n), g_hex_records);
        std::uint32_t at = 0;
        // The parser's result counts data bytes without the record heads, so two positions are
        // kept: walked sums the data, at also steps over the heads. For two records of 16 bytes
        // the result is 32 and the loop ends after the second.
        for (std::uint32_t walked = 0; walked < emitted;) {
            const std::uint32_t length = get_le32(&g_hex_records[at + 4]);
            if (!append_data(b, &g_hex_records[at + HEX_RECORD_HEAD], length, data_count, stored)) {
                debug_printf("%s image buffer overflow\n", b.kind);
                return fail(b, SWUP_LOAD_READ_ERROR);
            }
            walked += length;
            at += HEX_RECORD_HEAD + length;
        }
    }
    SWUP_hexParseEnd();
    // One dropped record fails the whole file. Data is appended in the order it comes, without
    // looking at addresses, so a missing record would move everything after it.
    if (SWUP_hexDroppedGet() != 0) {
        debug_printf("%s %d %s file has %u bad records", b.loader, __LINE__, b.kind, SWUP_hexDroppedGet());
        return fail(b, SWUP_LOAD_READ_ERROR);
    }
    // Text can parse without a bad record and still yield no data bytes, which is reported like an
    // empty file.
    if (stored == 0) {
        debug_printf("%s %d %s file holds no data", b.loader, __LINE__, b.kind);
        return fail(b, SWUP_LOAD_EMPTY);
    }
    // Padding can only be told apart in whole words: 1024 data bytes give 768 stored, while 1026
    // leave 2 over and are refused.
    if (b.drop_padding && data_count % WORD_BYTES != 0) {
        debug_printf("%s %d %s file ends inside a word", b.loader, __LINE__, b.kind);
        return fail(b, SWUP_LOAD_READ_ERROR);
    }
    // The size is stored before the status, so a thread that sees the image turn valid also finds
    // its size.
    b.size.store(stored);
    b.status.store(SWUP_STATUS_VALID);
    return SWUP_LOAD_OK;
}

// Goes by the size alone and does not look at the status; after a failed load the size is 0 and
// the caller gets only zeros. With 1000 bytes loaded, offset 990 and count 16 give 10 image bytes
// and 6 zeros.
void image_read(const BoardImage& b, std::uint8_t* destination, std::uint32_t offset, std::uint32_t count)
{
    if (destination == nullptr)
        return;
    const std::lock_guard lock(g_image_lock);
    const std::uint32_t loaded = b.size.load();
    // The comparison comes first because loaded - offset would wrap for an offset beyond the
    // image.
    const std::uint32_t present = offset < loaded ? std::min(count, loaded - offset) : 0;
    if (present > 0)
        std::copy_n(b.buffer.begin() + offset, present, destination);
    std::fill_n(destination + present, count - present, std::uint8_t{0});
}

// These three use the lookup's result unchecked, so they may only be asked for a type that has a
// row in g_board.
std::uint32_t board_size(ImageType type) { return board_image(type)->size.load(); }
std::uint8_t board_status(ImageType type) { return board_image(type)->status.load(); }
std::span<std::uint8_t> board_buffer(ImageType type) { return board_image(type)->buffer; }

// ---------------------------------------------------------------------------
// The image kinds: who holds each kind's size, status and buffer.

enum class Presence : std::uint8_t {
    Always,     // counted when valid
    Never,      // never in the mask
    Hose,       // only while the wash-down hose setting is on
    NoPackage,  // only while no firmware package is valid
};

// Holds functions instead of values, because the table is constant while sizes and statuses change
// as images are loaded.
struct ImageKind {
    ImageType type;
    std::uint32_t (*size)();
    std::uint8_t (*status)();
    std::span<std::uint8_t> (*buffer)();
    Presence presence;
};

// The table needs plain functions without arguments, so the image type is fixed as a template
// argument and each row gets its own instance.
template <ImageType T>
std::uint32_t board_size_of()
{
    return board_size(T);
}
template <ImageType T>
std::uint8_t board_status_of()
{
    return board_status(T);
}
template <ImageType T>
std::span<std::uint8_t> board_buffer_of()
{
    return board_buffer(T);
}
// Here the argument is the UI type 0, 1 or 2, not the image type: UI type 1 belongs to image type
// 9.
template <std::uint8_t U>
std::uint32_t ui_size_of()
{
    return SWUP_uiImageSizeGet(U);
}
template <std::uint8_t U>
std::uint8_t ui_status_of()
{
    return SWUP_uiImageStatusGet(U);
}
template <std::uint8_t U>
std::span<std::uint8_t> ui_buffer_of()
{
    return SWUP_uiImageBuffer(U);
}

// Indexed directly by image type, so the order of the rows is part of the table's meaning.
constexpr std::array<ImageKind, SWUP_IMAGE_TYPE_COUNT> kImageKinds{{
    {SWUP_IMAGE_UI0, ui_size_of<0>, ui_status_of<0>, ui_buffer_of<0>, Presence::Always},
    {SWUP_IMAGE_SIB, board_size_of<SWUP_IMAGE_SIB>, board_status_of<SWUP_IMAGE_SIB>, board_buffer_of<SWUP_IMAGE_SIB>,
     Presence::Always},
    {SWUP_IMAGE_VIB, board_size_of<SWUP_IMAGE_VIB>, board_status_of<SWUP_IMAGE_VIB>, board_buffer_of<SWUP_IMAGE_VIB>,
     Presence::Always},
    {SWUP_IMAGE_FIB, board_size_of<SWUP_IMAGE_FIB>, board_status_of<SWUP_IMAGE_FIB>, board_buffer_of<SWUP_IMAGE_FIB>,
     Presence::Always},
    {SWUP_IMAGE_MENU, get_cbr_size, get_cbr_status, SWUP_cbrBuffer, Presence::Never},
    {SWUP_IMAGE_OQS, board_size_of<SWUP_IMAGE_OQS>, board_status_of<SWUP_IMAGE_OQS>, board_buffer_of<SWUP_IMAGE_OQS>,
     Presence::Always},
    {SWUP_IMAGE_OQS_OC, board_size_of<SWUP_IMAGE_OQS_OC>, board_status_of<SWUP_IMAGE_OQS_OC>,
     board_buffer_of<SWUP_IMAGE_OQS_OC>, Presence::Always},
    {SWUP_IMAGE_GATEWAY_CONFIG, SWUP_gcfSizeGet, SWUP_gcfStatusGet, SWUP_gcfBuffer, Presence::NoPackage},
    {SWUP_IMAGE_GATEWAY_FIRMWARE, SWUP_gfwSizeGet, SWUP_gfwStatusGet, SWUP_gfwBuffer, Presence::NoPackage},
    {SWUP_IMAGE_UI1, ui_size_of<1>, ui_status_of<1>, ui_buffer_of<1>, Presence::Always},
    {SWUP_IMAGE_UI2, ui_size_of<2>, ui_status_of<2>, ui_buffer_of<2>, Presence::Always},
    {SWUP_IMAGE_IOB, board_size_of<SWUP_IMAGE_IOB>, board_status_of<SWUP_IMAGE_IOB>, board_buffer_of<SWUP_IMAGE_IOB>,
     Presence::Hose},
    {SWUP_IMAGE_PACKAGE, SWUP_fumSizeGet, SWUP_fumStatusGet, SWUP_fumBuffer, Presence::Always},
}};

// Checked at compile time: a row out of place would hand out another kind's size and buffer, so it
// stops the build instead.
constexpr bool kinds_in_order()
{
    for (std::size_t i = 0; i < kImageKinds.size(); ++i)
        if (kImageKinds[i].type != i)
            return false;
    return true;
}
static_assert(kinds_in_order());

}  // namespace

ImageType SWUP_uiImageType(std::uint8_t ui_type)
{
    constexpr std::array<ImageType, UI_TYPE_COUNT> kTypes{SWUP_IMAGE_UI0, SWUP_IMAGE_UI1, SWUP_IMAGE_UI2};
    // A UI type out of range is treated as the last one.
    return ui_type < UI_TYPE_COUNT ? kTypes[ui_type] : SWUP_IMAGE_UI2;
}

int Upload_FIB(const char* folder) { return load_hex(*board_image(SWUP_IMAGE_FIB), folder); }
int Upload_SIB(const char* folder) { return load_hex(*board_image(SWUP_IMAGE_SIB), folder); }
int Upload_VIB(const char* folder) { return load_hex(*board_image(SWUP_IMAGE_VIB), folder); }
int Upload_IOB(const char* folder) { return load_hex(*board_image(SWUP_IMAGE_IOB), folder); }

int Upload_OQS(const char* folder, std::uint8_t image_type)
{
    // Refused before the load, so another kind's image keeps its status and bytes.
    if (image_type != SWUP_IMAGE_OQS && image_type != SWUP_IMAGE_OQS_OC)
        return SWUP_LOAD_NOT_FOUND;
    const int result = load_hex(*board_image(image_type), folder);
    debug_printf("oqsActualWrittenProgramSize = %d oqsocActualWrittenProgramSize = %d ",
                 static_cast<int>(board_size(SWUP_IMAGE_OQS)), static_cast<int>(board_size(SWUP_IMAGE_OQS_OC)));
    return result;
}

std::uint8_t SWUP_boardImageStatusGet(std::uint8_t image_type)
{
    const BoardImage* b = board_image(image_type);
    return b != nullptr ? b->status.load() : SWUP_STATUS_BAD;
}

// Takes the bytes as they are: no HEX parsing and no dropping of padding, so FIB and IOB images
// must come with three bytes per word. An empty span is accepted and gives a valid image of size
// 0.
bool SWUP_boardImageLoad(std::uint8_t image_type, std::span<const std::uint8_t> image)
{
    BoardImage* b = board_image(image_type);
    if (b == nullptr || image.size() > b->buffer.size())
        return false;
    const std::lock_guard lock(g_image_lock);
    std::copy(image.begin(), image.end(), b->buffer.begin());
    b->size.store(static_cast<std::uint32_t>(image.size()));
    b->status.store(SWUP_STATUS_VALID);
    return true;
}

// Copies nothing and only publishes the size and status, so the bytes must already be in the
// buffer. It takes the image lock itself; a caller still holding swup_image_lock() would block
// itself, as the mutex is not recursive.
bool SWUP_boardImageReceived(std::uint8_t image_type, std::uint32_t size)
{
    BoardImage* b = board_image(image_type);
    if (b == nullptr || size > b->buffer.size())
        return false;
    const std::lock_guard lock(g_image_lock);
    b->size.store(size);
    b->status.store(SWUP_STATUS_VALID);
    return true;
}

void SWUP_sibImageRead(std::uint8_t* destination, std::uint32_t offset, std::uint32_t count)
{
    image_read(*board_image(SWUP_IMAGE_SIB), destination, offset, count);
}

void SWUP_vibImageRead(std::uint8_t* destination, std::uint32_t offset, std::uint32_t count)
{
    image_read(*board_image(SWUP_IMAGE_VIB), destination, offset, count);
}

std::uint32_t SWUP_imageSizeGet(std::uint8_t image_type)
{
    // The size is given whatever the status says, so whether the image is usable has to be asked
    // separately.
    return image_type < kImageKinds.size() ? kImageKinds[image_type].size() : 0;
}

std::uint16_t SWUP_imagePresenceMaskGet()
{
    // Both conditions are read once before the loop, so all rows are judged by the same settings.
    const bool hose = GUI_App_IsWashDownHoseEnabled() != 0;
    const bool package = SWUP_fumStatusGet() == SWUP_STATUS_VALID;
    std::uint16_t mask = 0;
    // With only SIB, FIB and IOB valid, bits 1, 3 and 11 give 0x080A while the hose setting is on
    // and 0x000A while it is off.
    for (const ImageKind& k : kImageKinds) {
        const bool counted = k.presence == Presence::Always || (k.presence == Presence::Hose && hose) ||
                             (k.presence == Presence::NoPackage && !package);
        if (counted && k.status() == SWUP_STATUS_VALID)
            mask = static_cast<std::uint16_t>(mask | (1u << k.type));
    }
    return mask;
}

std::span<std::uint8_t> SWUP_imageBuffer(std::uint8_t image_type)
{
    // For a board image the span covers the whole capacity, not just the loaded bytes, so a reader
    // needs the size as well. The lock is not taken here; it is the caller's to hold while using
    // the span.
    return image_type < kImageKinds.size() ? kImageKinds[image_type].buffer() : std::span<std::uint8_t>{};
}

// The same mutex that the loaders and read-outs in this module take, so none of them may be called
// while holding it.
std::mutex& swup_image_lock() { return g_image_lock; }

// Old bytes stay in the buffers, but with size 0 the read-outs return zeros for them.
void swup_board_images_reset()
{
    for (BoardImage& b : g_board) {
        b.status.store(b.initial_status);
        b.size.store(0);
    }
}
