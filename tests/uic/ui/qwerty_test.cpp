// The QWERTY keyboard: pages and case, the key after a message, each
// context's checks, the time-zone field, a long connectivity text, name
// wrapping for the product selection screen, RETURN, and the preset text.

#include "keyboard_fixture.h"

#include "params/product_library.h"
#include "params/record_access.h"
#include "screens/settings/service/connectivity.h"
#include "ui/qwerty_keyboard.h"
#include "ui/text_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// What the owner screens were handed, copied when it arrived.
std::string g_delivered;
// Counted apart from the text, because an empty connectivity text is a real delivery: g_delivered
// alone could not tell it from no delivery at all.
int g_deliveries = 0;
// One instance per owner screen. The handler's arguments are only a size and an event, so the
// screen it was installed for is passed on to record_and_follow as N.
template <std::uint32_t N>
int text_handler(std::size_t size, const UiEvent* event)
{
    if (event != nullptr && event->code == UI_EVT_TEXT) {
        const char* text = UI_EventArgAs<const char>(*event);
        // A null argument is stored as the empty string, since a std::string must not be assigned
        // a null pointer. The copy is needed because the keyboard wipes its own buffer after
        // delivering.
        g_delivered = text != nullptr ? text : "";
        ++g_deliveries;
    }
    return record_and_follow(N, size, event);
}

constexpr std::uint8_t kFieldValid = static_cast<std::uint8_t>(ProductFieldId::Valid);

// Seeds two products and two groups as the names to collide with, and replaces the handlers of the
// three owner screens for the length of a test, so that delivered texts can be read back. The
// tests open the keyboard for an owner and a context, fill the field, and judge the result through
// ok_delivers().
class QwertyTest : public KeyboardTest {
protected:
    void SetUp() override
    {
        KeyboardTest::SetUp();
        // The globals outlive a test, as the tests share one process, so they are reset here.
        g_delivered.clear();
        g_deliveries = 0;
        product(0, "FRIES", 1);
        // This product has a name but its valid flag is 0. The checks below rely on that: FISH is
        // free while FRIES is taken.
        product(1, "Fish", 0);
        // The two group names differ in case on purpose, so a duplicate has to be found whichever
        // side, stored or typed, is in upper case.
        NVM_groupFieldSet(0, 0, "LUNCH", 0);
        NVM_groupFieldSet(0, 1, "Breakfast", 0);
    }
    static void product(std::uint8_t p, const char* name, std::uint16_t valid)
    {
        NVM_productFieldSet(0, p, name, std::strlen(name));
        NVM_productFieldSetValue(kFieldValid, p, valid);
    }
    // Ok with the field as it stands: delivered, or the message shown.
    bool ok_delivers()
    {
        // The counter is compared with its value before the tap, as a test may deliver several
        // times. True needs both a new delivery and a closed window; after a refusal the keyboard
        // stays open with the message in its field.
        const int before = g_deliveries;
        tap_key(UI_QWERTY_KEY_OK);
        return g_deliveries > before && window() == 0;
    }
    ScopedScreenHandler s16_{SCREEN_PRODUCT_SELECTION, text_handler<SCREEN_PRODUCT_SELECTION>};
    ScopedScreenHandler s7_{SCREEN_MENU_GROUPS, text_handler<SCREEN_MENU_GROUPS>};
    ScopedScreenHandler s140_{SCREEN_CONNECTIVITY, text_handler<SCREEN_CONNECTIVITY>};
};

