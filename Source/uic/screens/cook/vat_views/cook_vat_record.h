#pragma once
// The vat view records, shared by the vat views' own files (the container and
// state setter, the temperature panel); other modules use cook_vat_views.h.
// Every field is guarded by the GUI kit's lock.

#include "screens/cook/vat_views/cook_vat_views.h"
#include "ui/element_kinds.h"

#include <array>
#include <cstdint>

inline constexpr std::uint32_t VAT_TEMP_ROWS = 4;  // ACTUAL, SET POINT, AIF, ATO
inline constexpr std::size_t VAT_TEMP_TEXT_SIZE = 16;

struct VatView {
    std::uint32_t state = ngVAT_PoweredOff;
    bool built = false;
    std::array<UiElement, VAT_VIEW_ELEMENTS> elements{};
    std::array<void*, VAT_VIEW_ELEMENTS> runtime{};
    std::array<std::uint32_t, VAT_VIEW_ELEMENTS> hidden{};
    UiScreenLayout container{};
    std::array<std::uint32_t, VAT_TEMP_ELEMENTS> temp_hidden{};
    UiScreenLayout temp_container{};
    int x = 0;
    int y = 0;
    GUI_RECT temp_rect{};
    int melt_timer = 0;
    std::int32_t melt_start = 0;
    std::int32_t melt_percent = 0;
    UiElementState bypass_state{};
    // The temperature rows: labels, frames, values (their texts per row).
    std::array<UiTextDesc, VAT_TEMP_ROWS> temp_labels{};
    std::array<UiFrameDesc, VAT_TEMP_ROWS> temp_frames{};
    std::array<UiTextDesc, VAT_TEMP_ROWS> temp_values{};
    std::array<UiTextArgs, VAT_TEMP_ROWS> temp_args{};
    std::array<std::array<char, VAT_TEMP_TEXT_SIZE>, VAT_TEMP_ROWS> temp_text{};
};

VatView& vat_view(std::uint32_t view);
bool vat_view_split();
// The temperature rows' init (elements 27..38), a row of the panel table.
void vat_temp_panel_init(void** runtime, UiElement* elements, std::uint32_t vat);
