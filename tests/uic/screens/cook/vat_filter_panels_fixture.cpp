// The filtration panel tests' layout checks, shared by the panel families.

#include "vat_filter_panels_fixture.h"

namespace filter_panels_test {

namespace {

// Drawn records: x1 and y1 the last pixel.
bool drawn_overlap(const GUI_RECT& a, const GUI_RECT& b)
{
    // With x1 the last pixel, sharing one column counts: 0..9 and 9..20 overlap, 0..9 and 10..20
    // do not. Hence <= here and < in overlap().
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

}  // namespace

GUI_RECT view_area(Fryer f)
{
    // x1 and y1 lie one past the area, so left and right can both name 400 without sharing a
    // column.
    return f == Fryer::left    ? GUI_RECT{0, kBodyTop, 400, kBodyBottom}
           : f == Fryer::right ? GUI_RECT{400, kBodyTop, 800, kBodyBottom}
                               : GUI_RECT{0, kBodyTop, 800, kBodyBottom};
}

bool inside(const GUI_RECT& outer, const GUI_RECT& r)
{
    return r.x0 >= outer.x0 && r.y0 >= outer.y0 && r.x1 <= outer.x1 && r.y1 <= outer.y1;
}

bool overlap(const GUI_RECT& a, const GUI_RECT& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

std::string str(const GUI_RECT& r)
{
    return std::to_string(r.x0) + "," + std::to_string(r.y0) + ".." + std::to_string(r.x1) + "," + std::to_string(r.y1);
}

void expect_drawn_uncovered(const GUI_RECT& area)
{
    // These faults are asked for without the area, and each becomes a failure of its own.
    for (const std::string& f : screen_geometry_faults()) ADD_FAILURE() << f;
    // The area ends one past its last pixel but drawn records end on theirs, so 400 becomes 399
    // before the two are compared.
    const GUI_RECT last{area.x0, area.y0, area.x1 - 1, area.y1 - 1};
    std::vector<GUI_DrawnBitmap> pictures;
    for (const GUI_DrawnBitmap& b : GUI_TestView_Bitmaps()) {
        // A picture that crosses the area's edge is left out too, not just one outside it.
        if (b.rect.x0 >= last.x0 && b.rect.y0 >= last.y0 && b.rect.x1 <= last.x1 && b.rect.y1 <= last.y1)
            pictures.push_back(b);
    }
    for (const GUI_DrawnText& t : GUI_TestView_TextsIn(last)) {
        for (const GUI_DrawnBitmap& b : pictures) {
            EXPECT_FALSE(drawn_overlap(t.ink, b.rect)) << "\"" << t.text << "\" " << str(t.ink) << " on " << b.name << " "
                                                       << str(b.rect);
        }
    }
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // Starting at i + 1 takes each pair once and no picture with itself.
        for (std::size_t j = i + 1; j < pictures.size(); ++j) {
            if (pictures[i].window == pictures[j].window) continue;  // a button's face and its icon
            EXPECT_FALSE(drawn_overlap(pictures[i].rect, pictures[j].rect))
                << pictures[i].name << " " << str(pictures[i].rect) << " on " << pictures[j].name << " "
                << str(pictures[j].rect);
        }
    }
}

}  // namespace filter_panels_test
