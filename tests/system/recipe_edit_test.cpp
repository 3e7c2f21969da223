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
    // Board 1 stores the record before its answer reaches the gateway, which
    // relays it as it comes: wait for the relay, not just for the file.
    std::vector<simgateway::SimulatedGateway::Relayed> relayed;
    ASSERT_TRUE(wait_until([&] {
        relayed = fryer().gateway().relayed();
        return !relayed.empty();
    }, WAIT_MS));
    EXPECT_EQ(relayed.front().node, kOther);
    EXPECT_EQ(relayed.front().result.ack, 1);
}

// Products shared both ways between the boards of a two-board fryer: a
// product created on board 0 reaches board 1's RECIPES and its library, and
// one deleted on board 1 leaves board 0's, each within the block transfer's
// times (the gateway passes each record on as it comes).
class RecipeShareTest : public RecipeEditSystemTest {
protected:
    // The product selection's header key that discards the selected product
    // (after the menu, back and list keys).
    static constexpr int kHeaderDeleteX = 277;
    // The question popup's confirm button (the window at 250, 145; the
    // button at 50, 100, 88 x 64).
    static constexpr int kDiscardYesX = 250 + 50 + 44, kDiscardYesY = 145 + 100 + 32;

    // A change made on one board's touch panel; returns the product changed.
    using Change = int (RecipeShareTest::*)(std::uint8_t board, const BusRecorder& bus);
    struct Step {
        const char* what;
        std::uint8_t board;  // where the change is made
        Change change;
        std::uint8_t other;  // where it must arrive
        const char* name;    // the product's name there; null: no such product
    };

public:
    int create_lunch(std::uint8_t board, const BusRecorder& bus)
    {
        return recipe_walk(board, [this, board](int x, int y) { tap(board, x, y); }, bus);
    }
    // FISH selected on RECIPES and discarded.
    int delete_fish(std::uint8_t board, const BusRecorder&)
    {
        const auto touch = [this, board](int x, int y) { tap(board, x, y); };
        int product = -1;
        const int fish = product_named(board, "FISH");
        [&] {
            ASSERT_GE(fish, 0);
            to_main_menu(board);
            if (HasFatalFailure()) return;
            open_recipes(board, touch);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(tap_product(board, touch, "FISH"));
            tap(board, kHeaderDeleteX, HOME_KEY_Y);
            ASSERT_TRUE(wait_screen(board, "DISCARD RECIPE?")) << screen_dump(board);
            tap(board, kDiscardYesX, kDiscardYesY);
            ASSERT_TRUE(wait_until([&] { return !shows(board, "FISH"); }, WAIT_MS)) << screen_dump(board);
            product = fish;
        }();
        return product;
    }

protected:
    // On the main menu from wherever the last step left the board: the
    // "SAVED" popup's OK leads there, else the header's first key.
    void to_main_menu(std::uint8_t board)
    {
        const std::string crew = text_in(LANGUAGE_ENGLISH, 81);
        // After the popup's OK the main menu comes however long it takes:
        // a home key pressed meanwhile would land on the menu's header.
        if (shows(board, "SAVED"))
            ASSERT_TRUE(tap_until(board, kSavedOkX, kSavedOkY, [&] { return !shows(board, "SAVED"); }, WAIT_MS));
        else if (!wait_screen(board, crew, kLookMs))
            tap(board, HOME_KEY_X, HOME_KEY_Y);
        ASSERT_TRUE(wait_screen(board, crew)) << screen_dump(board);
    }
    static constexpr int kLookMs = 2000;

    // The product of the board's library file with this name, -1 for none.
    int product_named(std::uint8_t board, const std::string& name) const
    {
        for (int p = 0; p < static_cast<int>(PLIB_PRODUCT_COUNT); ++p)
            if (stored_name(board, p) == name)
                return p;
        return -1;
    }

    // The product as the board's library file holds it: its name when it
    // exists, empty when it does not.
    std::string stored_name(std::uint8_t board, int product) const
    {
        const std::string record = stored_product(board, product);
        return record.empty() || record[PROD_VALID] != 1 ? std::string{} : name_of(record);
    }
};

TEST_F(RecipeShareTest, ProductsCreatedOrDeletedOnEitherBoardReachTheOtherBoardsRecipes)
{
    make_fryer({kBoard, kOther});
    for (const std::uint8_t b : {kBoard, kOther})
        ASSERT_TRUE(simfryer::program_lane_products(fryer().board_root(b), simfryer::typical_products()));
    start();
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(wait_home(kOther));
    BusRecorder bus(fryer().bus_path());
    ASSERT_TRUE(bus.connected());

    const std::array<Step, 2> steps{{
        {"created on board 0", kBoard, &RecipeShareTest::create_lunch, kOther, "LUNC"},
        {"deleted on board 1", kOther, &RecipeShareTest::delete_fish, kBoard, nullptr},
    }};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const int product = (this->*s.change)(s.board, bus);
        ASSERT_GE(product, 0);
        const std::string expected = s.name != nullptr ? s.name : "";
        std::string stored;
        EXPECT_TRUE(wait_until([&] {
            stored = stored_name(s.other, product);
            return stored == expected;
        }, WAIT_MS)) << "product " << product << " is '" << stored << "'";
        // The other board's RECIPES lists what its library holds.
        const auto touch = [this, &s](int x, int y) { tap(s.other, x, y); };
        to_main_menu(s.other);
        if (HasFatalFailure()) return;
        open_recipes(s.other, touch);
        if (HasFatalFailure()) return;
        const std::string listed = s.name != nullptr ? s.name : "FISH";
        EXPECT_EQ(shows(s.other, listed), s.name != nullptr) << listed << ": " << screen_dump(s.other);
    }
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
