#pragma once
// The settings-transfer file "QX.ini": every shareable setting of this board
// as "KEY=value;" lines, carried to another fryer on a USB stick. Export
// writes it in the install folder and moves it to the stick; import reads it
// from the stick, stores every recognised value and sends the settings to the
// other panel boards (the import burst of the settings broadcast). GUI task
// only: both block it for the whole transfer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

inline constexpr const char* INI_FILE_NAME = "QX.ini";
inline constexpr const char* INI_LOCAL_PATH = "/opt/KT2600/QX.ini";
inline constexpr const char* INI_VERSION_LINE = "VERSION=1.1;";

// Where a key's value lives: a parameter, a field of the current vat-tuning
// record, or an entry of the filter-off working table.
enum class IniSource : std::uint8_t { Param, VatLibField, FilterOff };

struct IniKey {
    const char* name;
    IniSource source;
    std::uint16_t id;    // parameter, field or table entry
    std::uint8_t width;  // bytes; an imported value keeps this many low-order bytes
};

// The file's keys in file order (after the version line).
inline constexpr auto INI_KEYS = std::to_array<IniKey>({
    {"LOCALE_TYPE", IniSource::Param, 38, 1},
    {"ENERGY_TYPE", IniSource::Param, 263, 2},
    {"FRYER_TYPE", IniSource::Param, 595, 1},
    {"OIL_SYSTEM_TYPE", IniSource::Param, 266, 2},
    {"WASTE_OIL_TYPE", IniSource::Param, 267, 2},
    {"ATO_DELAY_TIME", IniSource::Param, 93, 1},
    {"ATO_TYPE", IniSource::Param, 115, 1},
    {"ATO_ENABLE", IniSource::Param, 269, 2},
    {"OQS_ENABLE", IniSource::Param, 107, 1},
    {"OQS_OIL_TYPE", IniSource::Param, 108, 1},
    {"OQS_DISPLAY_TYPE", IniSource::Param, 109, 1},
    {"OQS_DISCARD_NOW", IniSource::Param, 482, 1},
    {"OQS_DISCARD_SOON", IniSource::Param, 483, 1},
    {"OQS_DISPOSE_DELAY_TIME_HRS", IniSource::Param, 112, 1},
    {"OQS_DISPOSE_DELAY_TIME_MIN", IniSource::Param, 113, 1},
    {"OQS_ADVANCE_OIL_NOTICE", IniSource::Param, 600, 1},
    {"BASIC_AUTO_FILTER", IniSource::Param, 106, 1},
    {"POLISH_TIME", IniSource::Param, 102, 2},
    {"BOILOUT_TIME", IniSource::Param, 103, 2},
    {"AUTO_FILTER_FLUSH_TIME", IniSource::Param, 104, 2},
    {"CLEAN_FILTER_FLUSH_TIME", IniSource::Param, 105, 2},
    {"LOW_TEMP_ALARM", IniSource::Param, 448, 1},
    {"SEDIMENT_TRAY", IniSource::Param, 512, 1},
    {"TEMPERATURE_DISPLAY", IniSource::Param, 122, 1},
    {"AIF_ATO_TEMPERATURE_DISPLAY", IniSource::Param, 511, 1},
    {"AUTO_UPGRADE_ENABLE", IniSource::Param, 610, 1},
    {"AUTO_UPGRADE_TIME_HR", IniSource::Param, 611, 1},
    {"AUTO_UPGRADE_TIME_MIN", IniSource::Param, 612, 1},
    {"PRIMARY_LANGUAGE", IniSource::Param, 128, 4},
    {"SECONDARY_LANGUAGE", IniSource::Param, 129, 4},
    {"TIME_FORMAT", IniSource::Param, 132, 1},
    {"DATE_FORMAT", IniSource::Param, 133, 1},
    {"DST_ON_OFF", IniSource::Param, 39, 1},
    {"DST_START_MONTH", IniSource::Param, 41, 1},
    {"DST_START_SUNDAY", IniSource::Param, 40, 1},
    {"DST_END_MONTH", IniSource::Param, 43, 1},
    {"DST_END_SUNDAY", IniSource::Param, 42, 1},
    {"TEMPERATURE_MODE", IniSource::Param, 73, 2},
    {"VOLUME", IniSource::Param, 130, 1},
    {"TONE", IniSource::Param, 137, 1},
    {"FILTER_PROMPT_TYPE", IniSource::Param, 588, 1},
    {"FILTER_AFTER_TIME", IniSource::VatLibField, 25, 2},
    {"FILTER_AFTER_COOK", IniSource::VatLibField, 24, 2},
    {"FILTER_LOCKOUT", IniSource::Param, 589, 1},
    {"SKIPPED_FILTER_COUNT", IniSource::Param, 590, 1},
    {"INITIAL_DELAY_TIMER", IniSource::Param, 515, 1},
    {"SKIPPED_FILTER_TYPE", IniSource::Param, 587, 1},
    {"SKIPPED_COOK_COUNT", IniSource::Param, 591, 1},
    {"SKIPPED_PERCENTAGE", IniSource::Param, 592, 1},
    {"SKIPPED_DELAY_TIME", IniSource::Param, 516, 1},
    {"FILTER_OFF_TIME", IniSource::Param, 275, 2},
    {"FILTER_OFF_TIME_MF1_START_HRS", IniSource::FilterOff, 0, 2},
    {"FILTER_OFF_TIME_MF1_START_MIN", IniSource::FilterOff, 1, 2},
    {"FILTER_OFF_TIME_MF1_END_HRS", IniSource::FilterOff, 2, 2},
    {"FILTER_OFF_TIME_MF1_END_MIN", IniSource::FilterOff, 3, 2},
    {"FILTER_OFF_TIME_MF2_START_HRS", IniSource::FilterOff, 4, 2},
    {"FILTER_OFF_TIME_MF2_START_MIN", IniSource::FilterOff, 5, 2},
    {"FILTER_OFF_TIME_MF2_END_HRS", IniSource::FilterOff, 6, 2},
    {"FILTER_OFF_TIME_MF2_END_MIN", IniSource::FilterOff, 7, 2},
    {"FILTER_OFF_TIME_MF3_START_HRS", IniSource::FilterOff, 8, 2},
    {"FILTER_OFF_TIME_MF3_START_MIN", IniSource::FilterOff, 9, 2},
    {"FILTER_OFF_TIME_MF3_END_HRS", IniSource::FilterOff, 10, 2},
    {"FILTER_OFF_TIME_MF3_END_MIN", IniSource::FilterOff, 11, 2},
    {"FILTER_OFF_TIME_MF4_START_HRS", IniSource::FilterOff, 12, 2},
    {"FILTER_OFF_TIME_MF4_START_MIN", IniSource::FilterOff, 13, 2},
    {"FILTER_OFF_TIME_MF4_END_HRS", IniSource::FilterOff, 14, 2},
    {"FILTER_OFF_TIME_MF4_END_MIN", IniSource::FilterOff, 15, 2},
    {"FILTER_OFF_TIME_SAT1_START_HRS", IniSource::FilterOff, 16, 2},
    {"FILTER_OFF_TIME_SAT1_START_MIN", IniSource::FilterOff, 17, 2},
    {"FILTER_OFF_TIME_SAT1_END_HRS", IniSource::FilterOff, 18, 2},
    {"FILTER_OFF_TIME_SAT1_END_MIN", IniSource::FilterOff, 19, 2},
    {"FILTER_OFF_TIME_SAT2_START_HRS", IniSource::FilterOff, 20, 2},
    {"FILTER_OFF_TIME_SAT2_START_MIN", IniSource::FilterOff, 21, 2},
    {"FILTER_OFF_TIME_SAT2_END_HRS", IniSource::FilterOff, 22, 2},
    {"FILTER_OFF_TIME_SAT2_END_MIN", IniSource::FilterOff, 23, 2},
    {"FILTER_OFF_TIME_SAT3_START_HRS", IniSource::FilterOff, 24, 2},
    {"FILTER_OFF_TIME_SAT3_START_MIN", IniSource::FilterOff, 25, 2},
    {"FILTER_OFF_TIME_SAT3_END_HRS", IniSource::FilterOff, 26, 2},
    {"FILTER_OFF_TIME_SAT3_END_MIN", IniSource::FilterOff, 27, 2},
    {"FILTER_OFF_TIME_SAT4_START_HRS", IniSource::FilterOff, 28, 2},
    {"FILTER_OFF_TIME_SAT4_START_MIN", IniSource::FilterOff, 29, 2},
    {"FILTER_OFF_TIME_SAT4_END_HRS", IniSource::FilterOff, 30, 2},
    {"FILTER_OFF_TIME_SAT4_END_MIN", IniSource::FilterOff, 31, 2},
    {"FILTER_OFF_TIME_SUN1_START_HRS", IniSource::FilterOff, 32, 2},
    {"FILTER_OFF_TIME_SUN1_START_MIN", IniSource::FilterOff, 33, 2},
    {"FILTER_OFF_TIME_SUN1_END_HRS", IniSource::FilterOff, 34, 2},
    {"FILTER_OFF_TIME_SUN1_END_MIN", IniSource::FilterOff, 35, 2},
    {"FILTER_OFF_TIME_SUN2_START_HRS", IniSource::FilterOff, 36, 2},
    {"FILTER_OFF_TIME_SUN2_START_MIN", IniSource::FilterOff, 37, 2},
    {"FILTER_OFF_TIME_SUN2_END_HRS", IniSource::FilterOff, 38, 2},
    {"FILTER_OFF_TIME_SUN2_END_MIN", IniSource::FilterOff, 39, 2},
    {"FILTER_OFF_TIME_SUN3_START_HRS", IniSource::FilterOff, 40, 2},
    {"FILTER_OFF_TIME_SUN3_START_MIN", IniSource::FilterOff, 41, 2},
    {"FILTER_OFF_TIME_SUN3_END_HRS", IniSource::FilterOff, 42, 2},
    {"FILTER_OFF_TIME_SUN3_END_MIN", IniSource::FilterOff, 43, 2},
    {"FILTER_OFF_TIME_SUN4_START_HRS", IniSource::FilterOff, 44, 2},
    {"FILTER_OFF_TIME_SUN4_START_MIN", IniSource::FilterOff, 45, 2},
    {"FILTER_OFF_TIME_SUN4_END_HRS", IniSource::FilterOff, 46, 2},
    {"FILTER_OFF_TIME_SUN4_END_MIN", IniSource::FilterOff, 47, 2},
    {"CLEAN_TYPE", IniSource::Param, 114, 1},
    {"NIGHTLY_FILTER_REQUIRED", IniSource::Param, 606, 1},
    {"NIGHTLY_FILTER_TIME_HRS", IniSource::Param, 607, 1},
    {"NIGHTLY_FILTER_TIME_MIN", IniSource::Param, 608, 1},
    {"ROTATE_SHORTENING", IniSource::Param, 614, 1},
    {"ENERGY_SAVING_ENABLE", IniSource::Param, 270, 2},
    {"ENERGY_SAVING_SETPONT_TEMP", IniSource::Param, 271, 2},
    {"ENERGY_SAVING_IDLE_TIME_MIN", IniSource::Param, 272, 2},
    {"LANE_ASSIGNMENT", IniSource::Param, 280, 1},
    {"BRIGHTNESS", IniSource::Param, 53, 1},
    {"SCREEN_SAVER", IniSource::Param, 100, 1},
    {"SHAKE_ALARM_MODE", IniSource::Param, 118, 1},
    {"HOLD_ALARM_MODE", IniSource::Param, 119, 1},
    {"SHAKE_TIMER", IniSource::Param, 120, 2},
    {"HOLD_TIMER", IniSource::Param, 121, 2},
    {"OIL_DRAGOUT_FLOW", IniSource::Param, 123, 2},
    {"OIL_DRAGOUT_FLOW_ADJUST", IniSource::Param, 124, 2},
    {"BASKET_LIFT", IniSource::Param, 51, 1},
    {"MENU_BOOK", IniSource::Param, 513, 1},
    {"AUTOMENU_CHANGE_RECIPE1_ON_OFF", IniSource::Param, 533, 1},
    {"AUTOMENU_CHANGE_RECIPE1_HRS", IniSource::Param, 517, 1},
    {"AUTOMENU_CHANGE_RECIPE1_MIN", IniSource::Param, 525, 1},
    {"AUTOMENU_CHANGE_RECIPE2_ON_OFF", IniSource::Param, 534, 1},
    {"AUTOMENU_CHANGE_RECIPE2_HRS", IniSource::Param, 518, 1},
    {"AUTOMENU_CHANGE_RECIPE2_MIN", IniSource::Param, 526, 1},
    {"AUTOMENU_CHANGE_RECIPE3_ON_OFF", IniSource::Param, 535, 1},
    {"AUTOMENU_CHANGE_RECIPE3_HRS", IniSource::Param, 519, 1},
    {"AUTOMENU_CHANGE_RECIPE3_MIN", IniSource::Param, 527, 1},
    {"AUTOMENU_CHANGE_RECIPE4_ON_OFF", IniSource::Param, 536, 1},
    {"AUTOMENU_CHANGE_RECIPE4_HRS", IniSource::Param, 520, 1},
    {"AUTOMENU_CHANGE_RECIPE4_MIN", IniSource::Param, 528, 1},
    {"AUTOMENU_CHANGE_RECIPE5_ON_OFF", IniSource::Param, 537, 1},
    {"AUTOMENU_CHANGE_RECIPE5_HRS", IniSource::Param, 521, 1},
    {"AUTOMENU_CHANGE_RECIPE5_MIN", IniSource::Param, 529, 1},
    {"AUTOMENU_CHANGE_RECIPE6_ON_OFF", IniSource::Param, 538, 1},
    {"AUTOMENU_CHANGE_RECIPE6_HRS", IniSource::Param, 522, 1},
    {"AUTOMENU_CHANGE_RECIPE6_MIN", IniSource::Param, 530, 1},
    {"AUTOMENU_CHANGE_RECIPE7_ON_OFF", IniSource::Param, 539, 1},
    {"AUTOMENU_CHANGE_RECIPE7_HRS", IniSource::Param, 523, 1},
    {"AUTOMENU_CHANGE_RECIPE7_MIN", IniSource::Param, 531, 1},
    {"AUTOMENU_CHANGE_RECIPE8_ON_OFF", IniSource::Param, 540, 1},
    {"AUTOMENU_CHANGE_RECIPE8_HRS", IniSource::Param, 524, 1},
    {"AUTOMENU_CHANGE_RECIPE8_MIN", IniSource::Param, 532, 1},
    {"CLEAN_SCREEN_TIME_HRS", IniSource::Param, 603, 1},
    {"DEMO_MODE", IniSource::Param, 447, 1},
    {"CHANGE_FILTER_PAD", IniSource::Param, 81, 2},
    {"BLOWER_TYPE", IniSource::Param, 101, 1},
    {"CUSTOMER_TYPE", IniSource::Param, 599, 1},
    {"BYPASSBUTTONENABLE_TYPE", IniSource::Param, 136, 1},
    {"OQS_FILTER_FLUSH_TIME", IniSource::Param, 616, 2},
    {"RETURN_VALVES_NUMBER", IniSource::Param, 621, 1},
    {"SCRAPE_PAD_ON_OFF", IniSource::Param, 618, 1},
    {"SCRAPE_PAD_TIME", IniSource::Param, 619, 2},
    {"WASH_DOWN_HOSE_ON_OFF", IniSource::Param, 620, 1},
    {"COOK_CANCEL", IniSource::Param, 622, 1},
    {"DISPLAY_COOKS_REMAINING", IniSource::Param, 624, 1},
});
inline constexpr std::size_t INI_KEY_COUNT = INI_KEYS.size();
static_assert(INI_KEY_COUNT == 155);

