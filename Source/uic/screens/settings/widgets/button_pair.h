#pragma once
// Two buttons of a small choice or question screen, each with its run-time
// record and its place, linked into one layout. The layout points into the
// object, so it is neither copied nor moved. GUI task only.

#include "ui/element_kinds.h"
#include "ui/layout.h"
#include "ui/screen_ids.h"
#include "ui/ui_common.h"

#include <array>
#include <cstdint>

struct ButtonPlace {
    std::int32_t x;
    std::int32_t y;
};

struct ButtonPair {
    ButtonPair(ScreenId screen, const std::array<UiElementState, 2>& records, const std::array<ButtonPlace, 2>& places,
               const std::array<UiButtonDesc, 2>& faces = {});
    ButtonPair(const ButtonPair&) = delete;
    ButtonPair& operator=(const ButtonPair&) = delete;

    // The settings' ON and OFF faces, clickable; when `known`, the one whose
    // record's target is `chosen` green and the other grey.
    void showOnOff(bool known, std::uint32_t chosen);

    std::array<UiButtonDesc, 2> face;
    std::array<UiElementState, 2> record;
    std::array<std::uint32_t, 2> hidden{};  // 1: not drawn
    std::array<UiElement, 2> elements;
    std::array<void*, 2> runtime;
    UiScreenLayout layout;
};

// A question over its YES and NO answers, each switching to its target
// screen: the layout of the small confirmation screens. The answers' records
// are set afresh by arm() on each entry, the widgets kept.
struct QuestionAnswers {
    ScreenId screen;
    std::int32_t text_y;
    std::int32_t answers_y;
    std::int16_t answer_height;
    ScreenId yes_target;
    int yes_id;
    ScreenId no_target;
    int no_id;
};

struct QuestionLayout {
    QuestionLayout(const QuestionAnswers& question, const UiTextDesc& text);
    QuestionLayout(const QuestionLayout&) = delete;
    QuestionLayout& operator=(const QuestionLayout&) = delete;

    void arm();

    QuestionAnswers asked;
    std::array<UiButtonDesc, 2> answers;
    std::array<UiElementState, 2> records{};
    std::array<UiElement, 3> elements;
    std::array<void*, 3> runtime;
    UiScreenLayout layout;
};

// The records of an ON/OFF choice: ON stores 1, OFF 0, a release calls
// `chosen` with the value.
constexpr std::array<UiElementState, 2> gSetting_OnOffRecords(ScreenId screen, UiElementCallback chosen)
{
    return {{{0, chosen, screen, 1, 0, UI_BUTTON_ON}, {0, chosen, screen, 0, 0, UI_BUTTON_OFF}}};
}
