/*
 * Checks the rectangles the GUI kit's test view recorded while the screen was drawn, and turns
 * each misfit into one line of text. Copies of the recorded texts and frames are first thinned of
 * what an overlay covers, then texts, windows and bitmaps are compared with their boxes, the
 * screen and the reserved bands. Findings pass through one lambda, which drops the exempted ones
 * and describes the rest. Nothing is kept here between calls.
 */
#include "testkit/screen_geometry.h"

#include "gui/test_view.h"

#include <algorithm>
#include <cstdio>
#include <regex>

namespace {

// Both corners belong to a rectangle, so a result with x0 > x1 or y0 > y1 means no overlap, and
// callers must test for it. A shared edge pixel does count: 0..10 and 10..20 give 10..10.
GUI_RECT intersect(const GUI_RECT& a, const GUI_RECT& b)
{
    return GUI_RECT{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

bool inside(const GUI_RECT& outer, const GUI_RECT& inner)
{
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

std::string describe(const char* kind, const std::string& name, const GUI_RECT& r, const GUI_RECT& box,
                     const char* fault)
{
    // The + 1 turns inclusive corners into a size: 10..19 is 10 pixels wide. A long fault text is
    // cut to fit the buffer, while the name is added outside it and stays whole.
    char buf[192];
    std::snprintf(buf, sizeof buf, " (%dx%d at %d,%d; box %d,%d..%d,%d): %s", r.x1 - r.x0 + 1, r.y1 - r.y0 + 1, r.x0,
                  r.y0, box.x0, box.y0, box.x1, box.y1, fault);
    return std::string(kind) + " \"" + name + "\"" + buf;
}

bool exempted(const std::vector<GeometryExemption>& exempt, const std::string& name, const std::string& fault)
{
    // An entry forgives only when both halves agree. The cheap substring test comes first, so a
    // pattern is compiled only for entries whose fault part already matches.
    return std::any_of(exempt.begin(), exempt.end(), [&](const GeometryExemption& e) {
        return fault.find(e.fault) != std::string::npos && std::regex_match(name, std::regex(e.name));
    });
}

// Whether a window is the owner or lies inside it.
bool within(WM_HWIN win, WM_HWIN owner)
{
    // Climbs the parent chain until it meets the owner or runs out of handles. An owner of 0 gives
    // false at once.
    for (; owner != 0 && win > 0; win = WM_GetParent(win)) {
        if (win == owner) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> screen_geometry_faults(const std::vector<GeometryExemption>& exempt,
                                                const std::vector<ReservedBand>& bands, WM_HWIN overlay)
{
    std::vector<std::string> out;
    auto fault = [&](const char* kind, const std::string& name, const GUI_RECT& r, const GUI_RECT& box,
                     const std::string& what) {
        if (!exempted(exempt, name, what)) out.push_back(describe(kind, name, r, box, what.c_str()));
    };
    std::vector<GUI_DrawnFrame> frames = GUI_TestView_Frames();
    std::vector<GUI_DrawnText> texts = GUI_TestView_Texts();
    if (overlay > 0) {
        GUI_RECT over{};
        WM_GetWindowRect(overlay, &over);
        // One covered pixel is enough to drop an item, unless it belongs to the overlay's own
        // windows.
        auto hidden = [&](WM_HWIN window, const GUI_RECT& r) {
            const GUI_RECT on = intersect(over, r);
            return !within(window, overlay) && on.x0 <= on.x1 && on.y0 <= on.y1;
        };
        std::erase_if(texts, [&](const GUI_DrawnText& t) { return hidden(t.window, t.ink); });
        std::erase_if(frames, [&](const GUI_DrawnFrame& f) { return hidden(f.window, f.rect); });
    }
    const GUI_RECT screen{0, 0, LCD_GetXSize() - 1, LCD_GetYSize() - 1};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const GUI_DrawnText& t = texts[i];
        if (!inside(screen, t.ink)) fault("text", t.text, t.ink, screen, "leaves the screen");
        // Looks back at earlier texts only, so a colliding pair is reported once, under the later
        // one.
        for (std::size_t j = 0; j < i; ++j) {
            const GUI_RECT on = intersect(texts[j].ink, t.ink);
            if (on.x0 <= on.x1 && on.y0 <= on.y1)
                fault("text", t.text, t.ink, texts[j].ink, "drawn over the text \"" + texts[j].text + "\"");
        }
        for (const ReservedBand& b : bands) {
            const GUI_RECT on = intersect(b.rect, t.ink);
            // The second test is the only way in for a band without an owner.
            const bool own = within(t.window, b.owner) || inside(b.rect, t.box);
            if (on.x0 <= on.x1 && on.y0 <= on.y1 && !own)
                fault("text", t.text, t.ink, b.rect, std::string("drawn over the ") + b.name);
        }
        // Overlapped texts are left out here because they get their own fault at the end of the
        // loop.
        if (!t.overlapped && !GUI_TestView_TextShows(t))
            fault("text", t.text, t.ink, t.box, "reported but not visible in the frame");
        // Ink may lie wholly outside a frame or wholly within its inner rectangle. The first frame
        // it touches ends the search, so a text yields at most one such fault.
        for (const GUI_DrawnFrame& f : frames) {
            const GUI_RECT on = intersect(f.rect, t.ink);
            if (on.x0 <= on.x1 && on.y0 <= on.y1 && !inside(f.inner, t.ink)) {
                fault("text", t.text, t.ink, f.inner, "touches the frame around it");
                break;
            }
        }
        if (!inside(t.box, t.ink))
            fault("text", t.text, t.ink, t.box, "does not fit at the " + std::to_string(t.font_height) + "-pixel font");
        if (t.overlapped) fault("text", t.text, t.ink, t.box, "partly under a window above it");
    }
    // A window of the screen that reaches into a band with a window of its
    // own lies under it (backgrounds that hold the whole band excepted).
    const GUI_RECT screen_area{0, 0, LCD_GetXSize() - 1, LCD_GetYSize() - 1};
    // The window is clipped to the screen first, so running off the screen's edge does not count
    // as being cut by its parent.
    for (const GUI_ShownWindow& w : GUI_TestView_Windows()) {
        if (!inside(w.area, intersect(w.rect, screen_area)))
            fault("window", std::to_string(w.window), w.rect, w.area, "cut by the window it lies in");
        for (const ReservedBand& b : bands) {
            const GUI_RECT on = intersect(b.rect, w.area);
            if (b.owner == 0 || within(w.window, b.owner) || on.x0 > on.x1 || on.y0 > on.y1 || inside(w.area, b.rect))
                continue;
            fault("window", std::to_string(w.window), w.area, b.rect, std::string("reaches under the ") + b.name);
        }
    }
    for (const GUI_DrawnBitmap& b : GUI_TestView_Bitmaps()) {
        if (!inside(b.box, b.rect)) fault("bitmap", b.name, b.rect, b.box, "larger than its window");
    }
    return out;
}