// The position of a key in INI_KEYS; a name that is not there does not compile.
consteval std::size_t iniKeyIndex(std::string_view name)
{
    for (std::size_t i = 0; i < INI_KEYS.size(); ++i)
        if (name == INI_KEYS[i].name) return i;
    throw "unknown settings-transfer key";
}

// A key's current value at its own width, zero-extended.
std::uint32_t iniStoredValue(std::size_t key);

// The outcome of the last export or import: 0 succeeded, 1 failed. The screens
// read it, show their popup and reset it to 0.
inline constexpr std::uint8_t INI_TRANSFER_OK = 0;
inline constexpr std::uint8_t INI_TRANSFER_FAILED = 1;
std::uint8_t iniTransferStatus();
void iniTransferStatusSet(std::uint8_t status);

// Export: 0 on success, else non-zero; the status is set in every case.
int copyIniSettingsFromFryer();
// Import followed by the import burst; the status tells the outcome.
void copyIniSettingsToFryer();
// The import when a stick is found, else status 1.
void copyIniSettingsToFryerIfUsb();

// The filter-off working table: the copy of FILTER_OFF_TIME_TABLE (twelve
// windows of start hours, start minutes, end hours, end minutes) that the
// filter-off settings screen edits and the transfer file fills. GUI task.
inline constexpr std::size_t FILTER_OFF_ENTRIES = 48;
std::span<std::uint16_t, FILTER_OFF_ENTRIES> gFilterOffTable();
void gFilterOffTable_Load();   // from the parameter
void gFilterOffTable_Store();  // to the parameter
