#include "screens/settings/service/settings_transfer_file.h"

#include "can/can_send.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "params/stored_file.h"
#include "platform/byte_order.h"
#include "platform/install_root.h"
#include "platform/rtc.h"
#include "platform/trace.h"
#include "platform/usb_files.h"
#include "screens/settings/service/settings_broadcast.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// A line is read in pieces of this many characters; the rest of a longer line
// is read as the next line.
constexpr std::size_t kPieceLength = 79;

constexpr std::size_t kBypassKey = iniKeyIndex("BYPASSBUTTONENABLE_TYPE");
constexpr std::size_t kFilterAfterTimeKey = iniKeyIndex("FILTER_AFTER_TIME");
constexpr std::size_t kFilterAfterCookKey = iniKeyIndex("FILTER_AFTER_COOK");

std::atomic<std::uint8_t> g_status{INI_TRANSFER_OK};
std::array<std::uint16_t, FILTER_OFF_ENTRIES> g_filter_off{};
// The values of the file being imported, kept for the import burst.
std::array<std::uint32_t, INI_KEY_COUNT> g_imported{};

std::uint32_t low_bytes(std::uint32_t value, std::uint8_t width)
{
    return width >= 4 ? value : value & ((1U << (width * 8U)) - 1U);
}

void store_value(std::size_t key, std::uint32_t value)
{
    const IniKey& k = INI_KEYS[key];
    value = low_bytes(value, k.width);
    switch (k.source) {
    case IniSource::Param:
        NVM_paramSetValue(k.id, value);
        break;
    case IniSource::VatLibField:
        NVM_vatLibFieldSetValue(static_cast<std::uint8_t>(k.id), gAR_Base_GetVATTuningId(),
                                static_cast<std::uint16_t>(value));
        break;
    case IniSource::FilterOff:
        g_filter_off[k.id] = static_cast<std::uint16_t>(value);
        break;
    }
}

// What follows a filter-after value wherever it is stored.
void apply_filter_after(std::size_t key, std::uint32_t value)
{
    if (key == kFilterAfterTimeKey) {
        const std::uint32_t minutes = value * SECONDS_PER_MINUTE;
        NVM_paramSetValue(TIME_TO_FILTER_RIGHT, minutes);
        NVM_paramSetValue(TIME_TO_FILTER_LEFT, minutes);
    } else if (key == kFilterAfterCookKey) {
        for (ParamId p : {COOKS_TO_FILTER_RELOAD_RIGHT, COOKS_TO_FILTER_RIGHT, COOKS_TO_FILTER_RELOAD_LEFT, COOKS_TO_FILTER_LEFT})
            NVM_paramSetValue(p, value);
        CAN_Send_Cooks_To_Filter(static_cast<std::uint16_t>(value));
    }
}

// The key with exactly this name, or INI_KEY_COUNT.
std::size_t find_key(std::string_view name)
{
    for (std::size_t i = 0; i < INI_KEY_COUNT; ++i)
        if (name == INI_KEYS[i].name) return i;
    return INI_KEY_COUNT;
}

