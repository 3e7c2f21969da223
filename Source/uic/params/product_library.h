#pragma once
// The product library (the menu): 40 products, up to 40 icons, eight recipe
// groups and the products of the 192 lane positions. It lives in one working
// copy that the record accessors edit and that parameters 385..428 point
// into; it is stored in "PAR"/"PAR_B" (products, lanes, groups) and
// "IMG"/"IMG_B" (icons) and arrives as menu files (".cbr"). Every chunk
// carries the CRC-16/MODBUS of the rest of it, little-endian, in its first
// two bytes. All numbers are little-endian and read and written by offset.
//
// The working copy is guarded by the parameter table's lock (ParamLock). The
// file procedures below run under the settings storage lock and take the
// parameter lock only to copy to or from the working copy, never while a
// file is read or written; a menu file is read into a staging copy and
// adopted only when it is sound, so a bad file leaves the library as it was.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// ---------------------------------------------------------------------------
// Layout

// Header, at 0 of chunk 1 and of every file that has one.
inline constexpr std::size_t PLIB_HEADER_SIZE = 336;
inline constexpr std::size_t PLIB_HDR_REVISION = 2;  // uint16
inline constexpr std::size_t PLIB_HDR_CONFIG_LOCATION = 4;
inline constexpr std::size_t PLIB_HDR_PRODUCT_LOCATIONS = 8;  // int32 x 40
inline constexpr std::size_t PLIB_HDR_ICON_LOCATIONS = 168;   // int32 x 40
inline constexpr std::size_t PLIB_HDR_GROUPS_LOCATION = 328;
inline constexpr std::size_t PLIB_HDR_LANES_LOCATION = 332;
inline constexpr std::uint16_t PLIB_ACCEPTED_REVISION = 1;

// Configuration, after the header.
inline constexpr std::size_t PLIB_CONFIG_OFFSET = PLIB_HEADER_SIZE;
inline constexpr std::size_t PLIB_CONFIG_SIZE = 16;
inline constexpr std::size_t PLIB_CFG_NUM_ICONS = 2;
inline constexpr std::size_t PLIB_CFG_DEFAULT_LANGUAGE = 3;
inline constexpr std::size_t PLIB_CFG_NUM_LANGUAGES = 4;
inline constexpr std::size_t PLIB_CFG_LANGUAGES = 5;  // 10 bytes
inline constexpr std::size_t PLIB_CFG_TEMP_UNITS = 15;

// Products, after the configuration.
inline constexpr std::size_t PLIB_PRODUCT_COUNT = 40;
inline constexpr std::size_t PLIB_PRODUCT_SIZE = 640;
inline constexpr std::size_t PLIB_PRODUCTS_OFFSET = PLIB_CONFIG_OFFSET + PLIB_CONFIG_SIZE;
inline constexpr std::size_t PLIB_CHUNK1_SIZE = PLIB_PRODUCTS_OFFSET + PLIB_PRODUCT_COUNT * PLIB_PRODUCT_SIZE;

// Within a product record.
inline constexpr std::size_t PROD_ID = 2;
inline constexpr std::size_t PROD_NAME = 3;
inline constexpr std::size_t PROD_NAME_SLOT_SIZE = 58;
inline constexpr std::size_t PROD_NAME_SLOTS = 10;
// A name is examined up to here; the slot's last byte is its terminator.
inline constexpr std::size_t PROD_NAME_MAX = PROD_NAME_SLOT_SIZE - 1;
inline constexpr std::size_t PROD_HLD_TIME = 584;
inline constexpr std::size_t PROD_COOK_TIME = 586;
inline constexpr std::size_t PROD_COOK_TEMP = 588;
inline constexpr std::size_t PROD_COOK_FLEX = 590;
inline constexpr std::size_t PROD_ALERT_TIME = 592;
inline constexpr std::size_t PROD_ALERT_TIME2 = 594;
inline constexpr std::size_t PROD_GROUP = 596;
inline constexpr std::size_t PROD_IMAGE_INDEX = 597;
inline constexpr std::size_t PROD_VALID = 598;
inline constexpr std::size_t PROD_AIF_ENABLE = 599;
inline constexpr std::size_t PROD_INSTANT_ON = 600;
inline constexpr std::size_t PROD_FILTER_COUNT = 602;
inline constexpr std::size_t PROD_RESERVED = 603;
inline constexpr std::size_t PROD_RESERVED_SIZE = 37;

