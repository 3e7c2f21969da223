#include "params/product_library.h"

#include "params/param_db.h"
#include "params/param_store.h"
#include "params/record_access.h"
#include "params/settings_files.h"
#include "params/stored_file.h"
#include "platform/byte_order.h"
#include "platform/os_layer.h"
#include "platform/trace.h"
#include "platform/usb_files.h"
#include "platform/watchdog.h"
#include "ui/app_flags.h"
#include "upgrade/image_integrity.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unistd.h>

PlibWorkingCopy gPLIBCBR_WkCpy{};

// The layouts, checked against the records they describe.
static_assert(PLIB_HDR_LANES_LOCATION + 4 == PLIB_HEADER_SIZE);
static_assert(PLIB_HDR_ICON_LOCATIONS == PLIB_HDR_PRODUCT_LOCATIONS + 4 * PLIB_PRODUCT_COUNT);
static_assert(PLIB_HDR_GROUPS_LOCATION == PLIB_HDR_ICON_LOCATIONS + 4 * PLIB_ICON_COUNT);
static_assert(PLIB_CONFIG_OFFSET + PLIB_CFG_NUM_ICONS == 338);
static_assert(PLIB_CFG_LANGUAGES + PLIB_LANGUAGE_COUNT == PLIB_CFG_TEMP_UNITS);
static_assert(PLIB_CFG_TEMP_UNITS + 1 == PLIB_CONFIG_SIZE);
static_assert(PLIB_PRODUCTS_OFFSET == 352 && PLIB_CHUNK1_SIZE == 25952);
static_assert(PROD_NAME + PROD_NAME_SLOTS * PROD_NAME_SLOT_SIZE + 1 == PROD_HLD_TIME);
static_assert(PROD_RESERVED + PROD_RESERVED_SIZE == PLIB_PRODUCT_SIZE);
static_assert(PROD_FILTER_COUNT + 1 == PROD_RESERVED);
static_assert(PLIB_LANES_OFFSET + PLIB_LANE_POSITIONS == PLIB_LANES_SIZE);
static_assert(PLIB_GROUPS_ON_OFF_OFFSET + PLIB_GROUP_COUNT == PLIB_GROUPS_NAMES_OFFSET);
static_assert(PLIB_GROUPS_NAMES_OFFSET + PLIB_LANGUAGE_COUNT * PLIB_GROUPS_LANGUAGE_STRIDE + PLIB_GROUPS_RESERVED_SIZE ==
              PLIB_GROUPS_SIZE);
static_assert(PLIB_PAR_LANES == 25952 && PLIB_PAR_GROUPS == 26146);
static_assert(plib_cbr_lanes(3) == 55406 && plib_cbr_groups(3) == 55600 && plib_cbr_size(3) == 57892);

