#pragma once
// The storage of a layout that a screen builds at run time: N elements,
// their records, the record pointers the layout reads and the hidden flags,
// with the layout over them (its elements are set when the screen builds it).

#include "ui/layout.h"
#include "ui/screen_ids.h"

#include <array>
#include <cstddef>
#include <cstdint>

template <std::size_t N, std::uint32_t Screen, std::uint32_t Count = N>
struct UiLayoutStore {
    std::array<UiElementState, N> states{};
    std::array<UiElement, N> elements{};
    std::array<void*, N> runtime{};
    std::array<std::uint32_t, N> hidden{};
    UiScreenLayout layout{Screen, Count, nullptr, nullptr, nullptr};

    // Element e at (x, y). Its record keeps its widget and takes `source`, no
    // switch target and `id`; the layout reads the record of a widget (id
    // not 0) only.
    void place(std::size_t e, UiElementKind kind, int x, int y, const void* desc, int id, std::uint32_t source)
    {
        elements[e] = UiElement{kind, x, y, desc};
        states[e].source = source;
        states[e].target = SCREEN_NONE;
        states[e].id = static_cast<std::uint32_t>(id);
        runtime[e] = id != 0 ? &states[e] : nullptr;
    }
};