// Icons: in the working copy and the icon files one after the other.
inline constexpr std::size_t PLIB_ICON_COUNT = 40;
inline constexpr std::size_t PLIB_ICON_SIZE = 9818;
inline constexpr std::size_t PLIB_ICON_DATA = 2;  // the image data after the CRC
inline constexpr std::size_t PLIB_ICON_IMAGE_BYTES = PLIB_ICON_SIZE - PLIB_ICON_DATA;
inline constexpr std::size_t PLIB_ICONS_SIZE = PLIB_ICON_COUNT * PLIB_ICON_SIZE;
inline constexpr int PLIB_ICON_SIDE = 70;  // an icon is a square picture of this side

// Lane products: CRC, then one byte per position (product + 1, 0 = none).
inline constexpr std::size_t PLIB_LANES_SIZE = 194;
inline constexpr std::size_t PLIB_LANE_POSITIONS = 192;
inline constexpr std::size_t PLIB_LANES_OFFSET = 2;

// Recipe groups: CRC, noOfGroups, ON_OFF_STAT[8], names [10 languages]
// [8 groups][28], 41 reserved.
inline constexpr std::size_t PLIB_GROUPS_SIZE = 2292;
inline constexpr std::size_t PLIB_GROUP_COUNT = 8;
// Group g's lane positions are g * 24 to g * 24 + 23.
inline constexpr std::size_t PLIB_LANE_POSITIONS_PER_GROUP = PLIB_LANE_POSITIONS / PLIB_GROUP_COUNT;
inline constexpr std::size_t PLIB_LANGUAGE_COUNT = 10;
inline constexpr std::size_t PLIB_GROUP_NAME_SIZE = 28;
inline constexpr std::size_t PLIB_GROUPS_COUNT_OFFSET = 2;
inline constexpr std::size_t PLIB_GROUPS_ON_OFF_OFFSET = 3;
inline constexpr std::size_t PLIB_GROUPS_NAMES_OFFSET = 11;
inline constexpr std::size_t PLIB_GROUPS_LANGUAGE_STRIDE = PLIB_GROUP_COUNT * PLIB_GROUP_NAME_SIZE;
inline constexpr std::size_t PLIB_GROUPS_RESERVED_SIZE = 41;

// Parameters 383 and 384: in memory only, flushed with the library.
inline constexpr std::size_t PLIB_EXTRA_SIZE = 8;

// The files.
inline constexpr const char* PLIB_PAR_PATH = "/opt/KT2600/PAR";
inline constexpr const char* PLIB_PAR_B_PATH = "/opt/KT2600/PAR_B";
inline constexpr const char* PLIB_IMG_PATH = "/opt/KT2600/IMG";
inline constexpr const char* PLIB_IMG_B_PATH = "/opt/KT2600/IMG_B";
inline constexpr const char* PLIB_MENU_PATH = "/opt/KT2600/MENU.cbr";
inline constexpr const char* PLIB_DEFAULT_MENU_PATH = "/opt/KT2600/D_MENU.cbr";
inline constexpr const char* PLIB_DEFAULT_MENU_B_PATH = "/opt/KT2600/D_MENU_B.cbr";

// "PAR": chunk 1, lanes, groups. "IMG": the icons. A menu file: chunk 1, the
// icons, lanes, groups.
inline constexpr std::size_t PLIB_PAR_LANES = PLIB_CHUNK1_SIZE;
inline constexpr std::size_t PLIB_PAR_GROUPS = PLIB_PAR_LANES + PLIB_LANES_SIZE;
inline constexpr std::size_t PLIB_PAR_SIZE = PLIB_PAR_GROUPS + PLIB_GROUPS_SIZE;
constexpr std::size_t plib_product_offset(std::size_t p) { return PLIB_PRODUCTS_OFFSET + p * PLIB_PRODUCT_SIZE; }
constexpr std::size_t plib_icon_offset(std::size_t i) { return i * PLIB_ICON_SIZE; }
constexpr std::size_t plib_cbr_lanes(std::size_t icons) { return PLIB_CHUNK1_SIZE + icons * PLIB_ICON_SIZE; }
constexpr std::size_t plib_cbr_groups(std::size_t icons) { return plib_cbr_lanes(icons) + PLIB_LANES_SIZE; }
constexpr std::size_t plib_cbr_size(std::size_t icons) { return plib_cbr_groups(icons) + PLIB_GROUPS_SIZE; }

