// Basket maps, lane products and the product assignment rule.

#include "screens/cook/lanes/lane_layout.h"

#include "control/vat/vat_manager.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/recipes/recipe_groups.h"
#include "ui/gui_app.h"
#include "ui/ui_text.h"

#include <array>
#include <atomic>
#include <initializer_list>

namespace {

// Translates between baskets and lane places and decides which product each basket holds. Lookups
// go through g_maps, the row of kMaps chosen for the cached basket configuration; a null g_maps
// means nothing is loaded yet, and the next lookup then reads the parameter. An assignment turns
// its place into a basket, checks the product range and goes to assign_split or assign_full, which
// write the basket and, where needed, the vat's set point and the other baskets of that vat.
constexpr std::uint32_t N = LANE_NO_PLACE;
using Map = std::array<std::uint8_t, LANE_PLACES>;

// The two maps must stay inverse to each other for the shown baskets. In configuration 3, basket 2
// is at place 1, and place 1 leads back to basket 2; a row edited on one side only would send a
// lane's key or product to the wrong basket.
struct BasketMaps {
    std::uint32_t configuration;
    std::uint32_t lanes;
    Map basket_to_place;
    Map place_to_basket;
};

// Entries 4..11 of configurations 0..3 name no place: a state for a basket
// that is not shown must not reach lane 0.
constexpr std::array<BasketMaps, 5> kMaps = {{
    {0, 1, {0, N, N, N, N, N, N, N, N, N, N, N}, {0, N, N, N, N, N, N, N, N, N, N, N}},
    {1, 2, {0, N, 1, N, N, N, N, N, N, N, N, N}, {0, 2, N, N, N, N, N, N, N, N, N, N}},
    {2, 3, {0, 1, 2, N, N, N, N, N, N, N, N, N}, {0, 1, 2, N, N, N, N, N, N, N, N, N}},
    {3, 3, {0, N, 1, 2, N, N, N, N, N, N, N, N}, {0, 2, 3, N, N, N, N, N, N, N, N, N}},
    {BASKET_CONFIG_ALL, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
}};
// Position of the BASKET_CONFIG_ALL row in kMaps, used as the fallback; it has to move along with
// that row.
constexpr std::size_t kAllIndex = 4;

constexpr std::uint16_t kTextSplit = 521;
constexpr std::uint16_t kTextFull = 249;

constexpr std::uint8_t kFieldCookTemp = 3;

std::atomic<std::uint32_t> g_config{BASKET_CONFIG_ALL};
std::atomic<const BasketMaps*> g_maps{nullptr};

const BasketMaps* find_maps(std::uint32_t configuration)
{
    for (const BasketMaps& m : kMaps) {
        if (m.configuration == configuration) return &m;
    }
    return nullptr;
}

const BasketMaps& maps()
{
    // The load leaves g_maps set in every case, so the fallback below matters only if a reset on
    // another thread clears the pointer between the two reads.
    const BasketMaps* m = g_maps.load();
    if (m == nullptr) {
        gCook_LoadBasketConfig();
        m = g_maps.load();
    }
    return m != nullptr ? *m : kMaps[kAllIndex];
}

std::uint32_t lookup(const Map& map, std::uint32_t index) { return index < LANE_PLACES ? map[index] : LANE_NO_PLACE; }

// ---- assignment ---------------------------------------------------------------------

struct Assignment {
    std::int32_t product;
    std::int32_t set_point;  // the product's
    std::uint32_t config;
};

std::int32_t product_set_point(std::int32_t product)
{
    // The narrowing keeps the value because both callers have checked the product against
    // PLIB_PRODUCT_COUNT.
    return NVM_productFieldGetValue(kFieldCookTemp, static_cast<std::uint8_t>(product));
}

void set_basket(std::uint32_t basket, std::int32_t product)
{
    NVM_paramSetValue(static_cast<ParamId>(LANE_PRODUCT_BASE + basket), static_cast<std::uint32_t>(product));
}

bool equal_set_points(std::uint8_t vat, const Assignment& a)
{
    return GUI_App_TempEqualInCelsius(GUI_App_GetSetPointTemp(vat), a.set_point) != 0;
}

// An exact comparison with the measured temperature, while equal_set_points compares two set
// points. Right after a new set point is applied this gives -1 unless the vat is already at it.
int at_temperature(std::uint8_t vat, const Assignment& a) { return GUI_App_GetActualTemp(vat) == a.set_point ? 0 : -1; }

using Pair = std::array<std::uint32_t, 2>;

bool config_in(std::uint32_t c, const Pair& set) { return c == set[0] || c == set[1]; }

// One half of a split fryer. `apply_only` are the configurations where the
// basket is set alone and the product's set point applied; `shared` those
// where the half's other baskets take the product too.
struct SplitHalf {
    std::uint8_t vat;
    Pair apply_only;
    Pair shared;
    Pair baskets;  // the half's shared baskets
};
// The pairs follow kMaps: configurations 1 and 3 show only basket 0 on the left, so no other
// basket has to follow, while 2 and 12 show both 0 and 1.
constexpr SplitHalf kLeftHalf{VAT_ID_LEFT, {1, 3}, {2, BASKET_CONFIG_ALL}, {0, 1}};
// On the right, configurations 1 and 2 show only basket 2, while 3 and 12 show both 2 and 3.
constexpr SplitHalf kRightHalf{VAT_ID_RIGHT, {1, 2}, {3, BASKET_CONFIG_ALL}, {2, 3}};

int assign_split(const SplitHalf& half, std::uint32_t k, const Assignment& a)
{
    // Taken before anything is applied, because applying the product below changes the set point
    // this compares with.
    const bool equal = equal_set_points(half.vat, a);
    if (Get_Current_Vat_Status(half.vat) == VAT_STATE_COOKING_BUSY) {
        // A cooking half keeps its set point, so it takes only a product with an equal one, and
        // only on this basket.
        if (!equal) return -1;
        set_basket(k, a.product);
        return 0;
    }
    if (config_in(a.config, half.apply_only)) {
        set_basket(k, a.product);
        GUI_App_ApplyProductSetPoint(half.vat, static_cast<std::uint8_t>(a.product));
        return at_temperature(half.vat, a);
    }
    set_basket(k, a.product);
    // The vat already has this set point, so the other baskets can keep their own products.
    if (equal) return at_temperature(half.vat, a);
    GUI_App_ApplyProductSetPoint(half.vat, static_cast<std::uint8_t>(a.product));
    set_basket(k, a.product);
    // Place 1 in configuration 3 is basket 2; once the right vat gets a new set point, basket 3
    // takes the product too instead of keeping one chosen for the old set point.
    if (config_in(a.config, half.shared)) {
        for (std::uint32_t b : half.baskets) {
            if (b != k) set_basket(b, a.product);
        }
        return 0;
    }
    if (a.config == 0) return at_temperature(half.vat, a);
    return 0;
}

// Every other place's product shares the set point (places without a basket
// or a product hold none to compare).
bool others_share_set_point(std::uint32_t k, const Assignment& a)
{
    for (std::uint32_t place = 0; place < LANE_PLACES; ++place) {
        // Basket k is left out because its product is the one being assigned.
        if (gCook_PlaceToBasket(place) == k) continue;
        const std::int32_t p = gCook_GetLaneProduct(place);
        if (p < 0 || p >= static_cast<std::int32_t>(PLIB_PRODUCT_COUNT)) continue;
        if (product_set_point(p) != a.set_point) return false;
    }
    return true;
}

int assign_full(std::uint32_t k, const Assignment& a)
{
    // A full vat is addressed through VAT_ID_RIGHT throughout this function.
    if (Get_Current_Vat_Status(VAT_ID_RIGHT) == VAT_STATE_COOKING_BUSY) {
        if (!equal_set_points(VAT_ID_RIGHT, a)) return -1;
        set_basket(k, a.product);
        return 0;
    }
    // Configuration 0 shows a single basket, so none has to follow.
    if (a.config == 0) {
        set_basket(k, a.product);
        GUI_App_ApplyProductSetPoint(VAT_ID_RIGHT, static_cast<std::uint8_t>(a.product));
        return 0;
    }
    set_basket(k, a.product);
    // Baskets that agree already keep their own products; one differing set point is enough to
    // make them all take this product.
    if (others_share_set_point(k, a)) return 0;
    GUI_App_ApplyProductSetPoint(VAT_ID_RIGHT, static_cast<std::uint8_t>(a.product));
    set_basket(k, a.product);
    auto spread = [&](std::initializer_list<std::uint32_t> baskets) {
        for (std::uint32_t b : baskets) {
            if (b != k) set_basket(b, a.product);
        }
    };
    switch (a.config) {
    // The lists repeat the baskets kMaps shows for each configuration, such as 0, 2 and 3 for
    // configuration 3, and must change together with it.
    case 1:
        spread({0, 2});
        break;
    case 2:
        spread({0, 1, 2});
        break;
    case 3:
        spread({0, 2, 3});
        break;
    case BASKET_CONFIG_ALL: {
        for (std::uint32_t b = 0; b < LANE_PLACES; ++b) {
            if (b != k) set_basket(b, a.product);
        }
        set_basket(k, a.product);
        // The active group's lane positions form one consecutive run, so group 2 starts at twice
        // PLIB_LANE_POSITIONS_PER_GROUP. The whole run takes the product, which keeps the group in
        // step with the baskets.
        const auto first = static_cast<std::uint16_t>(gRG_GetActiveGroup() * PLIB_LANE_POSITIONS_PER_GROUP);
        for (std::uint16_t i = 0; i < PLIB_LANE_POSITIONS_PER_GROUP; ++i) {
            NVM_laneProductSet(static_cast<std::uint16_t>(first + i), static_cast<std::uint8_t>(a.product));
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

}  // namespace

int gCook_LoadBasketConfig()
{
    const std::uint32_t c = NVM_paramGetValue(BASKET_CONFIG);
    // Cached before the maps, because gCook_GetBasketConfig takes a non-null g_maps as the sign
    // that g_config has been loaded.
    g_config.store(c);
    if (const BasketMaps* m = find_maps(c)) {
        g_maps.store(m);
    } else if (g_maps.load() == nullptr) {
        g_maps.store(&kMaps[kAllIndex]);
    }
    return 0;
}

std::uint32_t gCook_SelectBasketMaps(std::uint32_t configuration)
{
    // Only the caches change here. The parameter is not written, so a later gCook_LoadBasketConfig
    // brings the stored configuration back.
    if (const BasketMaps* m = find_maps(configuration)) g_maps.store(m);
    g_config.store(configuration);
    return configuration;
}

std::uint32_t gCook_GetBasketConfig()
{
    if (g_maps.load() == nullptr) gCook_LoadBasketConfig();
    return g_config.load();
}

std::uint32_t gCook_LaneCount()
{
    const BasketMaps* m = find_maps(gCook_GetBasketConfig());
    return m != nullptr ? m->lanes : LANE_PLACES;
}

std::uint32_t gCook_BasketToLanePosition(std::uint32_t basket) { return lookup(maps().basket_to_place, basket); }

std::uint32_t gCook_PlaceToBasket(std::uint32_t place) { return lookup(maps().place_to_basket, place); }

LaneFamily gCook_LaneFamily(std::uint32_t layout)
{
    switch (layout) {
    case 3:
    case 7:
        return LaneFamily::four_baskets;
    case 2:
    case 6:
    case 8:
        return LaneFamily::three_baskets;
    case 4:
        return LaneFamily::one_basket;
    default:
        return LaneFamily::two_baskets;
    }
}

std::int32_t gCook_GetLaneProduct(std::uint32_t place)
{
    const std::uint32_t basket = gCook_PlaceToBasket(place);
    if (basket >= LANE_PLACES) return -1;
    // Signed, so that a stored byte of 0xFF reads as -1, no product, and not as 255.
    std::int8_t value = 0;
    NVM_paramGet(static_cast<ParamId>(LANE_PRODUCT_BASE + basket), &value);
    return value;
}

int gCook_AssignProductToLane(std::uint32_t place, std::int32_t product, std::uint32_t source)
{
    const std::uint32_t k = gCook_PlaceToBasket(place);
    // Checked before the update flag is raised, so a bad call publishes nothing. A place without a
    // basket arrives here with k = 255.
    if (k >= LANE_PLACES || product < 0 || product >= static_cast<std::int32_t>(PLIB_PRODUCT_COUNT)) return -1;
    GUI_App_SetProductUpdateFlag();
    bool split = false;
    std::uint32_t config = 0;
    // Vat type and configuration are taken from the same source; any other source value means the
    // cached pair.
    if (source == LANE_ASSIGN_FROM_PARAMETERS) {
        split = NVM_paramGetValue(VAT_LIB_SIZE) == 1;
        config = NVM_paramGetValue(BASKET_CONFIG);
    } else {
        split = gLaneConf_IsSplitVat() != 0;
        config = gCook_GetBasketConfig();
    }
    const Assignment a{product, product_set_point(product), config};
    int result = 0;
    // Baskets 0 and 1 belong to the left half, all higher ones to the right.
    if (split && k <= 1) {
        result = assign_split(kLeftHalf, k, a);
    } else if (split) {
        result = assign_split(kRightHalf, k, a);
    } else {
        result = assign_full(k, a);
    }
    // Also reached when the assignment was refused, since the update flag has been raised by then.
    GUI_App_PublishProductUpdate(0);
    return result;
}

const char* gCook_VatTypeText() { return UI_GetText(gLaneConf_IsSplitVat() != 0 ? kTextSplit : kTextFull); }

void gCook_LaneLayoutReset()
{
    // The null pointer is what makes the next lookup read BASKET_CONFIG again.
    g_maps.store(nullptr);
    g_config.store(BASKET_CONFIG_ALL);
}
