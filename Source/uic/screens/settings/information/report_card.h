#pragma once
// The report card: the choice of report (94) and the report drawn as a
// band and coloured boxes (95), always for vat 1. GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

int gEvReportCardHandler(std::size_t size, const UiEvent* event);         // 94
int gEvReportCardReportsHandler(std::size_t size, const UiEvent* event);  // 95

// The information menu's REPORT CARD button: the choice screen back to its
// first set of shown elements.
void gReportCard_Init();

// The report values, loaded when the choice screen is left through a row.
struct ReportCardValues {
    std::uint8_t type;  // 0 today, 1 yesterday, 2 week
    std::uint8_t grade;
    std::uint8_t filter_percent;
    std::uint8_t utilization;
    std::uint8_t oil_status;
    std::uint8_t oqs_state;
};
void gReportCard_Load(std::uint8_t type);
const ReportCardValues& gReportCard_Values();

// What one box shows: its fill colour and its two text lines.
struct ReportCardBox {
    std::uint32_t colour;  // 0xBBGGRR
    const char* title;
    const char* value;  // may be empty
    bool left_aligned;
};
// Boxes 1..4 of the loaded report (box 4 of the weekly report: colour 0).
ReportCardBox gReportCard_Box(std::uint32_t box);
// The band's texts: "Fryer Grade 'A'" and the date line.
const char* gReportCard_GradeText();
const char* gReportCard_DateText();

void gReportCard_Reset();
