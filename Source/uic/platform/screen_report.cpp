/*
 * Builds one string from the texts the GUI kit recorded for a frame and compares it with the
 * string last published in g_last. If they differ, the new string goes to a side file, its unseen
 * lines go to the log, and a rename then publishes it. g_last moves on only when that rename
 * succeeds, so a publication that failed is tried again after a later frame. With the switch off,
 * a frame costs one atomic load.
 */
#include "platform/screen_report.h"

#include "gui/test_view.h"
#include "platform/install_root.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::atomic<bool> g_enabled{false};
std::string g_last;  // GUI task only

std::string report_text()
{
    std::string out;
    for (const GUI_DrawnText& t : GUI_TestView_Texts()) {
        char head[64];
        std::snprintf(head, sizeof head, "%d %d %d %d ", t.rect.x0, t.rect.y0, t.rect.x1, t.rect.y1);
        out += head;
        // Escaping keeps a text on one line, which lines_of and the line-by-line comparison rely
        // on.
        for (char c : t.text)
            out += c == '\n' ? std::string("\\n") : std::string(1, c);
        out += '\n';
    }
    return out;
}

// The views point into the caller's string, which must outlive them. "a\nb\n" gives "a" and "b",
// with no empty line after the last break.
std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        out.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return out;
}

// The lines of report that last did not have.
std::string appeared(const std::string& report, const std::string& last)
{
    // Lines are compared whole, rectangle included, so a text that only moved counts as new.
    const std::vector<std::string_view> was = lines_of(last);
    const std::set<std::string_view> before(was.begin(), was.end());
    std::string out;
    for (std::string_view line : lines_of(report))
        if (before.count(line) == 0) {
            out += line;
            out += '\n';
        }
    return out;
}

void append_to_log(const std::string& lines)
{
    if (lines.empty())
        return;
    std::FILE* f = std::fopen(root_path(SCREEN_LOG_PATH).c_str(), "a");
    if (f == nullptr)
        return;
    std::fwrite(lines.data(), 1, lines.size(), f);
    std::fclose(f);
}

}  // namespace

void screen_report_init()
{
    const char* setting = std::getenv("UIC_SCREEN_TEXTS");
    const bool on = setting != nullptr && std::strcmp(setting, "1") == 0;
    g_enabled.store(on);
    if (on)
        GUI_TestView_Enable(1);
}

bool screen_report_enabled() { return g_enabled.load(); }

void screen_report_frame_copied()
{
    if (!g_enabled.load())
        return;
    std::string text = report_text();
    if (text == g_last)
        return;
    const std::string path = root_path(SCREEN_REPORT_PATH);
    const std::string aside = path + ".new";
    std::FILE* f = std::fopen(aside.c_str(), "w");
    if (f == nullptr)
        return;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered bytes may fail to reach the disk only at fclose, so its result counts too; it is
    // tested first so that the file is closed even after a short write.
    if (std::fclose(f) != 0 || !ok)
        return;
    // The log first: whatever a reader finds in the report is in the log already.
    append_to_log(appeared(text, g_last));
    if (std::rename(aside.c_str(), path.c_str()) == 0)
        g_last = std::move(text);
}
