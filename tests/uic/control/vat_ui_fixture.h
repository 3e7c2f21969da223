#pragma once
// The per-vat UI machines on the vat managers of the vat fixture (the real
// board objects on a scripted line), with the key path (remote-control
// object and key monitor), the audio object and the error manager. Keys are
// pressed as the screens press them; the tunes the machines request and
// release are read from the trace. Every test ends with both vats switched
// off, and then no machine may hold a tune and the audio object may count no
// request.

#include "vat_fixture.h"
#include "vat_objects.h"

#include "control/audio/audio_ao.h"
#include "control/keys/key_monitor.h"
#include "control/keys/remote_control.h"
#include "control/vat_ui/vat_ui.h"
#include "testkit/can_capture.h"
#include "testkit/temp_root.h"

#include <optional>
#include <string>
#include <vector>

struct ProductSetup {
    std::uint16_t cook_time = 60;  // seconds
    std::uint16_t set_point = VAT_TEST_SET_POINT;
    std::uint16_t hold_time = 0;
    std::uint16_t first_shake = 0;
    std::uint16_t second_shake = 0;  // the product's: seconds from the start
    std::uint8_t flex = 0;
};

class VatUiTest : public VatTest {
protected:
    // A one-vat fryer (the machine of vat 1 owns every lane) or a split one.
    explicit VatUiTest(bool split = false);
    ~VatUiTest() override;
    void TearDown() override;

    VatUi& ui_of(std::uint8_t id) { return id == 0 ? *vui0 : *vui1; }
    // Presses a key as a screen button does and lets the objects run.
    void press(std::uint32_t key);
    void product(std::uint8_t p, const ProductSetup& setup);
    static void lane_product(std::uint32_t lane, std::int8_t p);
    static std::uint32_t lane_state(std::uint32_t lane);
    // The vat switched on by its on/off key, run until its machine is ready
    // and the lanes had their first tick (the oil at the set point).
    void switch_on_ready(std::uint8_t id);
    bool ui_in(std::uint8_t id, const std::string& state) const;
    // "+n" for a tune requested, "-n" for one released, in order, since the
    // last call.
    std::vector<std::string> tunes();
    // The cook status codes the lane sent on CAN since the last clear.
    std::vector<std::uint8_t> cook_statuses(std::uint32_t lane) const;

    TempRoot root;
    CanCapture can;
    KeyMonitor monitor;
    RemoteControlAO remote;
    std::optional<VatUi> vui1;
    std::optional<VatUi> vui0;
    std::size_t tune_lines_seen = 0;
};