// The product fields the accessors reach and validation checks, by field id.
enum class ProductFieldId : std::uint8_t {
    Name = 0,
    HldTime = 1,
    CookTime = 2,
    CookTemp = 3,
    CookFlex = 4,
    AlertTime = 5,
    AlertTime2 = 6,
    Group = 7,
    ImageIndex = 8,
    Valid = 9,
    AifEnable = 10,
    InstantOn = 13,
    FilterCount = 14,
};

enum class FieldLimit : std::uint8_t {
    Range,          // min..max
    Any,            // every value
    BelowNumIcons,  // an icon of the library
};

struct PlibProductField {
    ProductFieldId id;
    std::uint16_t offset;
    std::uint8_t width;
    FieldLimit limit;
    std::uint16_t min;
    std::uint16_t max;
};

inline constexpr std::array<PlibProductField, 12> PLIB_PRODUCT_FIELDS = {{
    {ProductFieldId::HldTime, PROD_HLD_TIME, 2, FieldLimit::Range, 0, 6000},
    {ProductFieldId::CookTime, PROD_COOK_TIME, 2, FieldLimit::Range, 0, 5940},
    {ProductFieldId::CookTemp, PROD_COOK_TEMP, 2, FieldLimit::Range, 32, 375},
    {ProductFieldId::CookFlex, PROD_COOK_FLEX, 1, FieldLimit::Range, 0, 9},
    {ProductFieldId::AlertTime, PROD_ALERT_TIME, 2, FieldLimit::Range, 0, 5940},
    {ProductFieldId::AlertTime2, PROD_ALERT_TIME2, 2, FieldLimit::Range, 0, 5940},
    {ProductFieldId::Group, PROD_GROUP, 1, FieldLimit::Any, 0, 0},
    {ProductFieldId::ImageIndex, PROD_IMAGE_INDEX, 1, FieldLimit::BelowNumIcons, 0, 0},
    {ProductFieldId::Valid, PROD_VALID, 1, FieldLimit::Range, 0, 1},
    {ProductFieldId::AifEnable, PROD_AIF_ENABLE, 1, FieldLimit::Range, 0, 1},
    {ProductFieldId::InstantOn, PROD_INSTANT_ON, 2, FieldLimit::Range, 0, 5939},
    {ProductFieldId::FilterCount, PROD_FILTER_COUNT, 1, FieldLimit::Range, 0, 99},
}};

// The field with this id, or null (the name and ids that name no field).
constexpr const PlibProductField* plib_product_field(std::uint8_t id)
{
    for (const PlibProductField& f : PLIB_PRODUCT_FIELDS)
        if (static_cast<std::uint8_t>(f.id) == id)
            return &f;
    return nullptr;
}

// ---------------------------------------------------------------------------
// The working copy

struct PlibWorkingCopy {
    std::uint8_t chunk1[PLIB_CHUNK1_SIZE];  // header, configuration, products
    std::uint8_t icons[PLIB_ICONS_SIZE];
    std::uint8_t lanes[PLIB_LANES_SIZE];
    std::uint8_t groups[PLIB_GROUPS_SIZE];
    std::uint8_t extra[PLIB_EXTRA_SIZE];  // parameters 383 and 384
};

extern PlibWorkingCopy gPLIBCBR_WkCpy;

// The chunks of a copy.
std::span<std::uint8_t, PLIB_PRODUCT_SIZE> plib_product(PlibWorkingCopy& c, std::size_t p);
std::span<std::uint8_t, PLIB_ICON_SIZE> plib_icon(PlibWorkingCopy& c, std::size_t i);
// numIcons as stored, or 40 for a larger value.
std::size_t plib_num_icons(const PlibWorkingCopy& c);

// A chunk's CRC word against the CRC of the rest of it.
bool plib_chunk_sound(std::span<const std::uint8_t> chunk);
// Stores the CRC of the rest of the chunk in its first two bytes.
void plib_chunk_seal(std::span<std::uint8_t> chunk);

// UTF-8 by the rules of RFC 3629 (no overlong forms, no surrogates, nothing
// above U+10FFFF); the empty text is valid.
bool plib_utf8_valid(const std::uint8_t* text, std::size_t length);
// A name slot holds a well-formed name: non-empty within its first 57 bytes
// and valid UTF-8 up to its terminator.
bool plib_name_well_formed(const std::uint8_t* slot);

// ---------------------------------------------------------------------------
// Chunked files

