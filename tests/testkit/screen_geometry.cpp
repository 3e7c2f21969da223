#include "testkit/screen_geometry.h"

#include "gui/test_view.h"

#include <algorithm>
#include <cstdio>
#include <regex>

namespace {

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
    char buf[192];
    std::snprintf(buf, sizeof buf, " (%dx%d at %d,%d; box %d,%d..%d,%d): %s", r.x1 - r.x0 + 1, r.y1 - r.y0 + 1, r.x0,
                  r.y0, box.x0, box.y0, box.x1, box.y1, fault);
    return std::string(kind) + " \"" + name + "\"" + buf;
}

bool exempted(const std::vector<GeometryExemption>& exempt, const std::string& name, const std::string& fault)
{
    return std::any_of(exempt.begin(), exempt.end(), [&](const GeometryExemption& e) {
        return fault.find(e.fault) != std::string::npos && std::regex_match(name, std::regex(e.name));
    });
}

}  // namespace

std::vector<std::string> screen_geometry_faults(const std::vector<GeometryExemption>& exempt)
{
    std::vector<std::string> out;
    auto fault = [&](const char* kind, const std::string& name, const GUI_RECT& r, const GUI_RECT& box,
                     const std::string& what) {
        if (!exempted(exempt, name, what)) out.push_back(describe(kind, name, r, box, what.c_str()));
    };
    const std::vector<GUI_DrawnFrame> frames = GUI_TestView_Frames();
    for (const GUI_DrawnText& t : GUI_TestView_Texts()) {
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
    for (const GUI_DrawnBitmap& b : GUI_TestView_Bitmaps()) {
        if (!inside(b.box, b.rect)) fault("bitmap", b.name, b.rect, b.box, "larger than its window");
    }
    return out;
}
