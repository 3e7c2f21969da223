#pragma once
// The parameter table: every setting and run-time value shared between
// modules, read and written by number. Ids 0..625 are persistent (a change
// marks the id dirty and wakes the settings writer), 626..756 live in memory.

#include <cstdint>

using ParamId = std::uint16_t;

inline constexpr ParamId PARAM_COUNT = 757;
inline constexpr ParamId PARAM_LAST_PERSISTENT = 625;

// Copies the parameter's bytes into out: 1, or 0 for an unknown id.
int NVM_paramGet(ParamId id, void* out);
// 1 when the value changed (persistent ids are marked dirty and the writer
// woken), 0 when it was equal or the id unknown.
int NVM_paramSet(ParamId id, const void* in);
int NVM_paramSetNotify8(ParamId id, const std::int8_t* in, std::uint8_t setting_id);
int NVM_paramSetNotify16(ParamId id, const std::uint16_t* in, std::uint8_t setting_id);
// The number of bytes get and set copy for an id (0 for an unknown id).
std::uint16_t NVM_paramLength(ParamId id);

void NVM_vatViewStateGet(std::uint8_t vat, std::uint8_t* out);
void NVM_vatViewStateSet(std::uint8_t vat, const std::uint8_t* in);

int NVM_DB_configIndexValid(std::uint16_t index);
int NVM_DB_configLengthCheck(std::uint16_t index, std::uint16_t length);
int NVM_DB_configSet(std::uint16_t index, const void* in, std::uint16_t length);