TEST_F(QwertyTest, ThreePagesAndTheCaseOfTheLetters)
{
    open_keyboard(SCREEN_MENU_GROUPS, UI_KEYBOARD_CONTEXT_GROUP_NAME);
    ASSERT_NE(window(), 0);
    EXPECT_EQ(UI_KeyboardShared().key_count, 32);
    // key() gives 0 for a key the page shown does not have, so the same id tells the pages apart:
    // 2374 is there on the letters and gone on the digits.
    EXPECT_NE(key(2374), 0) << "Q";
    tap_key(UI_QWERTY_KEY_DIGITS);
    EXPECT_EQ(UI_QwertyPage(), UI_QWERTY_DIGITS);
    EXPECT_EQ(UI_KeyboardShared().key_count, 32);
    EXPECT_EQ(key(2374), 0);
    EXPECT_NE(key(2349), 0) << "1";
    tap_key(UI_QWERTY_KEY_SYMBOLS);
    EXPECT_EQ(UI_QwertyPage(), UI_QWERTY_SYMBOLS);
    EXPECT_EQ(UI_KeyboardShared().key_count, 28);
    EXPECT_NE(key(2409), 0) << "backslash";
    tap_key(UI_QWERTY_KEY_DIGITS);
    EXPECT_EQ(UI_QwertyPage(), UI_QWERTY_DIGITS);
    tap_key(UI_QWERTY_KEY_ABC);
    EXPECT_EQ(UI_QwertyPage(), UI_QWERTY_LETTERS);

    // The letter typed follows the case shown; CAPS twice is upper case again.
    type_text("Ab1");
    tap_key(UI_QWERTY_KEY_CAPS);
    EXPECT_EQ(UI_QwertyPage(), UI_QWERTY_LOWER);
    // Key 2359 is tapped once in each case: Ab1 becomes Ab1b on the lower-case page, then Ab1bB
    // after the second CAPS.
    tap_key(2359);
    tap_key(UI_QWERTY_KEY_CAPS);
    EXPECT_EQ(UI_QwertyPage(), UI_QWERTY_LETTERS);
    tap_key(2359);
    EXPECT_EQ(field(), "Ab1bB");
    tap_key(UI_QWERTY_KEY_SPACE);
    type_text("#");
    // The field holds Ab1bB, a space and # at this point. Two deletes take off exactly those two,
    // so a space counts as one character like the rest.
    tap_key(UI_QWERTY_KEY_DELETE);
    tap_key(UI_QWERTY_KEY_DELETE);
    EXPECT_EQ(field(), "Ab1bB");
}

TEST_F(QwertyTest, TheKeyAfterAMessageIsNotTyped)
{
    open_keyboard(SCREEN_MENU_GROUPS, UI_KEYBOARD_CONTEXT_GROUP_NAME);
    type_text("   ");
    // Three blanks are no name. The refusal puts the message into the entry field itself, and
    // entry_state 3 marks that what stands there is not the user's text.
    EXPECT_FALSE(ok_delivers());
    EXPECT_EQ(field(), "INVALID");
    EXPECT_EQ(UI_KeyboardShared().entry_state, 3);
    tap_key(2374);
    EXPECT_EQ(field(), "") << "the message went, the Q was not typed";
    // The second tap of the same key is typed, so only the first key after a message is swallowed.
    tap_key(2374);
    EXPECT_EQ(field(), "Q");
    // The back key takes a message away the same way.
    set_field("   ");
    EXPECT_FALSE(ok_delivers());
    UI_KeyboardClearError();
    EXPECT_EQ(field(), "");
    // State 2 is the ordinary entry state again, as opposed to the 3 of a message.
    EXPECT_EQ(UI_KeyboardShared().entry_state, 2);
}

