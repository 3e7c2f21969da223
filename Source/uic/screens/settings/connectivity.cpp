/*
 * Keeps two independent pieces of connectivity state and checks time-zone names against a table
 * file. The NTP flag is worked out from the configuration by the init call and can be overwritten
 * later by the setter, while the edited-field code is only compared with the time-zone key. Both
 * are atomics, so they can be read and written without a lock. The table is opened and scanned
 * afresh on every look-up.
 */
#include "platform/trace.h"
#include "screens/settings/connectivity.h"

#include "platform/fryer_config.h"
#include "platform/install_root.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {
std::atomic<std::uint8_t> g_ntp_status{0};
std::atomic<std::uint8_t> g_edited_field{0};

constexpr int kLineMax = 200;

// Lets unique_ptr close the file on every way out of the look-up, including the early return on a
// match; unique_ptr does not call it for a null pointer.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

void gConnectivity_InitNtpStatus()
{
    const char* ntp = getConfigString(CFG_NTP);
    // The comparison is exact, so "enable" or a missing value gives 0.
    const bool on = ntp != nullptr && std::strcmp(ntp, "Enable") == 0 && getNetworkMode() > NETWORK_MODE_DISABLED;
    g_ntp_status.store(on ? 1 : 0);
}

void gConnectivity_SetNtpStatus(std::uint8_t flag) { g_ntp_status.store(flag); }

std::uint8_t gConnectivity_GetNtpStatus() { return g_ntp_status.load(); }

int gConnectivity_IsValidTimezone(const char* name)
{
    if (name == nullptr) return 0;
    const RootPath path(TIMEZONE_TABLE_PATH);
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "r"));
    if (!f) return 0;
    char line[kLineMax];
    while (std::fgets(line, sizeof line, f.get()) != nullptr) {
        if (line[0] == '#' || line[0] == '\n' || line[0] == '\0') continue;
        // Columns longer than 11, 31 and 51 characters never match.
        char code[13], coordinates[33], zone[53];
        // The widths are one above the accepted lengths. A 12-character code is read whole and
        // refused below, while a width of 11 would cut it and push its last character into the
        // next column.
        if (std::sscanf(line, "%12s %32s %52s", code, coordinates, zone) != 3) continue;
        if (std::strlen(code) > 11 || std::strlen(coordinates) > 31 || std::strlen(zone) > 51) continue;
        if (std::strcmp(zone, name) == 0) return 1;
    }
    return 0;
}

void gConnectivity_EditField(std::uint8_t code) { g_edited_field.store(code); }

int gConnectivity_IsEditingTimezone() { return g_edited_field.load() == CFG_TIMEZONE ? 1 : 0; }

// Stand-in until the connectivity screens are built.
void gConnectivity_SelectPageSet() { UIC_TRACE("connectivity page set"); }