namespace {

constexpr bool fields_in_order()
{
    std::size_t end = PROD_NAME + PROD_NAME_SLOTS * PROD_NAME_SLOT_SIZE;
    for (const PlibProductField& f : PLIB_PRODUCT_FIELDS) {
        if (f.offset < end || f.width < 1 || f.width > 2)
            return false;
        end = f.offset + f.width;
    }
    return end <= PROD_RESERVED;
}
static_assert(fields_in_order());
static_assert(plib_product_field(3)->offset == PROD_COOK_TEMP && plib_product_field(14)->offset == PROD_FILTER_COUNT);
static_assert(plib_product_field(0) == nullptr && plib_product_field(11) == nullptr && plib_product_field(12) == nullptr);

constexpr int READS_PER_CHUNK = 3;
constexpr int WRITES_PER_PASS = 3;
constexpr int FAILED_PASSES_ALLOWED = 4;
constexpr int REMOVE_TRIES = 3;
constexpr int PASS_PAUSE_MS = 5;
constexpr int CHUNK_PAUSE_MS = 10;
constexpr std::size_t COMPARE_BLOCK = 4096;

std::atomic<PlibPauseHook> g_pause_hook{nullptr};
std::atomic<PlibWriteObserver> g_write_observer{nullptr};
std::atomic<std::uint8_t> g_load_in_progress{0};
std::atomic<std::uint8_t> g_write_failed{0};
// The working copy came from a sound source (the stored files or a menu
// file). Until then it holds nothing worth keeping, and a save would write
// that nothing over the customer's files.
std::atomic<bool> g_loaded{false};

// Used only under the storage lock: a menu or the stored files are read here
// and checked before the working copy takes them, and a save writes the
// image it took here.
PlibWorkingCopy g_stage;
std::array<std::uint8_t, PLIB_ICON_SIZE> g_chunk;  // one chunk read from a B file
std::array<std::uint8_t, COMPARE_BLOCK> g_compare;

void pause(int ms)
{
    if (PlibPauseHook hook = g_pause_hook.load())
        hook(ms);
    else
        os_dly_wait(ms);
}

std::uint8_t flag_op(std::atomic<std::uint8_t>& flag, std::uint8_t op)
{
    if (op == PLIB_FLAG_SET)
        flag.store(1);
    else if (op == PLIB_FLAG_CLEAR)
        flag.store(0);
    return flag.load();
}

bool loading_menu() { return g_load_in_progress.load() != 0; }

std::span<std::uint8_t, PLIB_HEADER_SIZE> header(PlibWorkingCopy& c)
{
    return std::span<std::uint8_t, PLIB_HEADER_SIZE>(c.chunk1, PLIB_HEADER_SIZE);
}
std::span<std::uint8_t, PLIB_CONFIG_SIZE> config(PlibWorkingCopy& c)
{
    return std::span<std::uint8_t, PLIB_CONFIG_SIZE>(c.chunk1 + PLIB_CONFIG_OFFSET, PLIB_CONFIG_SIZE);
}
std::uint16_t revision(const PlibWorkingCopy& c) { return get_le16(c.chunk1 + PLIB_HDR_REVISION); }
std::span<std::uint8_t> icon_area(PlibWorkingCopy& c, std::size_t icons)
{
    return std::span<std::uint8_t>(c.icons, icons * PLIB_ICON_SIZE);
}

template <class Byte>
Byte* name_slot(std::span<Byte, PLIB_PRODUCT_SIZE> product, std::size_t slot)
{
    return product.data() + PROD_NAME + slot * PROD_NAME_SLOT_SIZE;
}

bool slot_terminated(const std::uint8_t* slot) { return std::memchr(slot, 0, PROD_NAME_SLOT_SIZE) != nullptr; }

// ---------------------------------------------------------------------------
// Product checks

bool field_in_range(const PlibProductField& f, std::span<const std::uint8_t, PLIB_PRODUCT_SIZE> product,
                    std::size_t num_icons)
{
    const std::uint32_t v = get_le(product.data() + f.offset, f.width);
    switch (f.limit) {
    case FieldLimit::Range: return v >= f.min && v <= f.max;
    case FieldLimit::Any: return true;
    case FieldLimit::BelowNumIcons: return v < num_icons;
    }
    return false;
}

bool product_sound(std::span<const std::uint8_t, PLIB_PRODUCT_SIZE> product, std::size_t num_icons)
{
    bool named = false;
    for (std::size_t s = 0; s < PROD_NAME_SLOTS; ++s) {
        const std::uint8_t* slot = name_slot(product, s);
        if (!slot_terminated(slot))
            return false;
        named = named || plib_name_well_formed(slot);
    }
    if (!named)
        return false;
    return std::all_of(PLIB_PRODUCT_FIELDS.begin(), PLIB_PRODUCT_FIELDS.end(),
                       [&](const PlibProductField& f) { return field_in_range(f, product, num_icons); });
}

bool product_valid(std::span<const std::uint8_t, PLIB_PRODUCT_SIZE> product, std::size_t p, std::size_t num_icons)
{
    const bool valid = product_sound(product, num_icons);
    UIC_TRACE("product %d valid %d", static_cast<int>(p), valid ? 1 : 0);
    return valid;
}

// Terminates every slot, empties a bad first name and gives every other bad
// slot the first name (or empties it when the first was bad too). True when
// a slot changed.
bool clean_names(std::span<std::uint8_t, PLIB_PRODUCT_SIZE> product)
{
    bool changed = false;
    for (std::size_t s = 0; s < PROD_NAME_SLOTS; ++s) {
        std::uint8_t* slot = name_slot(product, s);
        if (!slot_terminated(slot)) {
            slot[PROD_NAME_MAX] = 0;
            changed = true;
        }
    }
    std::uint8_t* first = name_slot(product, 0);
    const bool first_good = plib_name_well_formed(first);
    if (!first_good && first[0] != 0) {
        first[0] = 0;
        changed = true;
    }
    for (std::size_t s = 1; s < PROD_NAME_SLOTS; ++s) {
        std::uint8_t* slot = name_slot(product, s);
        if (plib_name_well_formed(slot))
            continue;
        if (first_good) {
            if (std::memcmp(slot, first, PROD_NAME_SLOT_SIZE) != 0) {
                std::memcpy(slot, first, PROD_NAME_SLOT_SIZE);
                changed = true;
            }
        } else if (slot[0] != 0) {
            slot[0] = 0;
            changed = true;
        }
    }
    return changed;
}

enum class ProductCheck { Skipped, Sound, OutOfRange };

// Products that do not exist or whose CRC is wrong are left alone; the
// others get their names repaired, then their fields checked.
ProductCheck check_product(std::size_t p)
{
    std::array<std::uint8_t, PLIB_PRODUCT_SIZE> copy;
    std::size_t icons = 0;
    {
        ParamLock lock;
        const auto product = plib_product(gPLIBCBR_WkCpy, p);
        if (product[PROD_VALID] == 0 || !plib_chunk_sound(product))
            return ProductCheck::Skipped;
        if (clean_names(product))
            plib_chunk_seal(product);
        std::memcpy(copy.data(), product.data(), copy.size());
        icons = plib_num_icons(gPLIBCBR_WkCpy);
    }
    return product_valid(copy, p, icons) ? ProductCheck::Sound : ProductCheck::OutOfRange;
}

std::size_t working_num_icons()
{
    ParamLock lock;
    return plib_num_icons(gPLIBCBR_WkCpy);
}

enum class Restore {
    Restored,  // a sound copy was taken from PAR or PAR_B
    AsStored,  // no sound copy, but the product is as PAR or PAR_B holds it
    Failed,    // no sound copy, and the product differs from what is stored
};

// Restores the product from PAR, else from PAR_B: only a copy that is sound
// (CRC and checks) is taken; otherwise the product keeps its data.
Restore restore_product(std::size_t p)
{
    const auto copy = std::span<std::uint8_t, PLIB_PRODUCT_SIZE>(g_chunk.data(), PLIB_PRODUCT_SIZE);
    const std::span<std::uint8_t> chunks[] = {copy};
    bool as_stored = false;
    for (const char* path : {PLIB_PAR_PATH, PLIB_PAR_B_PATH}) {
        if (stored_size(path) != static_cast<long>(PLIB_PAR_SIZE) ||
            PLIB_readChunks(path, static_cast<long>(plib_product_offset(p)), chunks) != PLIB_CHUNKS_OK ||
            !plib_chunk_sound(copy))
            continue;
        if (!product_valid(copy, p, working_num_icons())) {
            ParamLock lock;
            as_stored = as_stored || std::memcmp(plib_product(gPLIBCBR_WkCpy, p).data(), copy.data(),
                                                 PLIB_PRODUCT_SIZE) == 0;
            continue;
        }
        ParamLock lock;
        std::memcpy(plib_product(gPLIBCBR_WkCpy, p).data(), copy.data(), PLIB_PRODUCT_SIZE);
        return Restore::Restored;
    }
    UIC_TRACE("product %d cannot be restored", static_cast<int>(p));
    return as_stored ? Restore::AsStored : Restore::Failed;
}

// Under the parameter lock: every empty position, or one naming no existing
// product, gets the first existing product.
void repair_lanes()
{
    PlibWorkingCopy& c = gPLIBCBR_WkCpy;
    std::size_t first = PLIB_PRODUCT_COUNT;
    for (std::size_t p = 0; p < PLIB_PRODUCT_COUNT && first == PLIB_PRODUCT_COUNT; ++p)
        if (plib_product(c, p)[PROD_VALID] == 1)
            first = p;
    if (first == PLIB_PRODUCT_COUNT)
        return;
    bool changed = false;
    for (std::size_t pos = 0; pos < PLIB_LANE_POSITIONS; ++pos) {
        std::uint8_t& v = c.lanes[PLIB_LANES_OFFSET + pos];
        if (v == 0 || v > PLIB_PRODUCT_COUNT || plib_product(c, v - 1u)[PROD_VALID] != 1) {
            v = static_cast<std::uint8_t>(first + 1);
            changed = true;
        }
    }
    if (changed)
        plib_chunk_seal(c.lanes);
}

enum class Validation {
    Valid,
    StoredInvalid,   // the products that fail are as the files hold them
    ChangedInvalid,  // a product that fails was changed since it was stored
};

Validation validate()
{
    Validation result = Validation::Valid;
    for (std::size_t p = 0; p < PLIB_PRODUCT_COUNT; ++p) {
        if (check_product(p) != ProductCheck::OutOfRange)
            continue;
        const Restore r = restore_product(p);
        if (r == Restore::Failed)
            result = Validation::ChangedInvalid;
        else if (r == Restore::AsStored && result == Validation::Valid)
            result = Validation::StoredInvalid;
    }
    ParamLock lock;
    repair_lanes();
    return result;
}

// ---------------------------------------------------------------------------
// Staging and adopting

// Only a sound image is staged for adoption: the working copy is then one
// the files may be written from.
void adopt_stage()
{
    ParamLock lock;
    std::memcpy(gPLIBCBR_WkCpy.chunk1, g_stage.chunk1, sizeof g_stage.chunk1);
    std::memcpy(gPLIBCBR_WkCpy.icons, g_stage.icons, sizeof g_stage.icons);
    std::memcpy(gPLIBCBR_WkCpy.lanes, g_stage.lanes, sizeof g_stage.lanes);
    std::memcpy(gPLIBCBR_WkCpy.groups, g_stage.groups, sizeof g_stage.groups);
    g_loaded.store(true);
}

// Every chunk's CRC right: the header, the configuration, the products that
// exist (Prod_Valid as given), the icons, the groups and the lanes.
bool stage_crcs_right(PlibWorkingCopy& s, bool (*exists)(std::uint8_t valid))
{
    if (!plib_chunk_sound(header(s)) || !plib_chunk_sound(config(s)))
        return false;
    for (std::size_t p = 0; p < PLIB_PRODUCT_COUNT; ++p) {
        const auto product = plib_product(s, p);
        if (exists(product[PROD_VALID]) && !plib_chunk_sound(product))
            return false;
    }
    for (std::size_t i = 0; i < plib_num_icons(s); ++i)
        if (!plib_chunk_sound(plib_icon(s, i)))
            return false;
    return plib_chunk_sound(s.groups) && plib_chunk_sound(s.lanes);
}

// Reads a menu file into the stage and checks it.
int stage_cbr(const char* path)
{
    PlibWorkingCopy& s = g_stage;
    const long size = stored_size(path);
    const std::span<std::uint8_t> head[] = {s.chunk1};
    if (size < static_cast<long>(PLIB_CHUNK1_SIZE) || PLIB_readChunks(path, 0, head) != PLIB_CHUNKS_OK)
        return PLIB_CBR_READ_FAILED;
    const std::size_t icons = s.chunk1[PLIB_CONFIG_OFFSET + PLIB_CFG_NUM_ICONS];
    if (icons > PLIB_ICON_COUNT || size != static_cast<long>(plib_cbr_size(icons)))
        return PLIB_CBR_READ_FAILED;
    std::memset(s.icons, 0, sizeof s.icons);
    const std::span<std::uint8_t> rest[] = {icon_area(s, icons), s.lanes, s.groups};
    if (PLIB_readChunks(path, static_cast<long>(PLIB_CHUNK1_SIZE), rest) != PLIB_CHUNKS_OK)
        return PLIB_CBR_READ_FAILED;
    UIC_TRACE("copy success");

    return stage_crcs_right(s, [](std::uint8_t valid) { return valid == 1; }) ? PLIB_CBR_LOADED : PLIB_CBR_BAD_CRC;
}

// A staged menu the library takes: every CRC right and the revision it reads.
// The products of a staged menu get their names repaired as a save would;
// a product that still fails its checks refuses the menu, which the save
// would otherwise patch with a product of the menu it replaces. A product
// with any Prod_Valid but 0 and a wrong CRC refuses it too: the start-up
// load would never take PAR back with it, and every start would reload the
// menu file over the edits saved since.
bool staged_products_sound()
{
    const std::size_t icons = plib_num_icons(g_stage);
    for (std::size_t p = 0; p < PLIB_PRODUCT_COUNT; ++p) {
        const auto product = plib_product(g_stage, p);
        if (product[PROD_VALID] == 0)
            continue;
        if (!plib_chunk_sound(product))
            return false;
        if (clean_names(product))
            plib_chunk_seal(product);
        if (!product_valid(product, p, icons))
            return false;
    }
    return true;
}

// A staged menu the library takes: every CRC right, the revision it reads
// and products it can keep.
bool stage_menu(const char* path)
{
    const int r = stage_cbr(path);
    if (r != PLIB_CBR_LOADED || revision(g_stage) != PLIB_ACCEPTED_REVISION || !staged_products_sound()) {
        UIC_TRACE("%s not loaded: result %d revision %d", path, r, revision(g_stage));
        return false;
    }
    return true;
}

// Loads "MENU.cbr" and saves PAR and IMG from it.
int load_menu()
{
    if (!stage_menu(PLIB_MENU_PATH))
        return 0;
    adopt_stage();
    const int products = PLIB_save(PLIB_SAVE_PRODUCTS);
    const int icons = PLIB_save(PLIB_SAVE_ICONS);
    const int result = products == 1 && icons == 1 ? 1 : 0;
    if (result == 0 && loading_menu())
        PLIB_writeFailedFlag(PLIB_FLAG_SET);
    return result;
}

bool copy_file(const char* source, const char* destination)
{
    const int r = FILE_Copy(source, destination);
    if (r != FILE_COPY_OK)
        UIC_TRACE("%s not copied to %s: %d", source, destination, r);
    return r == FILE_COPY_OK;
}

// ---------------------------------------------------------------------------
// Start-up load

struct FilePair {
    const char* a;  // the file read
    const char* b;  // the other copy, which repairs it
    long size;      // of a sound file
};

// Reads the products file into the stage, then the icons file of the size
// its configuration asks for: the first copy of each that can serve.
bool read_stored(const char* par, FilePair& img)
{
    PlibWorkingCopy& s = g_stage;
    const std::span<std::uint8_t> chunks[] = {s.chunk1, s.lanes, s.groups};
    if (stored_size(par) != static_cast<long>(PLIB_PAR_SIZE) || PLIB_readChunks(par, 0, chunks) != PLIB_CHUNKS_OK)
        return false;
    const std::size_t icons = s.chunk1[PLIB_CONFIG_OFFSET + PLIB_CFG_NUM_ICONS];
    if (icons > PLIB_ICON_COUNT)
        return false;
    std::memset(s.icons, 0, sizeof s.icons);
    const std::span<std::uint8_t> area[] = {icon_area(s, icons)};
    const long size = static_cast<long>(plib_icon_offset(icons));
    for (const FilePair& f : {FilePair{PLIB_IMG_PATH, PLIB_IMG_B_PATH, size},
                              FilePair{PLIB_IMG_B_PATH, PLIB_IMG_PATH, size}}) {
        if (stored_size(f.a) == size && PLIB_readChunks(f.a, 0, area) == PLIB_CHUNKS_OK) {
            img = f;
            return true;
        }
    }
    return false;
}

enum class Repair { Kept, FallBack };

// A damaged chunk of the stage is read from the B file: a sound copy
// replaces it and the B file is copied over the A file. A chunk that is not
// sound but may be kept (a product whose CRC is right but whose fields are
// out of range) stays when B has no sound one; validation deals with it. A B
// file that is missing, of the wrong size or damaged there too sends the load
// to the menu files; a B file that cannot be read leaves the chunk as it is.
template <class Sound, class Keepable>
Repair repair(std::span<std::uint8_t> chunk, const FilePair& files, std::size_t offset, Sound sound,
              Keepable keepable)
{
    if (sound(chunk))
        return Repair::Kept;
    const std::span<std::uint8_t> copy(g_chunk.data(), chunk.size());
    const std::span<std::uint8_t> chunks[] = {copy};
    const int r = stored_size(files.b) == files.size ? PLIB_readChunks(files.b, static_cast<long>(offset), chunks)
                                                    : PLIB_CHUNKS_NO_FILE;
    const bool read = r == PLIB_CHUNKS_OK;
    if (read && sound(copy)) {
        std::memcpy(chunk.data(), copy.data(), chunk.size());
        copy_file(files.b, files.a);
        return Repair::Kept;
    }
    if (keepable(chunk)) {
        UIC_TRACE("%s at %d kept as stored", files.a, static_cast<int>(offset));
        return Repair::Kept;
    }
    if (read && keepable(copy)) {
        std::memcpy(chunk.data(), copy.data(), chunk.size());
        copy_file(files.b, files.a);
        return Repair::Kept;
    }
    if (read || r == PLIB_CHUNKS_NO_FILE) {
        UIC_TRACE("%s cannot repair %s at %d", files.b, files.a, static_cast<int>(offset));
        return Repair::FallBack;
    }
    return Repair::Kept;
}

// The library read from one products file (and the icons file that fits
// it), repaired where a chunk is damaged: true when the stage holds it.
bool load_stored_from(const char* par, const char* par_other)
{
    FilePair img{};
    if (!read_stored(par, img))
        return false;
    PlibWorkingCopy& s = g_stage;
    const std::size_t icons = plib_num_icons(s);
    const FilePair pars{par, par_other, static_cast<long>(PLIB_PAR_SIZE)};
    const auto crc = [](std::span<std::uint8_t> chunk) { return plib_chunk_sound(chunk); };
    const auto never = [](std::span<std::uint8_t>) { return false; };

    if (repair(header(s), pars, 0, crc, never) == Repair::FallBack ||
        repair(config(s), pars, PLIB_CONFIG_OFFSET, crc, never) == Repair::FallBack)
        return false;
    // The icons were read by the count of the configuration as it was.
    if (plib_num_icons(s) != icons)
        return false;
    for (std::size_t p = 0; p < PLIB_PRODUCT_COUNT; ++p) {
        if (plib_product(s, p)[PROD_VALID] == 0)
            continue;
        const auto sound = [&](std::span<std::uint8_t> chunk) {
            const std::span<std::uint8_t, PLIB_PRODUCT_SIZE> product(chunk.data(), PLIB_PRODUCT_SIZE);
            return plib_chunk_sound(product) && product_valid(product, p, icons);
        };
        if (repair(plib_product(s, p), pars, plib_product_offset(p), sound, crc) == Repair::FallBack)
            return false;
    }
    for (std::size_t i = 0; i < icons; ++i)
        if (repair(plib_icon(s, i), img, plib_icon_offset(i), crc, never) == Repair::FallBack)
            return false;
    return repair(s.groups, pars, PLIB_PAR_GROUPS, crc, never) == Repair::Kept &&
           repair(s.lanes, pars, PLIB_PAR_LANES, crc, never) == Repair::Kept;
}

// The stored library: from PAR, or from PAR_B when PAR cannot serve (cut
// short by a write, or damaged where PAR_B cannot repair it).
bool load_stored()
{
    return load_stored_from(PLIB_PAR_PATH, PLIB_PAR_B_PATH) || load_stored_from(PLIB_PAR_B_PATH, PLIB_PAR_PATH);
}

// A name slot without a terminator (the settings are not loaded yet: the
// language is the first).
bool name_unterminated(std::size_t p, std::size_t language)
{
    ParamLock lock;
    return !slot_terminated(name_slot(plib_product(gPLIBCBR_WkCpy, p), language));
}

// ---------------------------------------------------------------------------
// Saving

// One chunk list per file kind, taken from the stage.
struct SaveImage {
    const char* a;
    const char* b;
    std::array<std::span<const std::uint8_t>, 3> chunks;
    std::size_t count;
};

// One pass: up to three writes of a temporary file that then replaces the
// file, so a write cut short never leaves the file itself short; a short
// write removes the temporary file and writes again, any other failure ends
// the pass.
bool write_pass(const char* path, std::span<const std::span<const std::uint8_t>> chunks)
{
    const StoredTempPath temp = stored_temp_path(path);
    for (int attempt = 0; attempt < WRITES_PER_PASS; ++attempt) {
        const int r = PLIB_writeChunks(temp.data(), chunks);
        if (r == PLIB_CHUNKS_OK) {
            if (!stored_commit(temp.data(), path))
                return false;
            UIC_TRACE("File %s Write success...", path);
            if (PlibWriteObserver observer = g_write_observer.load())
                observer(path);
            return true;
        }
        if (r != PLIB_CHUNKS_SHORT)
            return false;
        stored_remove(temp.data(), REMOVE_TRIES);
    }
    return false;
}

// The file holds exactly the chunks.
bool reads_back(const char* path, std::span<const std::span<const std::uint8_t>> chunks)
{
    std::size_t total = 0;
    for (const auto& c : chunks)
        total += c.size();
    if (stored_size(path) != static_cast<long>(total))
        return false;
    StoredFile f = stored_open(path, "rbe");
    if (!f)
        return false;
    for (const auto& c : chunks) {
        for (std::size_t at = 0; at < c.size();) {
            const std::size_t n = std::min(g_compare.size(), c.size() - at);
            if (std::fread(g_compare.data(), 1, n, f.get()) != n || std::memcmp(g_compare.data(), c.data() + at, n) != 0)
                return false;
            at += n;
        }
    }
    return true;
}

// Writes a file in passes until it reads back right. A failed pass removes
// the file; one that cannot be removed, or a fourth failed pass outside a
// menu load, restarts the board; during a menu load the fourth gives up.
bool write_verified(const char* path, std::span<const std::span<const std::uint8_t>> chunks)
{
    for (int failed = 0;;) {
        pause(PASS_PAUSE_MS);
        if (write_pass(path, chunks) && reads_back(path, chunks))
            return true;
        UIC_TRACE("%s pass %d failed", path, failed + 1);
        if (!stored_remove(path, REMOVE_TRIES)) {
            UIC_TRACE("%s cannot be removed", path);
            software_reset();
        }
        if (++failed == FAILED_PASSES_ALLOWED) {
            if (loading_menu())
                return false;
            UIC_TRACE("%s not written", path);
            software_reset();
        }
    }
}

// After a start-up load: a copy that differs from the library loaded (cut
// short, stale or damaged) is written again from it, so that the next save
// cut short still finds one whole copy. Only a stage whose every chunk is
// sound is written; a copy that cannot be written is left to the next save.
void match_copies()
{
    PlibWorkingCopy& s = g_stage;
    if (!stage_crcs_right(s, [](std::uint8_t valid) { return valid != 0; }))
        return;
    const std::span<const std::uint8_t> par[] = {s.chunk1, s.lanes, s.groups};
    const std::span<const std::uint8_t> img[] = {icon_area(s, plib_num_icons(s))};
    for (const char* path : {PLIB_PAR_PATH, PLIB_PAR_B_PATH})
        if (!reads_back(path, par) && !(write_pass(path, par) && reads_back(path, par)))
            UIC_TRACE("%s not repaired", path);
    for (const char* path : {PLIB_IMG_PATH, PLIB_IMG_B_PATH})
        if (!reads_back(path, img) && !(write_pass(path, img) && reads_back(path, img)))
            UIC_TRACE("%s not repaired", path);
}

}  // namespace