// Base-10 with leading blanks and a sign, up to the first other character; no
// digits give 0. Clamped to 32 bits so that the board and a host agree.
std::int32_t parse_value(std::string_view text)
{
    std::array<char, kPieceLength + 1> buf{};
    const std::size_t n = text.size() < kPieceLength ? text.size() : kPieceLength;
    std::memcpy(buf.data(), text.data(), n);
    const long long v = std::strtoll(buf.data(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<std::int32_t>(v);
}

// One piece of a line: the key before the first "=" (leading "=" skipped),
// the value after it up to ";" or the end (leading ";" skipped).
void import_line(std::string_view line)
{
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    const std::size_t key_start = line.find_first_not_of('=');
    if (key_start == std::string_view::npos) return;
    line.remove_prefix(key_start);
    const std::size_t eq = line.find('=');
    const std::string_view name = line.substr(0, eq);
    if (eq == std::string_view::npos) return;
    std::string_view rest = line.substr(eq + 1);
    const std::size_t value_start = rest.find_first_not_of(';');
    if (value_start == std::string_view::npos) return;
    rest.remove_prefix(value_start);
    const std::string_view value_text = rest.substr(0, rest.find(';'));
    const std::int32_t value = parse_value(value_text);
    debug_printf("numKeyvalue%d", value);
    const std::size_t key = find_key(name);
    if (key == INI_KEY_COUNT) return;
    const auto raw = static_cast<std::uint32_t>(value);
    store_value(key, raw);
    g_imported[key] = raw;
    apply_filter_after(key, raw);
}

std::uint32_t imported_value(std::size_t key)
{
    if (key >= INI_KEY_COUNT) return 0;
    const IniKey& k = INI_KEYS[key];
    // The filter-off slots go out as the table holds them after the import.
    if (k.source == IniSource::FilterOff) return g_filter_off[k.id];
    return low_bytes(g_imported[key], k.width);
}

bool write_file()
{
    StoredFile f = stored_open(INI_LOCAL_PATH, "w+");
    if (!f) return false;
    bool ok = std::fprintf(f.get(), "%s\n", INI_VERSION_LINE) > 0;
    for (std::size_t i = 0; i < INI_KEY_COUNT && ok; ++i)
        ok = std::fprintf(f.get(), "%s=%d;\n", INI_KEYS[i].name, static_cast<int>(iniStoredValue(i))) > 0;
    ok = std::fflush(f.get()) == 0 && ok;
    ::fsync(::fileno(f.get()));
    f.reset();
    stored_sync_directory(INI_LOCAL_PATH);
    return ok;
}

// Moves the local file to the stick without a shell: a rename, or across file
// systems a copy; the local file goes only once the copy is complete.
bool move_to_stick(const char* stick_path)
{
    if (std::rename(RootPath(INI_LOCAL_PATH).c_str(), RootPath(stick_path).c_str()) == 0) {
        stored_sync_directory(stick_path);
        return true;
    }
    if (errno != EXDEV) return false;
    if (FILE_Copy(INI_LOCAL_PATH, stick_path) != FILE_COPY_OK) return false;
    stored_sync_directory(stick_path);
    FILE_Remove(INI_LOCAL_PATH);
    return true;
}

}  // namespace

std::uint32_t iniStoredValue(std::size_t key)
{
    if (key >= INI_KEY_COUNT) return 0;
    const IniKey& k = INI_KEYS[key];
    switch (k.source) {
    case IniSource::Param:
        return low_bytes(NVM_paramGetValue(k.id), k.width);
    case IniSource::VatLibField:
        return NVM_vatLibFieldGetValue(static_cast<std::uint8_t>(k.id), gAR_Base_GetVATTuningId());
    case IniSource::FilterOff: {
        std::array<std::uint8_t, FILTER_OFF_ENTRIES * 2> table{};
        NVM_paramGet(FILTER_OFF_TIME_TABLE, table.data());
        return get_le16(&table[k.id * 2U]);
    }
    }
    return 0;
}

std::uint8_t iniTransferStatus() { return g_status.load(); }

void iniTransferStatusSet(std::uint8_t status) { g_status.store(status); }

int copyIniSettingsFromFryer()
{
    gFilterOffTable_Load();
    if (!write_file()) {
        g_status.store(INI_TRANSFER_FAILED);
        return 1;
    }
    debug_printf("INI parameters written in INI");
    if (USB_Detect() != 0) {
        g_status.store(INI_TRANSFER_FAILED);
        return 1;
    }
    char stick_path[PATH_MAX];
    USB_BuildPath(INI_FILE_NAME, stick_path, sizeof stick_path);
    if (!move_to_stick(stick_path)) {
        debug_printf("ERROR: Cannot copy INI file to USB\n");
        g_status.store(INI_TRANSFER_FAILED);
        return 1;
    }
    g_status.store(INI_TRANSFER_OK);
    return 0;
}

void copyIniSettingsToFryer()
{
    char stick_path[PATH_MAX];
    USB_BuildPath(INI_FILE_NAME, stick_path, sizeof stick_path);
    // The stick's file itself, never what a link of that name leads to.
    const int fd = USB_IsMissing() ? -1 : FILE_OpenRegular(stick_path);
    StoredFile f(fd >= 0 ? ::fdopen(fd, "r") : nullptr);
    if (!f && fd >= 0) ::close(fd);
    if (!f) {
        g_status.store(INI_TRANSFER_FAILED);
        return;
    }
    g_imported.fill(0);
    g_imported[kBypassKey] = 1;
    gFilterOffTable_Load();
    std::array<char, kPieceLength + 1> piece{};
    while (std::fgets(piece.data(), static_cast<int>(piece.size()), f.get()) != nullptr)
        import_line(std::string_view(piece.data()));
    f.reset();
    NVM_paramSetValue(SETTINGS_BROADCAST_PENDING, 1);
    sendImportedSettingsToNodes(imported_value);
    g_status.store(INI_TRANSFER_OK);
}

void copyIniSettingsToFryerIfUsb()
{
    if (USB_Detect() == 0)
        copyIniSettingsToFryer();
    else
        g_status.store(INI_TRANSFER_FAILED);
}

std::span<std::uint16_t, FILTER_OFF_ENTRIES> gFilterOffTable() { return g_filter_off; }

void gFilterOffTable_Load()
{
    std::array<std::uint8_t, FILTER_OFF_ENTRIES * 2> table{};
    NVM_paramGet(FILTER_OFF_TIME_TABLE, table.data());
    for (std::size_t i = 0; i < FILTER_OFF_ENTRIES; ++i)
        g_filter_off[i] = get_le16(&table[i * 2]);
}

void gFilterOffTable_Store()
{
    std::array<std::uint8_t, FILTER_OFF_ENTRIES * 2> table{};
    for (std::size_t i = 0; i < FILTER_OFF_ENTRIES; ++i)
        put_le16(&table[i * 2], g_filter_off[i]);
    NVM_paramSet(FILTER_OFF_TIME_TABLE, table.data());
}