TEST_F(QwertyTest, EachContextChecksItsNames)
{
    // Exactly one of delivered and message is set in each row. A refused row names the text the
    // field must show afterwards.
    struct Case {
        std::uint32_t context;
        std::uint32_t owner;
        const char* text;
        const char* delivered;  // nullptr: refused with the message
        const char* message;
    };
    // Blank names are INVALID and names already in use are DUPLICATE, whatever their case: fries
    // meets the stored FRIES, BREAKFAST the stored Breakfast. Outer blanks are cut from a name, so
    // " CHIPS " arrives as CHIPS. With no context set the text is still checked against the
    // product names.
    const Case cases[] = {
        {UI_KEYBOARD_CONTEXT_PRODUCT_NAME, SCREEN_MENU_GROUPS, "   ", nullptr, "INVALID"},
        {UI_KEYBOARD_CONTEXT_PRODUCT_NAME, SCREEN_MENU_GROUPS, "fries", nullptr, "DUPLICATE"},
        {UI_KEYBOARD_CONTEXT_PRODUCT_NAME, SCREEN_MENU_GROUPS, " CHIPS ", "CHIPS", nullptr},
        {UI_KEYBOARD_CONTEXT_NEW_PRODUCT, SCREEN_MENU_GROUPS, "Fries", nullptr, "DUPLICATE"},
        // The same name on a product that is not valid is free.
        {UI_KEYBOARD_CONTEXT_NEW_PRODUCT, SCREEN_MENU_GROUPS, "FISH", "FISH", nullptr},
        {UI_KEYBOARD_CONTEXT_NEW_PRODUCT, SCREEN_MENU_GROUPS, "  ", nullptr, "INVALID"},
        {UI_KEYBOARD_CONTEXT_GROUP_NAME, SCREEN_MENU_GROUPS, "lunch", nullptr, "DUPLICATE"},
        {UI_KEYBOARD_CONTEXT_GROUP_NAME, SCREEN_MENU_GROUPS, "BREAKFAST", nullptr, "DUPLICATE"},
        {UI_KEYBOARD_CONTEXT_GROUP_NAME, SCREEN_MENU_GROUPS, "DINNER", "DINNER", nullptr},
        {UI_KEYBOARD_CONTEXT_NONE, SCREEN_MENU_GROUPS, "FRIES", nullptr, "DUPLICATE"},
        {UI_KEYBOARD_CONTEXT_NONE, SCREEN_MENU_GROUPS, "", nullptr, "INVALID"},
        // A connectivity text is taken as it is, spaces and all.
        {UI_KEYBOARD_CONTEXT_CONNECTIVITY, SCREEN_CONNECTIVITY, " my ssid ", " my ssid ", nullptr},
        {UI_KEYBOARD_CONTEXT_CONNECTIVITY, SCREEN_CONNECTIVITY, "", "", nullptr},
    };
    for (const Case& c : cases) {
        // A refused row leaves its keyboard open, so it is closed and the overlay flag cleared
        // before the next row opens its own.
        if (window() != 0) UI_KeyboardClose();
        UI_ClearKeypadActive();
        open_keyboard(c.owner, c.context);
        set_field(c.text);
        // OK is tapped once and the answer kept, because a second call would tap the key again.
        const bool delivered = ok_delivers();
        EXPECT_EQ(delivered, c.delivered != nullptr) << c.context << " '" << c.text << "'";
        if (c.delivered != nullptr) {
            EXPECT_EQ(g_delivered, c.delivered) << c.context;
            EXPECT_EQ(UI_KeyboardContext(0, 0), UI_KEYBOARD_CONTEXT_NONE);
            EXPECT_EQ(UI_IsKeypadActive(), 0);
        } else {
            EXPECT_EQ(field(), c.message) << c.context << " '" << c.text << "'";
        }
    }
}

TEST_F(QwertyTest, TheTimeZoneFieldTakesOnlyZonesOfTheGatewaysTable)
{
    // The zone is the third tab-separated column, and the line starting with # is a heading. The
    // table has to be in place before OK looks a zone up.
    root_.write(TIMEZONE_TABLE_PATH, "# code\tcoordinates\tTZ\nDE\t+5230+01322\tEurope/Berlin\n"
                                     "AU\t-3352+15113\tAustralia/Sydney\n");
    UI_SwitchScreen(SCREEN_CONNECTIVITY);
    struct Case {
        std::uint8_t field;
        const char* text;
        bool delivered;
    };
    // Only field 16 is checked against the table: Mars/Olympus is refused there but accepted in
    // field 12. The comparison is exact, so europe/berlin fails, while an empty text is allowed.
    const Case cases[] = {
        {16, "Europe/Berlin", true}, {16, "Mars/Olympus", false}, {16, "europe/berlin", false},
        {16, "", true},              {12, "Mars/Olympus", true},
    };
    for (const Case& c : cases) {
        if (window() != 0) UI_KeyboardClose();
        UI_ClearKeypadActive();
        // The edited field decides whether the text is checked as a zone, so it is set before the
        // keyboard is used.
        gConnectivity_SetEditedField(c.field);
        open_keyboard(SCREEN_CONNECTIVITY, UI_KEYBOARD_CONTEXT_CONNECTIVITY);
        set_field(c.text);
        EXPECT_EQ(ok_delivers(), c.delivered) << c.text;
        if (!c.delivered) {
            EXPECT_EQ(field(), "INVALID TIMEZONE") << c.text;
        }
    }
    // Typed key by key, with the page changes.
    if (window() != 0) UI_KeyboardClose();
    UI_ClearKeypadActive();
    gConnectivity_SetEditedField(16);
    open_keyboard(SCREEN_CONNECTIVITY, UI_KEYBOARD_CONTEXT_CONNECTIVITY);
    type_text("Australia/Sydney");
    EXPECT_EQ(field(), "Australia/Sydney");
    EXPECT_TRUE(ok_delivers());
    EXPECT_EQ(g_delivered, "Australia/Sydney");
}