// ---------------------------------------------------------------------------
// Layout helpers

std::span<std::uint8_t, PLIB_PRODUCT_SIZE> plib_product(PlibWorkingCopy& c, std::size_t p)
{
    return std::span<std::uint8_t, PLIB_PRODUCT_SIZE>(c.chunk1 + plib_product_offset(p), PLIB_PRODUCT_SIZE);
}

std::span<std::uint8_t, PLIB_ICON_SIZE> plib_icon(PlibWorkingCopy& c, std::size_t i)
{
    return std::span<std::uint8_t, PLIB_ICON_SIZE>(c.icons + plib_icon_offset(i), PLIB_ICON_SIZE);
}

std::size_t plib_num_icons(const PlibWorkingCopy& c)
{
    return std::min<std::size_t>(c.chunk1[PLIB_CONFIG_OFFSET + PLIB_CFG_NUM_ICONS], PLIB_ICON_COUNT);
}

bool plib_chunk_sound(std::span<const std::uint8_t> chunk)
{
    return chunk.size() >= 2 &&
           get_le16(chunk.data()) == crc16_compute(chunk.data() + 2, static_cast<std::uint32_t>(chunk.size() - 2));
}

void plib_chunk_seal(std::span<std::uint8_t> chunk)
{
    if (chunk.size() >= 2)
        put_le16(chunk.data(), crc16_compute(chunk.data() + 2, static_cast<std::uint32_t>(chunk.size() - 2)));
}