enum PlibChunkResult : int {
    PLIB_CHUNKS_OK = 0,
    PLIB_CHUNKS_NO_FILE = 1,
    PLIB_CHUNKS_NO_DATA = 2,  // a chunk without a buffer
    PLIB_CHUNKS_SHORT = 3,
    PLIB_CHUNKS_NONE = 4,  // no chunk given
};

// Writes the chunks one after the other from offset 0 (mode "wb"), waiting
// 10 ms before each, flushed and synced.
int PLIB_writeChunks(const char* path, std::span<const std::span<const std::uint8_t>> chunks);
// Reads the chunks one after the other from `offset`; a short read reads the
// chunk again, three reads in all.
int PLIB_readChunks(const char* path, long offset, std::span<const std::span<std::uint8_t>> chunks);

// ---------------------------------------------------------------------------
// Loads and saves

// The start-up step of NVM_loadAll: PLIB_bootLoad, the name clean-up, then
// PLIB_validateProducts.
void NVM_productLibraryLoad();
// Loads PAR and IMG, repairing damaged chunks from PAR_B and IMG_B; a file
// that cannot serve at all (cut short, say) is replaced by its B copy, and
// a copy that differs from the library loaded is written again from it.
// Falls back on MENU.cbr, then on the default menu, then sets the UI's
// no-menu flag. Always 1.
int PLIB_bootLoad();

enum PlibCbrResult : int {
    PLIB_CBR_LOADED = 0,
    PLIB_CBR_BAD_CRC = 1,
    PLIB_CBR_READ_FAILED = 2,  // missing, short or long, or more than 40 icons
};
// Loads a menu file; the working copy takes it only when every CRC is right.
int PLIB_loadCbrFile(const char* path);
// Loads "MENU.cbr" and saves PAR and IMG from it: 1, or 0. Only a menu of
// revision 1 whose existing products (Prod_Valid not 0) have a right CRC
// and pass their checks (after the name repairs a save makes) is taken; any
// other leaves the library as it was.
int PLIB_loadMenuCbr();
// Loads "D_MENU.cbr" (repaired from "D_MENU_B.cbr"), copies it over
// "MENU.cbr" and loads that: 1, or 0 (also when a copy failed).
int PLIB_loadDefaultMenu();
// Makes "MENU.cbr" the default menu and loads it: 1, or 0 (also when a copy
// failed or "MENU.cbr" is no loadable menu).
int PLIB_saveAsDefaultMenu();
// The service menu's factory menu: PLIB_loadDefaultMenu, on failure the UI's
// no-menu flag. Always 1.
int NVM_resetFactoryMenu();

inline constexpr int PLIB_SAVE_PRODUCTS = 0;  // PAR, then PAR_B
inline constexpr int PLIB_SAVE_ICONS = 1;     // IMG, then IMG_B
// Writes both files of a kind, each replaced whole and read back: 1 when
// both are verified; 0 when no library was ever loaded (nothing is written
// over the files then), when validation refused a changed product (one that
// fails its checks but is as the files hold it does not keep the rest from
// being saved) or, during a menu load, when a file failed four passes.
// Outside a menu load four failed passes, or a failed file that cannot be
// removed, restart the board.
int PLIB_save(int which);
// Repairs names and lanes and restores out-of-range products from PAR or
// PAR_B: 1, or 0 when a product could not be restored.
int PLIB_validateProducts();
// 1 when the product's names and fields pass their checks.
int PLIB_productValid(std::uint8_t product);

// Tri-state flags: op 1 sets, 2 clears, anything else reads; the flag's value.
inline constexpr std::uint8_t PLIB_FLAG_SET = 1;
inline constexpr std::uint8_t PLIB_FLAG_CLEAR = 2;
inline constexpr std::uint8_t PLIB_FLAG_READ = 0;
// Set by the UI while it loads a menu: a failing save gives up instead of
// restarting the board.
std::uint8_t PLIB_loadInProgressFlag(std::uint8_t op);
// Set when a save failed during a menu load.
std::uint8_t PLIB_writeFailedFlag(std::uint8_t op);

// Back to the state of a fresh process: icons zero, flags clear (tests; the
// rest of the working copy is zeroed with the parameter table).
void plib_reset_memory();

// Tests: replaces the pacing waits between chunks and passes (nullptr
// restores them).
using PlibPauseHook = void (*)(int ms);
void plib_set_pause_hook(PlibPauseHook hook);
// Tests: sees every library file once it is written, before it is read back.
using PlibWriteObserver = void (*)(const char* path);
void plib_set_write_observer(PlibWriteObserver observer);
