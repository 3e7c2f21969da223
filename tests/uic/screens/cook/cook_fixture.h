#pragma once
// The home screen under test: the desktop started as at start-up, a product
// library with names, set points and icons, the vat stack stood in by the
// calls it makes (the glue functions and the parameters the screens read)
// and by its objects, started but never switched on (both vat managers,
// both heating-control boards and the valve-interface board, without a
// Modbus line), and a recorder of the keys the screen publishes.

#include "uic/ui/ui_fixture.h"

#include "control/keys/key_events.h"
#include "control/boards/sib_board.h"
#include "control/boards/vib_board.h"
#include "gui/test_view.h"
#include "qf/qf.h"

#include <cstdint>
#include <string>
#include <vector>

// Records every key press published.
class KeyRecorder : public QActive {
public:
    KeyRecorder() : QActive(&KeyRecorder::initial) {}
    std::vector<std::uint32_t> keys;

private:
    QState initial(QEvt const*);
    QState recording(QEvt const* e);
};

class VatSubView;

// A fryer's shape as the vat panel tests name it: a half of a split fryer,
// or one full vat.
enum class Fryer { left, right, full };
const char* name(Fryer f);

class CookTest : public UiTest {
protected:
    void SetUp() override;

    // The fryer: one full vat or a split vat, the basket configuration and
    // the lane layout code.
    static void configure(bool split, std::uint32_t basket_config, std::uint32_t lane_layout);
    // The same for a fryer's shape: one lane a basket when split, every
    // basket when full, the first lane layout.
    static void configure(Fryer f);
    // The vat of a shape (a full fryer's is the right one) and its view
    // index (0 left, 1 right).
    static std::uint32_t vat_of(Fryer f) { return f == Fryer::left ? 0 : 1; }
    static std::uint32_t index_of(Fryer f) { return f == Fryer::right ? 1 : 0; }
    // Products 0..11 with names, set points and icons; lane n holds product n.
    static void fill_library(std::int32_t set_point = 350);
    // Starts the desktop and the home screen, then paints.
    void start();
    // GUI passes and the home screen's short timers.
    static void settle();
    // The whole screen drawn again, then settle().
    static void redraw();

    // ---- the vat stack's calls -------------------------------------------
    // The view of a vat (the vat manager's and the UI machine's setters).
    static void view_cook(std::uint32_t vat);
    // A lane's code, times and redraw, as the lane sub-machine sends them.
    static void lane(std::uint32_t basket, std::uint32_t code, std::int32_t remaining = 0, std::int32_t total = 0);
    // The heating board's readings (tenths of a degree F) and the vat state;
    // for the cooking codes 9 and 12 the vat's busy flag says which.
    void vat_reading(std::uint8_t vat, std::uint16_t actual, std::uint16_t set_point, std::uint8_t state);
    // The status word of valve 0..3 as the valve-interface board reports it.
    void valve_status(std::uint8_t valve, std::uint16_t status);
    // Events posted to a vat's manager and not yet taken.
    std::size_t vat_posts(std::uint8_t vat);

    // ---- what the screen shows -----------------------------------------------
    // The texts drawn inside a rectangle (screen coordinates).
    static std::vector<std::string> texts_in(const GUI_RECT& r);
    static bool drawn(const std::string& text);
    // The first line of a text is shown (texts are drawn line by line).
    static bool shows(std::uint16_t text_id);
    // The elements a vat view shows at a view index (0 left, 1 right).
    static std::vector<std::uint32_t> shown(const VatSubView& view, std::uint32_t index);
    // The lane button of a place (0 when none).
    static WM_HWIN lane_button(std::uint32_t place);
    static GUI_RECT lane_area(std::uint32_t place);

    // Keys published since the last call.
    std::vector<std::uint32_t> published_keys();

    KeyRecorder keys_;
    SibBoard sib0_{0, nullptr};
    SibBoard sib1_{1, nullptr};
    VibBoard vib_{nullptr};
};
