#pragma once
// Factory defaults of the settings file groups, the model group's carrying
// of stored values across layout versions, and the vat-tuning defaults.

#include "params/param_catalogue.h"
#include "params/settings_files.h"

#include <cstdint>
#include <span>

// A group's factory image (checksum word 0xFFFF as a placeholder).
std::span<const std::uint8_t> factory_image(Store s);

// Writes a group's defaults: factory image, the values stamped at that
// moment, checksum, then A and B. Dispatches to the named writers below.
void nvm_write_defaults(const SettingsFile& g);

// NVMSYSSETT: stamps 82, 83, 116 with the clock, 74..77 by the vat type.
void write_SystemSettings_default();
// NVMKT2600: carries a sound stored layout over, stamps 602, size 1684.
void write_KT2600Settings_default();
// NVMOIL: stamps the oil-change date and time (also the keypad's reset).
void write_OilSettings_default();

// The model group's snapshot: the last file read, and whether its checksum
// verified over its whole length. Only a sound snapshot is carried over.
inline constexpr std::uint16_t MODEL_BLOCK_SIZE = store_size(Store::Kt2600);
void nvm_model_snapshot_take(std::span<const std::uint8_t> file, bool sound);
void nvm_model_snapshot_clear();

// Start-up vat-tuning defaults (when VAT_TUNING_FLAG is below 2).
void NVM_vatLibDefaultsInit();