TEST_F(QwertyTest, ALongConnectivityTextIsDeliveredWholeAndThenWiped)
{
    // The length of the entry field depends on the screen that is current when the keyboard opens,
    // so the switch comes first.
    UI_SwitchScreen(SCREEN_CONNECTIVITY);
    gConnectivity_SetEditedField(8);  // PSK
    const std::string psk = "correct-horse-battery-staple-0123456789-abcdefghijklmnopqrstuvwx";
    ASSERT_EQ(psk.size(), 64u);
    open_keyboard(SCREEN_CONNECTIVITY, UI_KEYBOARD_CONTEXT_CONNECTIVITY);
    set_field(psk);
    EXPECT_EQ(field(), psk) << "the field holds the whole text";
    EXPECT_TRUE(ok_delivers());
    EXPECT_EQ(g_delivered, psk);
    const auto& entry = UI_KeyboardShared().entry;
    // The string is built with the array's full size, so the search goes past the first NUL and
    // finds any byte left further back. Clearing only the first byte would not pass.
    EXPECT_EQ(std::string(entry.data(), entry.size()).find_first_not_of('\0'), std::string::npos)
        << "nothing of it stays behind";
}

TEST_F(QwertyTest, ANameIsDeliveredAsThirtyNineWholeCharacters)
{
    // The connectivity screen's long field, but a name's context.
    UI_SwitchScreen(SCREEN_CONNECTIVITY);
    std::string name;
    // Each é takes two bytes in UTF-8, so 45 of them are 90 bytes. The delivery is cut to 39
    // characters, which is 78 bytes; a limit counted in bytes would give another size.
    for (int i = 0; i < 45; ++i) name += "é";
    open_keyboard(SCREEN_MENU_GROUPS, UI_KEYBOARD_CONTEXT_GROUP_NAME);
    set_field(name);
    EXPECT_TRUE(ok_delivers());
    EXPECT_EQ(gUtils_CharCount(g_delivered.c_str()), 39u);
    EXPECT_EQ(g_delivered.size(), 78u) << "no character split";
}

TEST_F(QwertyTest, NamesForTheProductSelectionAreWrappedIntoTwoLines)
{
    // From the recipe editor the field holds 19 characters.
    // The recipe editor goes on to the product selection by itself.
    UI_SwitchScreen(SCREEN_RECIPE_EDIT);
    struct Case {
        const char* typed;
        const char* delivered;
    };
    // A line takes nine characters. ONION RNG is exactly nine and stays whole. In ABCDEFG HIJKL
    // the space becomes the break. ABCDEFGHIJKL has no space and is cut after the ninth letter. In
    // the last row 14 characters follow the space, too many for a line, so it is cut after nine
    // characters as well, the space counted.
    const Case cases[] = {
        {"ONION RNG", "ONION RNG"},
        {"ABCDEFG HIJKL", "ABCDEFG\nHIJKL"},
        {"ABCDEFGHIJKL", "ABCDEFGHI\nJKL"},
        {"A BCDEFGHIJKLMNO", "A BCDEFGH\nIJKLMNO"},
    };
    for (const Case& c : cases) {
        if (window() != 0) UI_KeyboardClose();
        UI_ClearKeypadActive();
        open_keyboard(SCREEN_PRODUCT_SELECTION, UI_KEYBOARD_CONTEXT_NEW_PRODUCT);
        set_field(c.typed);
        EXPECT_TRUE(ok_delivers()) << c.typed;
        EXPECT_EQ(g_delivered, c.delivered) << c.typed;
    }
}