bool plib_utf8_valid(const std::uint8_t* text, std::size_t length)
{
    std::size_t i = 0;
    while (i < length) {
        const std::uint8_t lead = text[i];
        std::size_t follow = 0;
        std::uint8_t low = 0x80;  // range of the first continuation byte
        std::uint8_t high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            follow = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2;
            if (lead == 0xE0)
                low = 0xA0;  // overlong
            else if (lead == 0xED)
                high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3;
            if (lead == 0xF0)
                low = 0x90;  // overlong
            else if (lead == 0xF4)
                high = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        if (length - i <= follow)
            return false;
        if (text[i + 1] < low || text[i + 1] > high)
            return false;
        for (std::size_t k = 2; k <= follow; ++k)
            if (text[i + k] < 0x80 || text[i + k] > 0xBF)
                return false;
        i += follow + 1;
    }
    return true;
}

bool plib_name_well_formed(const std::uint8_t* slot)
{
    const std::size_t length = strnlen(reinterpret_cast<const char*>(slot), PROD_NAME_MAX);
    return length > 0 && plib_utf8_valid(slot, length);
}

// ---------------------------------------------------------------------------
// Chunked files

namespace {

// The file opened for a list of chunks that all have a buffer.
template <class Chunk>
int open_chunked(const char* path, const char* mode, std::span<const Chunk> chunks, StoredFile& f)
{
    if (chunks.empty())
        return PLIB_CHUNKS_NONE;
    if (std::any_of(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.data() == nullptr; }))
        return PLIB_CHUNKS_NO_DATA;
    f = stored_open(path, mode);
    return f ? PLIB_CHUNKS_OK : PLIB_CHUNKS_NO_FILE;
}

}  // namespace

