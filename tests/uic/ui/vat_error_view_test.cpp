// Vat error views: which codes show at once, wait their turn or are
// ignored, what comes back when an error clears, one-vat indexing and vats
// that do not exist.

#include "ui_fixture.h"

#include "params/param_ids.h"
#include "ui/popups.h"
#include "ui/screen_router.h"

#include <gtest/gtest.h>

namespace {

// Starts each test on the home screen of a split vat, vats 0 and 1, and reads the views from the
// trace.
class VatErrorViewTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Set before the home screen starts, so that it starts with two vats. The trace is emptied
        // afterwards, so entries from the start can't satisfy a check.
        set_param(VAT_LIB_SIZE, 1);  // split vat
        UI_StartHomeScreen();
        trace_.clear();
    }
    static void set_view(std::uint8_t vat, std::uint8_t state) { NVM_vatViewStateSet(vat, &state); }
    bool shown(const char* what) const { return trace_.contains(what); }
};

TEST_F(VatErrorViewTest, AWaitingCodeComesBackWhenTheErrorClears)
{
    // The first argument raises (1) or clears (0), then come the code and the vat.
    UI_VatErrorViewRequest(1, 42, 1, 0);
    EXPECT_EQ(UI_IsVatErrorShown(1), 1);
    EXPECT_EQ(UI_IsVatErrorShown(0), 0);
    EXPECT_TRUE(shown("error view code 42 vat 1 argument 0"));

    trace_.clear();
    UI_VatErrorViewRequest(1, 21, 1, 0);
    EXPECT_FALSE(shown("error view code 21")) << "waits while the error is shown";

    // The vat's view state decides what a clear brings back. With 2 the waiting code 21 returns,
    // now with argument 4; with 3, as in the next test, the view is emptied instead.
    set_view(1, 2);
    UI_VatErrorViewRequest(0, 42, 1, 0);
    EXPECT_EQ(UI_IsVatErrorShown(1), 0);
    EXPECT_TRUE(shown("error view code 21 vat 1 argument 4"));
}

TEST_F(VatErrorViewTest, AClearedErrorEmptiesTheViewWhenTheVatLeftItsErrorState)
{
    UI_VatErrorViewRequest(1, 8, 0, 0);
    UI_VatErrorViewRequest(1, 3, 0, 0);
    set_view(0, 3);
    trace_.clear();
    UI_VatErrorViewRequest(0, 8, 0, 0);
    EXPECT_TRUE(shown("error view code 49 vat 0"));
    // The trailing space keeps codes such as 30 or 37 from matching.
    EXPECT_FALSE(shown("error view code 3 "));
}

TEST_F(VatErrorViewTest, ClearingTheJibErrorKeepsTheFlagUntilTheRestIsDone)
{
    UI_VatErrorViewRequest(1, 37, 0, 0);
    UI_VatErrorViewRequest(1, 5, 0, 0);  // waits
    set_view(0, 2);
    trace_.clear();
    // Clearing 37 lowers the error flag but must not show the waiting 5.
    UI_VatErrorViewRequest(0, 37, 0, 0);
    // Re-raised while the flag still stood: remembered again, not shown.
    EXPECT_FALSE(shown("error view code 5 vat 0 argument 4"));
    EXPECT_EQ(UI_IsVatErrorShown(0), 0);
}

TEST_F(VatErrorViewTest, ErrorsRaisedAwayFromHomeAskForTheErrorStateLater)
{
    UI_SwitchScreen(SCREEN_MAIN_MENU);
    // Away from home the error is noted as a pending state for its vat until it is cleared. Raised
    // on the home screen, as below for vat 1, it leaves nothing pending.
    UI_VatErrorViewRequest(1, 9, 0, 0);
    EXPECT_EQ(UI_GetVatPendingState(0), 1);
    UI_ClearVatPendingState(0);
    EXPECT_EQ(UI_GetVatPendingState(0), 0);
    UI_SwitchScreen(SCREEN_HOME);
    UI_VatErrorViewRequest(1, 9, 1, 0);
    EXPECT_EQ(UI_GetVatPendingState(1), 0);
}

TEST_F(VatErrorViewTest, NoticesShowOnlyWithoutAnErrorAndClearByReenteringHome)
{
    // Records the events sent to the home screen until the test ends, so re-entries can be
    // counted.
    ScopedScreenHandler home{SCREEN_HOME, recording_handler<SCREEN_HOME>};
    UI_VatErrorViewRequest(1, 19, 0, 0);
    EXPECT_TRUE(shown("error view code 19 vat 0 argument 4"));
    UI_VatErrorViewRequest(0, 19, 0, 0);
    EXPECT_EQ(received(SCREEN_HOME, UI_EVT_ENTER).size(), 1u);
    // The notice is already gone, so a second clear must not enter the home screen again.
    UI_VatErrorViewRequest(0, 19, 0, 0);
    EXPECT_EQ(received(SCREEN_HOME, UI_EVT_ENTER).size(), 1u) << "only once";

    // Code 44 is an error and not a notice, so notice 20 may not replace it.
    UI_VatErrorViewRequest(1, 44, 0, 0);
    trace_.clear();
    UI_VatErrorViewRequest(1, 20, 0, 0);
    EXPECT_FALSE(shown("error view code 20"));
}

TEST_F(VatErrorViewTest, TheSystemPopupCodeAndIgnoredCodes)
{
    UI_VatErrorViewRequest(1, 25, 0, 0);
    EXPECT_TRUE(shown("system error popup 25"));
    UI_VatErrorViewRequest(0, 25, 0, 0);
    EXPECT_TRUE(shown("system error popup closed"));
    trace_.clear();
    // Includes 49, which the view shows by itself when it is emptied but which a request can't ask
    // for. None of the codes may set the error flag either.
    for (std::uint32_t code : {15u, 16u, 17u, 24u, 26u, 29u, 30u, 31u, 35u, 38u, 41u, 49u, 200u}) {
        UI_VatErrorViewRequest(1, code, 0, 0);
    }
    EXPECT_FALSE(shown("error view code"));
    EXPECT_EQ(UI_IsVatErrorShown(0), 0);
}

TEST_F(VatErrorViewTest, OneVatFryersUseIndexZeroWhateverVatIsNamed)
{
    // The request names vat 1 but the view is shown for vat 0, and every index then reads that one
    // flag.
    set_param(VAT_LIB_SIZE, 0);
    UI_VatErrorViewRequest(1, 11, 1, 0);
    EXPECT_TRUE(shown("error view code 11 vat 0"));
    EXPECT_EQ(UI_IsVatErrorShown(0), 1);
    EXPECT_EQ(UI_IsVatErrorShown(1), 1);
    EXPECT_EQ(UI_IsVatErrorShown(2), 1);
}

TEST_F(VatErrorViewTest, VatsAboveOneAreIgnoredOnASplitVat)
{
    // Vat 2 is just past the end and 200 is far past it. Reading and clearing such vats must be
    // harmless too, and the two real vats stay without an error.
    UI_VatErrorViewRequest(1, 11, 2, 0);
    UI_VatErrorViewRequest(1, 11, 200, 0);
    EXPECT_FALSE(shown("error view code"));
    EXPECT_EQ(UI_IsVatErrorShown(2), 0);
    EXPECT_EQ(UI_GetVatPendingState(7), 0);
    UI_ClearVatPendingState(9);
    EXPECT_EQ(UI_IsVatErrorShown(0), 0);
    EXPECT_EQ(UI_IsVatErrorShown(1), 0);
}

}  // namespace