TEST_F(QwertyTest, WrappingCountsCharactersAndNeverSplitsOne)
{
    struct Case {
        const char* name;
        const char* wrapped;
    };
    // A space at position ten or earlier becomes the break if the rest fits in nine characters;
    // otherwise the break is inserted after the ninth. The first line is therefore never over nine
    // characters, but the second can be: ABCDEFGHIJ KLMNOPQRS leaves J KLMNOPQRS, which is eleven.
    const Case cases[] = {
        {"", ""},
        {"ÄÖÜÄÖÜÄÖÜ", "ÄÖÜÄÖÜÄÖÜ"},
        {"ÄÖÜÄÖÜÄÖÜÄ", "ÄÖÜÄÖÜÄÖÜ\nÄ"},
        {"ÅÅÅÅÅÅÅ ÅÅÅÅÅ", "ÅÅÅÅÅÅÅ\nÅÅÅÅÅ"},
        {"ÅÅ ÅÅÅÅÅÅÅÅÅÅÅ", "ÅÅ ÅÅÅÅÅÅ\nÅÅÅÅÅ"},       // the part after the space is too long
        {"ÅÅÅÅÅÅÅÅÅ ÅÅÅÅÅÅÅÅ", "ÅÅÅÅÅÅÅÅÅ\nÅÅÅÅÅÅÅÅ"},  // the space at character 9
        {"ABCDEFGHIJ KLMNOPQRS", "ABCDEFGHI\nJ KLMNOPQRS"},
        {"チキンナゲット十本入り", "チキンナゲット十本\n入り"},
    };
    for (const Case& c : cases) {
        // The name is wrapped in place, and an inserted break makes it one byte longer, so the
        // buffer is larger than the name and its size is passed along.
        char text[64] = {};
        std::strcpy(text, c.name);
        UI_WrapProductName(text, sizeof text);
        EXPECT_STREQ(text, c.wrapped) << c.name;
    }
    // No room for the line break: unchanged.
    char tight[11] = "ABCDEFGHIJ";
    // Ten letters and the terminating NUL fill all 11 bytes; the break would need a twelfth.
    UI_WrapProductName(tight, sizeof tight);
    EXPECT_STREQ(tight, "ABCDEFGHIJ");
}

TEST_F(QwertyTest, ProductNamesAreComparedInUpperCaseCopies)
{
    product(5, "Onion Rings", 1);
    // A writable array rather than a literal, so that upper-casing done in the caller's text would
    // show in the check below.
    char text[] = "onion RINGS";
    // Zero means equal, as with strcmp. The call also leaves its result in the match flag and the
    // index, which are read next; a mismatch sets the flag back to 0.
    EXPECT_EQ(UI_ProductNameEquals(5, text), 0);
    EXPECT_EQ(UI_GetProductNameMatch(), 1);
    EXPECT_EQ(UI_GetProductNameMatchIndex(), 5u);
    EXPECT_STREQ(text, "onion RINGS") << "the text is untouched";
    const char* stored = nullptr;
    NVM_productFieldGet(0, 5, &stored, sizeof stored);
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored, "Onion Rings") << "the product's name is untouched";
    EXPECT_NE(UI_ProductNameEquals(5, "onion"), 0);
    EXPECT_EQ(UI_GetProductNameMatch(), 0);
    // Letters beyond ASCII are compared as they are.
    product(6, "Crème", 1);
    // Only the ASCII letters are folded: è matches itself, but È is stored as other bytes and
    // makes the name a different one.
    EXPECT_EQ(UI_ProductNameEquals(6, "CRèME"), 0);
    EXPECT_NE(UI_ProductNameEquals(6, "CRÈME"), 0);
}