int PLIB_writeChunks(const char* path, std::span<const std::span<const std::uint8_t>> chunks)
{
    StoredFile f;
    if (const int r = open_chunked(path, "wbe", chunks, f); r != PLIB_CHUNKS_OK)
        return r;
    for (const auto& c : chunks) {
        pause(CHUNK_PAUSE_MS);
        if (std::fwrite(c.data(), 1, c.size(), f.get()) != c.size())
            return PLIB_CHUNKS_SHORT;
    }
    bool ok = std::fflush(f.get()) == 0 && ::fsync(::fileno(f.get())) == 0;
    ok = std::fclose(f.release()) == 0 && ok;
    return ok ? PLIB_CHUNKS_OK : PLIB_CHUNKS_SHORT;
}

int PLIB_readChunks(const char* path, long offset, std::span<const std::span<std::uint8_t>> chunks)
{
    StoredFile f;
    if (const int r = open_chunked(path, "rbe", chunks, f); r != PLIB_CHUNKS_OK)
        return r;
    long at = offset;
    for (const auto& c : chunks) {
        bool full = false;
        for (int read = 0; read < READS_PER_CHUNK && !full; ++read)
            full = std::fseek(f.get(), at, SEEK_SET) == 0 && std::fread(c.data(), 1, c.size(), f.get()) == c.size();
        if (!full)
            return PLIB_CHUNKS_SHORT;
        at += static_cast<long>(c.size());
    }
    return PLIB_CHUNKS_OK;
}

