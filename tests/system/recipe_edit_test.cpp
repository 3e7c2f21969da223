// A recipe programmed on board 0 of a two-board fryer (the walk of
// recipe_walk.h): its change alerts on the bus, and after "SAVED" the
// product's record passed by the gateway to board 1, whose library then holds
// the new name (its first four characters, as the record carries) and times.
#include "params/product_library.h"
#include "platform/byte_order.h"
#include "recipe_walk.h"

#include <cstring>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr std::uint8_t kOther = 1;

class RecipeEditSystemTest : public RecipeWalk<SystemTest> {
protected:
    // A product's record in a board's "PAR" as stored so far; empty while
    // the file is short.
    std::string stored_product(std::uint8_t board, int product) const
    {
        const std::string par = read(board, PLIB_PAR_PATH);
        const std::size_t at = plib_product_offset(static_cast<std::size_t>(product));
        return par.size() >= at + PLIB_PRODUCT_SIZE ? par.substr(at, PLIB_PRODUCT_SIZE) : std::string{};
    }
    static std::string name_of(const std::string& record)
    {
        return record.empty() ? std::string{} : std::string(record.c_str() + PROD_NAME);
    }
    static int field16(const std::string& record, std::size_t at)
    {
        return record.empty() ? -1 : get_le16(reinterpret_cast<const std::uint8_t*>(record.data()) + at);
    }
};

TEST_F(RecipeEditSystemTest, ARecipeSavedOnOneBoardSendsItsAlertsAndReachesTheOtherBoardsLibrary)
{
    make_fryer({kBoard, kOther});
    for (const std::uint8_t b : {kBoard, kOther})
        ASSERT_TRUE(simfryer::program_lane_products(fryer().board_root(b), MENU_WALK_PRODUCTS));
    start();
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(wait_home(kOther));
    BusRecorder bus(fryer().bus_path());
    ASSERT_TRUE(bus.connected());

    // The product the walk creates comes after the three programmed ones.
    const int created = static_cast<int>(MENU_WALK_PRODUCTS.size());
    EXPECT_NE(name_of(stored_product(kOther, created)), "LUNC");
    const int product = recipe_walk(kBoard, [this](int x, int y) { tap(kBoard, x, y); }, bus);
    ASSERT_EQ(product, created);

    // The record went to the gateway, which passed it on to board 1; board 1
    // stored the name's first four characters, the times and the set point
    // (its fields arrive in more than one frame: wait for them all).
    const std::string own = stored_product(kBoard, product);
    std::string record;
    ASSERT_TRUE(wait_until([&] {
        record = stored_product(kOther, product);
        return name_of(record) == "LUNC" && field16(record, PROD_COOK_TIME) == kCookSeconds &&
               field16(record, PROD_COOK_TEMP) == field16(own, PROD_COOK_TEMP) &&
               field16(record, PROD_HLD_TIME) == field16(own, PROD_HLD_TIME) &&
               field16(record, PROD_ALERT_TIME) == field16(own, PROD_ALERT_TIME);
    }, WAIT_MS)) << "board 1's product " << product << " is named '" << name_of(record) << "'";
    EXPECT_EQ(field16(record, PROD_COOK_TEMP), field16(own, PROD_COOK_TEMP));
    EXPECT_EQ(field16(record, PROD_HLD_TIME), field16(own, PROD_HLD_TIME));
    EXPECT_EQ(field16(record, PROD_ALERT_TIME), field16(own, PROD_ALERT_TIME));
    const auto relayed = fryer().gateway().relayed();
    ASSERT_FALSE(relayed.empty());
    EXPECT_EQ(relayed.front().node, kOther);
    EXPECT_EQ(relayed.front().result.ack, 1);
}

// The home key on the recipe editor saves the edited product first; the
// "SAVED" popup's OK then leaves for the home screen.
TEST_F(RecipeEditSystemTest, TheHomeKeyOnTheEditorSavesTheRecipeAndShowsSaved)
{
    make_fryer({kBoard});
    ASSERT_TRUE(simfryer::program_lane_products(fryer().board_root(kBoard), MENU_WALK_PRODUCTS));
    start();
    ASSERT_TRUE(wait_home(kBoard));
    BusRecorder bus(fryer().bus_path());
    ASSERT_TRUE(bus.connected());
    const auto touch = [this](int x, int y) { tap(kBoard, x, y); };
    home_saves(kBoard, touch, bus);
    if (HasFatalFailure()) return;
    saved_ok_goes_home(kBoard, touch);
}

// A product of the library picked on the selection, handed to the editor,
// its cook time changed; the back key saves it ("SAVED", its alert).
TEST_F(RecipeEditSystemTest, APickedProductIsEditedAndTheBackKeySavesIt)
{
    make_fryer({kBoard});
    ASSERT_TRUE(simfryer::program_lane_products(fryer().board_root(kBoard), MENU_WALK_PRODUCTS));
    start();
    ASSERT_TRUE(wait_home(kBoard));
    BusRecorder bus(fryer().bus_path());
    ASSERT_TRUE(bus.connected());
    const auto touch = [this](int x, int y) { tap(kBoard, x, y); };
    pick_recipe(kBoard, touch, "NUGGETS");
    if (HasFatalFailure()) return;
    type_cook_time(kBoard, touch);
    if (HasFatalFailure()) return;
    tap(kBoard, kHeaderBackX, HOME_KEY_Y);
    ASSERT_TRUE(wait_screen(kBoard, "SAVED"));
    // NUGGETS is product 1: only its cook time changed.
    ASSERT_TRUE(wait_until([&] { return !alerts(bus).empty(); }, WAIT_MS));
    EXPECT_EQ(alerts(bus), (std::vector<std::array<int, 3>>{{1, 2, kCookSeconds}}));
}

}  // namespace
}  // namespace system_test
