// A pad change the filter board raises in idle, walked on the front page: the
// filter pan pulled and put back with the page's pan control while the alert
// tune follows it (heard in the sound file), the board's change-filter-paper
// steps, and the vat-full question answered by a click.
#include "filter_menu_walk.h"
#include "front_panel_browser.h"

#include <cstdlib>

namespace system_test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kNode = 1u << kBoard;  // the board's node mask, right vat
constexpr const char* kChangePaper = "CHANGE FILTER PAPER";
constexpr const char* kFryPotFull = "IS FRY POT FULL OF OIL ?";
constexpr std::size_t kBeepFrames = 48000 * 500 / 1000;  // one 500 ms beep of the filtration alert
constexpr int kQuietMs = 2000;  // longer than the alert's beep and pause together

class FrontPanelPadChangeTest : public FilterMenuWalk<FrontPanelBrowserTest> {
protected:
    simfib::FilterBoard& board() { return *fryer().filter_board(); }
    std::size_t sound_frames() const { return sound_left(kBoard).size(); }
    std::size_t count_traced(const std::string& text) const
    {
        const std::string t = trace(kBoard);
        std::size_t n = 0;
        for (std::size_t at = t.find(text); at != std::string::npos; at = t.find(text, at + 1))
            ++n;
        return n;
    }
    // The sound file no longer growing for a whole beep-and-pause: what it
    // holds then.
    std::size_t quiet_sound()
    {
        std::size_t last = sound_frames();
        auto since = std::chrono::steady_clock::now();
        const bool quiet = wait_until(
            [&] {
                const std::size_t now = sound_frames();
                if (now != last) {
                    last = now;
                    since = std::chrono::steady_clock::now();
                }
                return std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(kQuietMs);
            },
            WAIT_MS);
        EXPECT_TRUE(quiet) << "the alert still sounds";
        return last;
    }
    // The pitch of the frames from `from` on, as zero crossings a second.
    double crossings_per_second(std::size_t from) const
    {
        const std::vector<std::int16_t> s = sound_left(kBoard);
        if (s.size() <= from + 1)
            return 0;
        int n = 0;
        for (std::size_t i = from + 1; i < s.size(); ++i)
            n += (s[i - 1] < 0) != (s[i] < 0) ? 1 : 0;
        return n * 48000.0 / static_cast<double>(s.size() - from);
    }
};

TEST_F(FrontPanelPadChangeTest, ThePadChangeAlertFollowsThePanPulledAndPutBackOnThePageAndEndsOnTheVatFullClick)
{
    make_fryer({kBoard}, 20.0);
    load_settings(kBoard);
    NVM_paramSetValue(ATO_ENABLE, 0);
    NVM_flushDirtyGroups();
    sound_to_file(kBoard);
    start_peers();
    start_controllers();
    ASSERT_TRUE(wait_home(kBoard));
    // Found during a sequence, the filter board is reset: found first.
    ASSERT_TRUE(wait_traced(kBoard, "filter board present", START_MS));
    wait_settled([&] { return count_traced("Vat off entry"); }, WAIT_MS);
    attach_page();
    if (HasFatalFailure())
        return;
    const Press click = [&](int x, int y) { click_screen(x, y); };

    // The board asks for the pad change: the alert on the filtration screen, its tune sounding.
    const std::size_t before = sound_frames();
    board().run(simfib::pad_change_request(kNode));
    ASSERT_TRUE(wait_screen(kBoard, kChangePaper)) << trace(kBoard);
    ASSERT_TRUE(wait_traced(kBoard, "Play_Tune 2")) << trace(kBoard);
    ASSERT_TRUE(wait_until([&] { return sound_frames() >= before + 2 * kBeepFrames; }, WAIT_MS))
        << "the alert repeats while the pan is in";
    const double pitch = crossings_per_second(before);
    EXPECT_GT(pitch, 1000.0);
    snapshot("pad_change_alert.png");
    ASSERT_TRUE(page_shows_panel());

    // The pan pulled on the page: the alert falls silent and stays so.
    ASSERT_NO_FATAL_FAILURE(click_filter_pan(true));
    ASSERT_TRUE(wait_traced(kBoard, "Stop_Tune 2")) << trace(kBoard);
    const std::size_t silent = quiet_sound();
    EXPECT_TRUE(shows(kBoard, kChangePaper)) << "the alert stays on the screen";
    EXPECT_EQ(count_traced("Play_Tune 2"), 1u);

    // Put back: the alert sounds again.
    ASSERT_NO_FATAL_FAILURE(click_filter_pan(false));
    ASSERT_TRUE(wait_until([&] { return count_traced("Play_Tune 2") == 2; }, WAIT_MS)) << trace(kBoard);
    ASSERT_TRUE(wait_until([&] { return sound_frames() >= silent + kBeepFrames; }, WAIT_MS));
    EXPECT_NEAR(crossings_per_second(silent), pitch, pitch / 10) << "the same alert";

    // The pan pulled again for the change: the board asks for it out and for
    // the paper, each on the filtration screen.
    ASSERT_NO_FATAL_FAILURE(click_filter_pan(true));
    board().run({simfib::status_to(kNode, simfib::STATUS_REMOVE_PAN, simfib::TIMEOUT_NONE, 300ms)});
    ASSERT_TRUE(wait_traced(kBoard, "filtration error screen step 7")) << trace(kBoard);
    ASSERT_TRUE(wait_screen(kBoard, "REMOVE PAN")) << trace(kBoard);
    ASSERT_TRUE(wait_until([&] { return count_traced("Stop_Tune 2") == 2; }, WAIT_MS)) << trace(kBoard);
    snapshot("pad_change_remove_pan.png");
    board().run({simfib::status_to(kNode, simfib::STATUS_CHANGE_PAPER, simfib::TIMEOUT_NONE, 300ms)});
    ASSERT_TRUE(wait_traced(kBoard, "filtration error screen step 8")) << trace(kBoard);
    snapshot("pad_change_paper.png");
    const std::size_t changing = quiet_sound();

    // The pan back with new paper: the board asks on the vat's view whether
    // the pot is full; the click on YES ends the change.
    ASSERT_NO_FATAL_FAILURE(click_filter_pan(false));
    board().run({simfib::prompt_to(kNode, 300ms)});
    ASSERT_TRUE(wait_screen(kBoard, kFryPotFull)) << trace(kBoard);
    snapshot("pad_change_vat_full.png");
    EXPECT_EQ(sound_frames(), changing) << "no alert once the board has taken the change on";
    ASSERT_TRUE(answer(kBoard, "YES", kFryPotFull, click)) << trace(kBoard);
    ASSERT_TRUE(wait_traced(kBoard, "filtration error restore vat 0")) << trace(kBoard);
    // The answer may still be on its way over the bus when the view restores.
    EXPECT_TRUE(wait_until([&] { return !board_answers().empty(); }, WAIT_MS));
    EXPECT_EQ(board_answers(), (std::vector<std::uint8_t>{simfib::ANSWER_YES}));
    EXPECT_TRUE(wait_home(kBoard, WAIT_MS)) << "the vat's powered-off view back";
    EXPECT_EQ(count_traced("Play_Tune 2"), count_traced("Stop_Tune 2")) << "no alert left held";
    snapshot("pad_change_done.png");
    EXPECT_TRUE(page_shows_panel());
}

}  // namespace
}  // namespace system_test