// ---------------------------------------------------------------------------
// Loads and saves

void NVM_productLibraryLoad()
{
    StorageLock storage(nvm_storage_lock());
    PLIB_bootLoad();
    static constexpr char EMPTY_NAME[] = "";
    const std::size_t language = NVM_languageIndexGet();
    for (std::size_t p = 0; p < PLIB_PRODUCT_COUNT; ++p)
        if (name_unterminated(p, language))
            NVM_productFieldSet(0, static_cast<std::uint8_t>(p), EMPTY_NAME, sizeof EMPTY_NAME);
    PLIB_validateProducts();
}

int PLIB_bootLoad()
{
    StorageLock storage(nvm_storage_lock());
    if (load_stored()) {
        match_copies();
        adopt_stage();
        return 1;
    }
    // The customer's menu before the default one, which would replace it.
    if (PLIB_loadMenuCbr() == 1 || PLIB_loadDefaultMenu() == 1)
        return 1;
    UIC_TRACE("no menu");
    GUI_App_SetMenuLoaded(1);
    return 1;
}

int PLIB_loadCbrFile(const char* path)
{
    StorageLock storage(nvm_storage_lock());
    const int r = stage_cbr(path);
    if (r == PLIB_CBR_LOADED)
        adopt_stage();
    return r;
}

