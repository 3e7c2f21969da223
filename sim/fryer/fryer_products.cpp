#include "fryer/fryer_products.h"

#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "params/settings_files.h"
#include "platform/eeprom_file.h"
#include "platform/install_root.h"
#include "fryer/product_icons.h"
#include "screens/cook/cook_images.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace simfryer {

namespace {
constexpr std::size_t kLanes = 12;

std::uint8_t field(ProductFieldId id) { return static_cast<std::uint8_t>(id); }

constexpr std::array<LaneProduct, 6> kTypical{{
    {"FRIES", 180, 350, &bmProductFries},
    {"NUGGETS", 150, 350, &bmProductNuggets},
    {"FILLETS", 210, 340, &bmProductFillets},
    {"HASH BROWNS", 120, 350, &bmProductHashBrowns},
    {"CHICKEN", 600, 325, &bmProductChicken},
    {"FISH", 240, 350, &bmProductFish},
}};

// The library's icon slot of each product: one slot per picture, the lane's
// placeholder for a product without one.
std::array<std::uint8_t, kLanes> store_icons(std::span<const LaneProduct> products)
{
    std::array<const GUI_BITMAP*, kLanes> slots{};
    std::size_t used = 0;
    std::array<std::uint8_t, kLanes> of_product{};
    for (std::size_t i = 0; i < products.size(); ++i) {
        const GUI_BITMAP* icon = products[i].icon != nullptr ? products[i].icon : &bmLanePlaceholder;
        std::size_t slot = 0;
        while (slot < used && slots[slot] != icon) ++slot;
        if (slot == used) {
            slots[used++] = icon;
            GUI_BITMAP_ToStream(icon, plib_icon(gPLIBCBR_WkCpy, slot).subspan(PLIB_ICON_DATA));
        }
        of_product[i] = static_cast<std::uint8_t>(slot);
    }
    gPLIBCBR_WkCpy.chunk1[PLIB_CONFIG_OFFSET + PLIB_CFG_NUM_ICONS] = static_cast<std::uint8_t>(used);
    return of_product;
}

// The library as a menu file: chunk 1, the icons, the lanes, the groups.
bool write_menu_file(const PlibWorkingCopy& c)
{
    std::FILE* f = std::fopen(RootPath(PLIB_MENU_PATH).c_str(), "wb");
    if (f == nullptr)
        return false;
    const std::size_t icons = plib_num_icons(c);
    bool ok = std::fwrite(c.chunk1, 1, sizeof c.chunk1, f) == sizeof c.chunk1 &&
              std::fwrite(c.icons, 1, icons * PLIB_ICON_SIZE, f) == icons * PLIB_ICON_SIZE &&
              std::fwrite(c.lanes, 1, sizeof c.lanes, f) == sizeof c.lanes &&
              std::fwrite(c.groups, 1, sizeof c.groups, f) == sizeof c.groups;
    ok = std::fclose(f) == 0 && ok;
    return ok;
}
}  // namespace

std::span<const LaneProduct> typical_products() { return kTypical; }

void open_board_settings(const std::string& board_root)
{
    uic_set_root(board_root);
    EEPROM_Close();
    EEPROM_Init();
    nvm_reset_memory();
    NVM_loadAll();
}

bool program_lane_products(const std::string& board_root, std::span<const LaneProduct> products)
{
    if (products.empty() || products.size() > kLanes)
        return false;
    open_board_settings(board_root);
    const std::array<std::uint8_t, kLanes> icons = store_icons(products);
    for (std::size_t i = 0; i < products.size(); ++i) {
        const auto p = static_cast<std::uint8_t>(i);
        const LaneProduct& lp = products[i];
        NVM_productFieldSet(field(ProductFieldId::Name), p, lp.name, std::strlen(lp.name));
        NVM_productFieldSetValue(field(ProductFieldId::CookTime), p, lp.cook_seconds);
        NVM_productFieldSetValue(field(ProductFieldId::CookTemp), p, lp.set_point);
        NVM_productFieldSetValue(field(ProductFieldId::HldTime), p, lp.hold_seconds);
        NVM_productFieldSetValue(field(ProductFieldId::ImageIndex), p, icons[i]);
        NVM_productFieldSetValue(field(ProductFieldId::Valid), p, 1);
        NVM_productFieldSetValue(field(ProductFieldId::AifEnable), p, lp.filter_counted ? 1 : 0);
        if (lp.filter_count != 0)
            NVM_productFieldSetValue(field(ProductFieldId::FilterCount), p, lp.filter_count);
    }
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
        const auto p = static_cast<std::uint8_t>(lane % products.size());
        NVM_paramSetValue(static_cast<ParamId>(LANE_PRODUCT_BASE + lane), p);
        // Menu group 0's set B, which a vat switched on puts on the lanes.
        NVM_laneProductSet(static_cast<std::uint16_t>(lane), p);
    }
    // One menu group, switched on, and every chunk's CRC right, so that the
    // controller loads the library as a stored menu.
    PlibWorkingCopy& c = gPLIBCBR_WkCpy;
    c.chunk1[PLIB_HDR_REVISION] = PLIB_ACCEPTED_REVISION;
    c.chunk1[PLIB_HDR_REVISION + 1] = 0;
    c.groups[PLIB_GROUPS_COUNT_OFFSET] = 1;
    c.groups[PLIB_GROUPS_ON_OFF_OFFSET] = 1;
    plib_chunk_seal({c.chunk1, PLIB_HEADER_SIZE});
    plib_chunk_seal({c.chunk1 + PLIB_CONFIG_OFFSET, PLIB_CONFIG_SIZE});
    for (std::size_t i = 0; i < plib_num_icons(c); ++i)
        plib_chunk_seal(plib_icon(c, i));
    plib_chunk_seal(c.groups);
    plib_chunk_seal(c.lanes);
    // Delivered as a fryer gets its menu: a menu file, which the library
    // loads and saves as PAR and IMG (a library made in memory alone is
    // never written over the files).
    const bool saved = write_menu_file(c) && PLIB_loadMenuCbr() == 1;
    NVM_flushDirtyGroups();
    return saved;
}

void set_basic_auto_filter(const std::string& board_root, bool on)
{
    open_board_settings(board_root);
    NVM_paramSetValue(BASIC_AUTO_FILTER, on ? 1 : 0);
    NVM_flushDirtyGroups();
}

bool stock_typical_menu(const std::string& board_root)
{
    if (!program_lane_products(board_root, typical_products()))
        return false;
    set_basic_auto_filter(board_root, false);
    return true;
}

}  // namespace simfryer
