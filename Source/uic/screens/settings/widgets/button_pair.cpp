/*
 * Builds two-button layouts whose elements, run-time pointers and layout point back into the
 * object that holds them. ButtonPair gets its records ready-made, while QuestionLayout starts with
 * empty ones that arm() must fill before the answers have ids and targets.
 */
#include "screens/settings/widgets/button_pair.h"

#include "gui/fonts.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

ButtonPair::ButtonPair(ScreenId screen, const std::array<UiElementState, 2>& records,
                       const std::array<ButtonPlace, 2>& places, const std::array<UiButtonDesc, 2>& faces)
    : face(faces),
      record(records),
      elements{{{UI_ELEM_BUTTON, places[0].x, places[0].y, &face[0]}, {UI_ELEM_BUTTON, places[1].x, places[1].y, &face[1]}}},
      runtime{&record[0], &record[1]},
      layout{screen, static_cast<std::uint32_t>(elements.size()), elements.data(), runtime.data(), hidden.data()}
{
}

namespace {
constexpr int kAnswerWidth = 192;
// With a width of 192 the answers span 170 to 362 and 438 to 630, which leaves 170 on both sides
// of an 800-pixel screen.
constexpr std::array<std::int32_t, 2> kAnswerX = {170, 438};
}  // namespace

// The layout keeps the address of `text`, so the description must outlive this object.
QuestionLayout::QuestionLayout(const QuestionAnswers& question, const UiTextDesc& text)
    : asked(question),
      answers{gSetting_AnswerButton(UI_TEXT_YES, kAnswerWidth, question.answer_height, &GUI_Font32),
              gSetting_AnswerButton(UI_TEXT_NO, kAnswerWidth, question.answer_height, &GUI_Font32)},
      elements{{{UI_ELEM_STATIC_TEXT, 0, question.text_y, &text},
                {UI_ELEM_BUTTON, kAnswerX[0], question.answers_y, &answers[0]},
                {UI_ELEM_BUTTON, kAnswerX[1], question.answers_y, &answers[1]}}},
      runtime{nullptr, &records[0], &records[1]},
      layout{question.screen, static_cast<std::uint32_t>(elements.size()), elements.data(), runtime.data(), nullptr}
{
}

void QuestionLayout::arm()
{
    // Only the widget handle survives; flags left from the last visit are dropped.
    records[0] = UiElementState{records[0].widget, nullptr, asked.screen, asked.yes_target, 0,
                                static_cast<std::uint32_t>(asked.yes_id)};
    records[1] = UiElementState{records[1].widget, nullptr, asked.screen, asked.no_target, 0,
                                static_cast<std::uint32_t>(asked.no_id)};
}

void ButtonPair::showOnOff(bool known, std::uint32_t chosen)
{
    for (std::size_t i = 0; i < face.size(); ++i) {
        face[i] = gCommon_OnOffButton(static_cast<int>(i));
        face[i].flags |= UI_BTN_ALWAYS_CLICKABLE | UI_BTN_COLOURED_FACE;
        // The record's target doubles as the stored value: with gSetting_OnOffRecords, `chosen` 0
        // matches record 1.
        if (known) gSetting_MarkChoice(face[i], chosen == record[i].target);
    }
}
