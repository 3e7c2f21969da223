#pragma once
// Lane layout, basket maps and lane products of the fry home screen. The
// basket configuration (BASKET_CONFIG) picks which of the twelve baskets are
// shown and at which lane place; the lane layout code (LANE_ASSIGNMENT) how
// the twelve places are grouped into columns. Each basket holds one product
// (LANE_PRODUCT_BASE + basket, a signed byte, negative for none); one vat
// shares one set point, which the assignment rule keeps.
//
// The caches are read from any thread (the per-vat UI machines map baskets
// to places); they change only at start-up and on the lane screens.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t LANE_PLACES = 12;
inline constexpr std::uint32_t LANE_NO_PLACE = 255;  // also "no basket"
inline constexpr std::uint32_t BASKET_CONFIG_ALL = 12;

// ---- basket configuration ------------------------------------------------------
// Reads BASKET_CONFIG into the cache and selects its maps (a value other than
// 0, 1, 2, 3, 12 keeps the maps selected before); returns 0.
int gCook_LoadBasketConfig();
// Selects the pair of maps of configuration 0, 1, 2, 3 or 12 (also the
// cached configuration); returns it.
std::uint32_t gCook_SelectBasketMaps(std::uint32_t configuration);
std::uint32_t gCook_GetBasketConfig();
// Lanes shown: 1, 2, 3, 3 for configurations 0..3, 12 for any other.
std::uint32_t gCook_LaneCount();
// Through the current maps; LANE_NO_PLACE for a basket or place that is not
// shown or lies outside 0..11.
std::uint32_t gCook_BasketToLanePosition(std::uint32_t basket);
std::uint32_t gCook_PlaceToBasket(std::uint32_t place);

// ---- lane layout code ----------------------------------------------------------------
// How LANE_ASSIGNMENT groups the lanes: 3 and 7 four baskets of three lanes,
// 2, 6 and 8 three baskets (lanes 7, 9, 11 not shown), 0, 1 and 5 two
// baskets of six, 4 one basket of twelve. Any other value is treated as two
// baskets.
enum class LaneFamily : std::uint8_t { four_baskets, three_baskets, two_baskets, one_basket };
LaneFamily gCook_LaneFamily(std::uint32_t layout);

// ---- lane products -------------------------------------------------------------------
// The product index held by the place's basket, -1 without basket or product.
std::int32_t gCook_GetLaneProduct(std::uint32_t place);
// Where the assignment reads the vat type and the basket configuration.
inline constexpr std::uint32_t LANE_ASSIGN_FROM_PARAMETERS = 0;
inline constexpr std::uint32_t LANE_ASSIGN_FROM_CACHE = 1;
// Puts product 0..39 on the place's basket, keeping one set point per vat
// (other baskets of the vat follow, or a cooking vat refuses a product of
// another set point). 0, or -1 when refused or the place has no basket.
int gCook_AssignProductToLane(std::uint32_t place, std::int32_t product, std::uint32_t source);
// "SPLIT" on a split fryer, "FULL" otherwise, in the current language.
const char* gCook_VatTypeText();

// Handler of SCREEN_LANE_CONFIGURATION (11) and
// SCREEN_LANE_CONFIGURATION_SERVICE (32): chooses the lane layout code.
int gEvLaneConfigurationScreenHandler(std::size_t size, const UiEvent* event);
// Its records back to their start (start-up and tests).
void gLaneConfiguration_Reset();

// The caches back to "not loaded" (start-up and tests).
void gCook_LaneLayoutReset();
