#pragma once
// The desktop window behind every screen and the UI start-up: the status
// strip (time of day, date, the screen title, the status letters and the
// cooks-remaining counter), the background and, on the home screen, the
// vats' heat indicators; and the small always-on-top status windows (the
// top-off alert, the auto-top-off icon, the oil-quality button, the sampling
// icon and a vat's request icon). The active objects switch the icons from
// their threads; that only changes flags and marks areas for redraw.

#include "gui/wm.h"

#include <cstddef>
#include <cstdint>

// The start-up screen's handler (run once by the start-up code): language
// check, texts, UTF-8 text, white screen, the drawing locks. Returns 0.
int UI_InitDisplay(std::size_t size, const void* event);
// Starts the desktop, the header bar, the main screen window and the home
// screen. Returns -1.
int UI_StartDesktop();
// The desktop's window callback.
void UI_DesktopCb(WM_MESSAGE* msg);

// The 800x480 screen background, unpacked once (nullptr when it does not
// unpack).
const GUI_BITMAP* UI_DesktopBackground();

// ---- status strip ----------------------------------------------------------------
// Marks the date and time areas for redraw and, with no_draw 0, draws them.
void UI_DrawStatusBarDateTime(std::uint8_t no_draw);
// The date and the time texts as the status strip shows them.
const char* UI_StatusDateText();
const char* UI_StatusTimeText();
// The desktop's title: the active recipe group's name, "ALL RECIPES" or "CREW MODE".
const char* UI_DesktopTitleText();
// The name of a recipe group in the current language ("ALL RECIPES" for 0).
const char* UI_GetMenuNameText(std::uint32_t group);
void UI_StatusIconShow();
void UI_StatusIconHide();
void UI_DemoModeIconShow();
void UI_DemoModeIconHide();
void UI_UpdateCooksRemainingIndicator();
// The counter as shown ("" while hidden) and its colour.
const char* UI_CooksRemainingText();
GUI_COLOR UI_CooksRemainingColour();

// ---- heat indicators ---------------------------------------------------------------
void UI_HeatIndicatorShow(std::uint8_t vat);
void UI_HeatIndicatorRemove(std::uint8_t vat);
std::uint8_t UI_HeatIndicatorIsShown(std::uint8_t vat);

// ---- status windows ------------------------------------------------------------------
void UI_TopOffOilEmptyAlertShow();
void UI_TopOffOilEmptyAlertHide();
void UI_AtoIconShow();
void UI_AtoIconHide();
void UI_BlinkStatusWindows();
void UI_OqsButtonCreate();
void UI_OqsButtonDelete();
WM_HWIN UI_OqsButtonWindow();
// The OQS button's square colour and text colour for a reading and state.
GUI_COLOR UI_OqsColour(std::uint32_t state, std::int32_t reading_tenths, std::int32_t soon_tenths,
                       std::int32_t now_tenths);
GUI_COLOR UI_OqsTextColour(std::uint32_t state, std::int32_t reading_tenths, std::int32_t soon_tenths,
                           std::int32_t now_tenths);
void UI_TpmSamplingIconShow(std::uint8_t vat);
void UI_TpmSamplingIconHide();
void UI_VatPopupCreate(std::uint32_t vat);
void UI_VatPopupRedraw();
void UI_VatPopupDelete(std::uint32_t vat);
void UI_CheckOqsReadingDue();
// The OQS badge flags.
void UI_SetOqsBadgeVisible(std::uint8_t value);
std::uint8_t UI_IsOqsBadgeVisible();
void UI_SetOqsShownToday(std::uint8_t value);
// The cloud blink flag: no fresh oil life came from the cloud (set by the
// oil-life decision).
std::uint8_t UI_IsOqsCloudBlink();
void UI_SetOqsCloudBlink(std::uint8_t value);

// The status windows' handles (0 when none), for tests.
WM_HWIN UI_TopOffAlertWindow();
WM_HWIN UI_AtoIconWindow();
WM_HWIN UI_SamplingIconWindow();
WM_HWIN UI_VatPopupWindow();

// Every flag and window handle back to its start (tests).
void UI_DesktopReset();
void UI_StatusWindowsReset();