int PLIB_loadMenuCbr()
{
    StorageLock storage(nvm_storage_lock());
    return load_menu();
}

int PLIB_loadDefaultMenu()
{
    StorageLock storage(nvm_storage_lock());
    bool ready = stage_cbr(PLIB_DEFAULT_MENU_PATH) == PLIB_CBR_LOADED;
    if (!ready && stage_cbr(PLIB_DEFAULT_MENU_B_PATH) == PLIB_CBR_LOADED)
        ready = copy_file(PLIB_DEFAULT_MENU_B_PATH, PLIB_DEFAULT_MENU_PATH) &&
                stage_cbr(PLIB_DEFAULT_MENU_PATH) == PLIB_CBR_LOADED;
    // A default menu the library would refuse does not replace the menu
    // file, which every start falls back on.
    ready = ready && stage_menu(PLIB_DEFAULT_MENU_PATH) && copy_file(PLIB_DEFAULT_MENU_PATH, PLIB_MENU_PATH);
    const int result = ready ? load_menu() : 0;
    UIC_TRACE("CBR return value = %d", result);
    return result;
}

int PLIB_saveAsDefaultMenu()
{
    StorageLock storage(nvm_storage_lock());
    // Checked before the default menu is overwritten, which it would
    // otherwise replace with a menu that never loads.
    if (!stage_menu(PLIB_MENU_PATH))
        return 0;
    if (!copy_file(PLIB_MENU_PATH, PLIB_DEFAULT_MENU_PATH) || stage_cbr(PLIB_DEFAULT_MENU_PATH) != PLIB_CBR_LOADED)
        return 0;
    if (!copy_file(PLIB_DEFAULT_MENU_PATH, PLIB_DEFAULT_MENU_B_PATH) ||
        stage_cbr(PLIB_DEFAULT_MENU_B_PATH) != PLIB_CBR_LOADED)
        return 0;
    return load_menu();
}

