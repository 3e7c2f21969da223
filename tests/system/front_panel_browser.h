#pragma once
// The front page in a real browser (headless Chromium): the fixture that starts
// the fryer, opens its front page and clicks on it where the panel shows a
// screen point. Browser tests of every road derive from it.
#include "filterboard/filter_board.h"
#include "front_panel.h"
#include "headless_browser.h"
#include "panel_frame.h"
#include "system_fixture.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

namespace system_test {

using Json = nlohmann::json;

constexpr std::uint8_t kBoard = 0;
constexpr int kBorder = 12;  // the page's frame round the picture
constexpr int kHoldMs = 150;

// FNV-1a over the picture's R, G and B bytes: the same sum in the page and here.
constexpr std::uint32_t kFnvBasis = 2166136261U;
constexpr std::uint32_t kFnvPrime = 16777619U;

constexpr const char* kPageHash = R"JS((() => {
  const img = document.getElementById('screen');
  if (!img || !img.complete || img.naturalWidth !== 1024 || img.naturalHeight !== 600) return -1;
  const c = document.createElement('canvas');
  c.width = 1024; c.height = 600;
  const g = c.getContext('2d');
  g.drawImage(img, 0, 0);
  const d = g.getImageData(0, 0, 1024, 600).data;
  let h = 2166136261 >>> 0;
  for (let i = 0; i < d.length; i += 4) {
    h = Math.imul(h ^ d[i], 16777619) >>> 0;
    h = Math.imul(h ^ d[i + 1], 16777619) >>> 0;
    h = Math.imul(h ^ d[i + 2], 16777619) >>> 0;
  }
  return h;
})())JS";

// The page's filter pan control, once the page has shown it.
constexpr const char* kPanRect = R"JS((() => {
  const b = document.getElementById('pan');
  if (!b || b.hidden) return null;
  const r = b.getBoundingClientRect();
  return {left: r.left, top: r.top, width: r.width, height: r.height};
})())JS";

constexpr const char* kPictureRect = R"JS((() => {
  const r = document.getElementById('screen').getBoundingClientRect();
  return {left: r.left, top: r.top, width: r.width, height: r.height};
})())JS";

class FrontPanelBrowserTest : public SystemTest {
protected:
    void SetUp() override
    {
        if (HeadlessBrowser::program().empty())
            GTEST_SKIP() << "no Chromium on this machine (scripts/setup.sh installs it)";
    }
    // The fryer started and its front page open in the browser.
    void open_page()
    {
        start();
        ASSERT_TRUE(wait_home(kBoard));
        attach_page();
    }
    // The front page of a fryer already started, opened in the browser.
    void attach_page()
    {
        panel_ = std::make_unique<FrontPanel>(fryer().board_root(kBoard), 0);
        if (simfib::FilterBoard* board = fryer().filter_board())
            panel_->set_filter_pan({[board] { return board->pan_out(); }, [board](bool out) { board->set_pan_out(out); }});
        ASSERT_TRUE(panel_->start());
        browser_ = std::make_unique<HeadlessBrowser>(fryer().root() + "/browser");
        ASSERT_TRUE(browser_->start()) << browser_->log();
        ASSERT_TRUE(browser_->open(panel_->url())) << browser_->log();
    }
    void TearDown() override
    {
        browser_.reset();
        if (panel_)
            panel_->stop();
    }

    // The picture the page shows, -1 while it has none.
    std::int64_t page_hash()
    {
        const std::optional<Json> v = browser_->evaluate(kPageHash);
        return v && v->is_number() ? v->get<std::int64_t>() : -1;
    }
    // The picture on the panel now, as bright as its backlight shows it.
    std::int64_t frame_hash()
    {
        std::vector<std::uint8_t> frame;
        if (!panel_read_frame(fryer().board_root(kBoard) + "/dev/fb0", frame))
            return -2;
        const unsigned shade = panel_backlight_shade(fryer().board_root(kBoard));
        std::uint32_t h = kFnvBasis;
        for (std::size_t i = 0; i + 1 < frame.size(); i += 2)
            for (std::uint8_t c : panel_rgb(frame[i], frame[i + 1]))
                h = (h ^ (c * shade / PANEL_FULL_SHADE)) * kFnvPrime;
        return h;
    }
    // The page shows a picture the panel showed while waiting: a screen that
    // counts down changes each second, and a loaded page may be a frame
    // behind the panel whenever the two are compared.
    bool page_shows_panel()
    {
        std::set<std::int64_t> shown;
        return wait_until(
            [&] {
                shown.insert(frame_hash());
                const std::int64_t page = page_hash();
                shown.insert(frame_hash());
                return page >= 0 && shown.count(page) > 0;
            },
            WAIT_MS);
    }

    // A click on the page where the panel shows a screen point (800 x 480).
    void click_screen(int x, int y, int hold_ms = kHoldMs)
    {
        const std::optional<Json> r = browser_->evaluate(kPictureRect);
        ASSERT_TRUE(r && r->is_object()) << browser_->log();
        const double inner_w = (*r)["width"].get<double>() - 2 * kBorder;
        const double inner_h = (*r)["height"].get<double>() - 2 * kBorder;
        // Page pixels per screen point: the panel's 1024 x 600 shown in the
        // picture, the screen's 800 x 480 scaled onto the panel.
        const double px = (*r)["left"].get<double>() + kBorder + (x + 0.5) * inner_w / 800.0;
        const double py = (*r)["top"].get<double>() + kBorder + (y + 0.5) * inner_h / 480.0;
        ASSERT_TRUE(browser_->click(px, py, hold_ms));
    }

    // The page's filter pan control clicked until the filter board has the
    // pan where it is wanted (out: pulled).
    void click_filter_pan(bool out)
    {
        simfib::FilterBoard* board = fryer().filter_board();
        ASSERT_NE(board, nullptr);
        const bool moved = wait_until(
            [&] {
                if (board->pan_out() == out)
                    return true;
                const std::optional<Json> r = browser_->evaluate(kPanRect);
                if (r && r->is_object())
                    browser_->click((*r)["left"].get<double>() + (*r)["width"].get<double>() / 2,
                                    (*r)["top"].get<double>() + (*r)["height"].get<double>() / 2, kHoldMs);
                return wait_until([&] { return board->pan_out() == out; }, 1000);
            },
            WAIT_MS);
        const std::optional<Json> control = browser_->evaluate(
            "JSON.stringify([document.getElementById('pan').outerHTML, window.innerWidth, window.innerHeight])");
        ASSERT_TRUE(moved) << "the filter pan not " << (out ? "pulled" : "put back") << ": "
                           << (control ? control->dump() : "no page") << "\n" << browser_->log();
    }

    std::unique_ptr<FrontPanel> panel_;
    std::unique_ptr<HeadlessBrowser> browser_;
};

}  // namespace system_test
