#pragma once
// The set-up of the fryer's lanes: the vat type screen (9: one full vat or a
// split vat), the lane assignment screen (10: a product per lane, and the
// saving of the configuration) and the vat-type cache the whole user
// interface reads. GUI task, except the cache, which any thread reads.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// VatType := VAT_LIB_SIZE (0 one full vat, 1 split vat); returns 0.
int gLaneConf_LoadVatType();
// The cached vat type: 0 one full vat, 1 split vat.
std::uint32_t gLaneConf_IsSplitVat();
// The same as a truth.
inline bool gLaneConf_SplitVat() { return gLaneConf_IsSplitVat() != 0; }
// A vat's view: the vat itself on a split vat, view 0 on one full vat.
inline std::uint32_t gLaneConf_ViewOf(std::uint32_t vat) { return gLaneConf_SplitVat() ? vat : 0; }
// Handlers of SCREEN_VAT_TYPE (9) and SCREEN_LANE_ASSIGNMENT (10).
int gEvLaneConfEventHandler(std::size_t size, const UiEvent* event);
int gEvLaneAssignEventHandler(std::size_t size, const UiEvent* event);
// Saves the configuration: from the save and back keys 0, from the home key
// 1. What it stores depends on whether the lane screens were entered from
// the manager settings or from the service settings.
void gLaneConf_SaveConfiguration(std::uint32_t from_home_key);
// Refreshes the lane product table and the lane icons of screen 10.
void gLaneConf_LoadLaneIcons();
// The product shown for a lane position of screen 10 (-1 none).
std::int32_t gLaneConf_GetLaneProduct(std::uint32_t position);
// The captions "LANE 1/2" ... of screen 10's four lane buttons.
const char* gLaneConf_LaneLabel1();
const char* gLaneConf_LaneLabel2();
const char* gLaneConf_LaneLabel3();
const char* gLaneConf_LaneLabel4();
// Every record of screens 9 and 10 and the vat-type cache back to their
// start (start-up and tests).
void gLaneConf_Reset();
// The separator bars of screen 10.
void gLaneConf_DrawSeparators();
