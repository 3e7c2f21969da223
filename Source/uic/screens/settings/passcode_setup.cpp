/*
 * Carries a passcode change from the level choice to the stored parameter. The level and the first
 * entry are held here between calls, and the level must be set before the save, which otherwise
 * writes to level 0.
 */
#include "screens/settings/passcode_setup.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/bounded_string.h"

#include <array>
#include <cstring>

namespace {
constexpr std::size_t kCodeSize = 15;  // a stored access code with its NUL
constexpr ParamId kCodeSendPending = 711;
constexpr std::array<ParamId, 4> kLevelCodes = {PASSCODE_LEVEL0, PASSCODE_LEVEL1, PASSCODE_LEVEL2, PASSCODE_LEVEL3};
std::uint8_t g_level = 0;
std::array<char, kCodeSize + 1> g_new_code{};
}  // namespace

std::uint8_t gPasscodeSetup_GetLevel() { return g_level; }

void gPasscodeSetup_SetLevel(std::uint8_t level) { g_level = level; }

void gPasscodeSetup_StoreNewCode(const char* code)
{
    // Cleared first, so a null code leaves an empty text and not the previous entry.
    g_new_code.fill('\0');
    if (code != nullptr) copy_cut(g_new_code.data(), g_new_code.size(), code);
}

const char* gPasscodeSetup_GetNewCode() { return g_new_code.data(); }

void gPasscodeSetup_SaveCode(const char* code)
{
    // The setter takes any level, so one above 3 is stopped here before it indexes kLevelCodes;
    // nothing is then stored or marked for sending.
    if (code == nullptr || g_level >= kLevelCodes.size()) return;
    std::array<char, kCodeSize> stored{};
    copy_cut(stored.data(), stored.size(), code);
    NVM_paramSet(kLevelCodes[g_level], stored.data());
    NVM_paramSetValue(kCodeSendPending, 1);
}