TEST_F(QwertyTest, ReturnLeavesWithoutText)
{
    ScopedScreenHandler home{SCREEN_HOME, recording_handler<SCREEN_HOME>};
    UI_SwitchScreen(SCREEN_CONNECTIVITY);
    open_keyboard(SCREEN_CONNECTIVITY, UI_KEYBOARD_CONTEXT_CONNECTIVITY);
    type_text("secret");
    tap_key(UI_QWERTY_KEY_RETURN);
    EXPECT_EQ(window(), 0);
    EXPECT_EQ(g_deliveries, 0);
    EXPECT_EQ(UI_KeyboardContext(0, 0), UI_KEYBOARD_CONTEXT_NONE);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_CONNECTIVITY) << "the overlay went on to the connectivity screen";
    EXPECT_EQ(UI_IsKeypadActive(), 0);
    const auto& entry = UI_KeyboardShared().entry;
    EXPECT_EQ(std::string(entry.data()).find("secret"), std::string::npos);

    // For a group name the context is gone already on the press.
    open_keyboard(SCREEN_MENU_GROUPS, UI_KEYBOARD_CONTEXT_GROUP_NAME);
    // Press and release are sent separately because tap_key would hide the moment in between,
    // where the context is already gone. The point is kept so that the release lands where the
    // press did.
    const GUI_POINT c = centre_of(key(UI_QWERTY_KEY_RETURN));
    press(c.x, c.y);
    exec();
    EXPECT_EQ(UI_KeyboardContext(0, 0), UI_KEYBOARD_CONTEXT_NONE);
    release(c.x, c.y);
    exec();
    EXPECT_EQ(window(), 0);
}

TEST_F(QwertyTest, ThePresetTextIsACopyShownOnOneLine)
{
    // The recipe editor goes on to the product selection by itself.
    UI_SwitchScreen(SCREEN_RECIPE_EDIT);
    char name[32] = "CHICKEN\nWINGS";
    open_keyboard(SCREEN_PRODUCT_SELECTION, UI_KEYBOARD_CONTEXT_PRODUCT_NAME, name);
    // Overwriting the caller's buffer after opening shows that the field does not read from it any
    // more. The line break of a wrapped name is shown as a space.
    std::strcpy(name, "garbage");
    EXPECT_EQ(field(), "CHICKEN WINGS");
    // Only screens 140 and 16 hand a preset text.
    UI_KeyboardClose();
    UI_ClearKeypadActive();
    open_keyboard(SCREEN_MENU_GROUPS, UI_KEYBOARD_CONTEXT_GROUP_NAME, "LUNCH");
    EXPECT_EQ(field(), "");
}

}  // namespace

namespace {

TEST_F(QwertyTest, Pictures)
{
    // The recipe editor goes on to the product selection by itself.
    UI_SwitchScreen(SCREEN_RECIPE_EDIT);
    open_keyboard(SCREEN_PRODUCT_SELECTION, UI_KEYBOARD_CONTEXT_NEW_PRODUCT, "FRIES");
    struct Shot {
        // The page key is tapped first, then the held key stays pressed while the picture is
        // taken, so each picture also shows a pressed key.
        const char* name;
        int page_key;  // 0: stay
        int held;
    };
    // The order matters, as each row starts from the page the row before it left: CAPS needs the
    // letters, and the symbols are reached from the digits.
    const Shot shots[] = {
        {"qwerty_letters", 0, 2365},
        {"qwerty_lower_case", UI_QWERTY_KEY_CAPS, UI_QWERTY_KEY_SPACE},
        {"qwerty_digits", UI_QWERTY_KEY_DIGITS, UI_QWERTY_KEY_DELETE},
        {"qwerty_symbols", UI_QWERTY_KEY_SYMBOLS, 2403},
    };
    for (const Shot& s : shots) {
        if (s.page_key != 0) tap_key(s.page_key);
        // The key is looked up after the page change, since each page has its own keys.
        const GUI_POINT c = centre_of(key(s.held));
        press(c.x, c.y);
        exec();
        picture(s.name);
        release(c.x, c.y);
        exec();
    }
    tap_key(UI_QWERTY_KEY_ABC);
    // Releasing the held keys typed into the field or deleted from it, so the name is set anew. It
    // equals product 0, which makes OK show the duplicate message for the last picture.
    set_field("FRIES");
    tap_key(UI_QWERTY_KEY_OK);
    picture("qwerty_duplicate");
}

}  // namespace