int NVM_resetFactoryMenu()
{
    if (PLIB_loadDefaultMenu() != 1)
        GUI_App_SetMenuLoaded(1);
    return 1;
}

int PLIB_save(int which)
{
    StorageLock storage(nvm_storage_lock());
    PlibWorkingCopy& s = g_stage;
    SaveImage image{};
    if (!g_loaded.load()) {
        UIC_TRACE("no library loaded: nothing to save");
        return 0;
    }
    if (which == PLIB_SAVE_PRODUCTS) {
        // A product that cannot be restored keeps the files from being
        // written, unless it is as they hold it: the rest of the library
        // (a group changed, say) is then saved around it unchanged.
        const Validation v = validate();
        if (v == Validation::ChangedInvalid)
            return 0;
        {
            ParamLock lock;
            std::memcpy(s.chunk1, gPLIBCBR_WkCpy.chunk1, sizeof s.chunk1);
            std::memcpy(s.lanes, gPLIBCBR_WkCpy.lanes, sizeof s.lanes);
            std::memcpy(s.groups, gPLIBCBR_WkCpy.groups, sizeof s.groups);
        }
        image = {PLIB_PAR_PATH, PLIB_PAR_B_PATH, {s.chunk1, s.lanes, s.groups}, 3};
        if (v == Validation::StoredInvalid &&
            reads_back(image.a, std::span<const std::span<const std::uint8_t>>(image.chunks.data(), image.count)))
            return 0;
    } else if (which == PLIB_SAVE_ICONS) {
        std::size_t icons = 0;
        {
            ParamLock lock;
            icons = plib_num_icons(gPLIBCBR_WkCpy);
            std::memcpy(s.icons, gPLIBCBR_WkCpy.icons, plib_icon_offset(icons));
        }
        image = {PLIB_IMG_PATH, PLIB_IMG_B_PATH, {icon_area(s, icons)}, 1};
    } else {
        return 0;
    }
    const std::span<const std::span<const std::uint8_t>> chunks(image.chunks.data(), image.count);
    return write_verified(image.a, chunks) && write_verified(image.b, chunks) ? 1 : 0;
}

int PLIB_validateProducts()
{
    StorageLock storage(nvm_storage_lock());
    return validate() == Validation::Valid ? 1 : 0;
}

int PLIB_productValid(std::uint8_t product)
{
    if (product >= PLIB_PRODUCT_COUNT)
        return 0;
    ParamLock lock;
    return product_valid(plib_product(gPLIBCBR_WkCpy, product), product, plib_num_icons(gPLIBCBR_WkCpy)) ? 1 : 0;
}

std::uint8_t PLIB_loadInProgressFlag(std::uint8_t op) { return flag_op(g_load_in_progress, op); }

std::uint8_t PLIB_writeFailedFlag(std::uint8_t op) { return flag_op(g_write_failed, op); }

void plib_reset_memory()
{
    StorageLock storage(nvm_storage_lock());
    {
        ParamLock lock;
        std::memset(gPLIBCBR_WkCpy.icons, 0, sizeof gPLIBCBR_WkCpy.icons);
    }
    g_load_in_progress.store(0);
    g_write_failed.store(0);
    g_loaded.store(false);
}

void plib_set_pause_hook(PlibPauseHook hook) { g_pause_hook.store(hook); }

void plib_set_write_observer(PlibWriteObserver observer) { g_write_observer.store(observer); }
