// The kind table: which draw and delete functions serve each element kind.

#include "ui/element_kinds.h"

#include <array>

namespace {

template <class Desc>
std::uint32_t options_of(const void* desc)
{
    return desc != nullptr ? static_cast<const Desc*>(desc)->options : 0;
}

std::uint16_t button_flags_of(const void* desc)
{
    return desc != nullptr ? static_cast<const UiButtonDesc*>(desc)->flags : 0;
}

constexpr UiElementKindOps kNone{nullptr, nullptr, nullptr, nullptr, false};

constexpr UiElementKindOps drawing(UiDrawFn draw) { return UiElementKindOps{draw, nullptr, nullptr, nullptr, false}; }

constexpr UiElementKindOps kButton{UI_DrawButtonElement, UI_DeleteButtonElement, options_of<UiButtonDesc>,
                                   button_flags_of, true};

constexpr UiElementKindOps row(UiDrawFn draw)
{
    return UiElementKindOps{draw, UI_DeleteListRowElement, options_of<UiRowDesc>, nullptr, false};
}

// Kind 0 (nested container) is the engine's own; kind 11 belongs to the
// lane-configuration screens, which draw it themselves.
constexpr std::array<UiElementKindOps, UI_ELEMENT_KIND_COUNT> kKinds = {
    kNone,                                                  // 0 nested container
    kButton,                                                // 1 button
    drawing(UI_DrawBitmapElement),                          // 2 bitmap
    drawing(UI_DrawBitmapElement),                          // 3 bitmap
    {UI_DrawPlaceholderElement, UI_DeletePlaceholderElement, nullptr, nullptr, false},  // 4
    kNone,                                                  // 5 no handler
    drawing(UI_DrawTextElement),                            // 6 fixed text
    row(UI_DrawListRowElement),                             // 7 list row
    {UI_DrawLaneButtonElement, UI_DeleteLaneButtonElement, nullptr, nullptr, false},  // 8 lane button
    drawing(UI_DrawCallbackTextElement),                    // 9 callback text
    kButton,                                                // 10 button
    kNone,                                                  // 11 lane separators
    drawing(UI_DrawFrameElement),                           // 12 frame, radius 3
    drawing(UI_DrawFilledRectElement),                      // 13 filled rectangle
    {UI_DrawPlainButtonElement, UI_DeletePlainButtonElement, options_of<UiPlainButtonDesc>, nullptr, true},  // 14
    {UI_DrawTextButtonElement, UI_DeleteButtonElement, options_of<UiTextButtonDesc>, nullptr, true},  // 15
    drawing(UI_DrawCallbackBitmapElement),                  // 16 callback bitmap
    drawing(UI_DrawStaticTextElement),                      // 17 text by text id
    drawing(UI_DrawSettingRowElement),                      // 18 setting row
    row(UI_DrawMenuRowElement),                             // 19 menu row
    drawing(UI_DrawDotIndicatorElement),                    // 20 dot indicator
    drawing(UI_DrawTextRowElement),                         // 21 text row
    row(UI_DrawListRow2Element),                            // 22 list row, second style
    drawing(UI_DrawSettingTextRowElement),                  // 23 setting row, text values
    drawing(UI_DrawValueRowElement),                        // 24 value row
    row(UI_DrawMenuRow2Element),                            // 25 menu row, second style
    drawing(UI_DrawRoundFrameElement),                      // 26 frame, radius 50
};

}  // namespace

const UiElementKindOps& UI_ElementKindOps(std::uint32_t kind)
{
    return kind < kKinds.size() ? kKinds[kind] : kNone;
}
