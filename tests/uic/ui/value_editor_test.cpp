// The value editor: one table per type (keys, text shown, value accepted or
// message), the SHAKE 2 exception, X and leave, the level picture with its
// highlight and a picture that does not unpack, and closing every type.

#include "keyboard_fixture.h"

#include "screens/cook/recipes/recipe_edit.h"
#include "ui/value_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The values handed to the row's setter, in order. It is a global because the setter is a plain
// function, and comparing the whole list also catches a second call.
std::vector<std::uint32_t> g_set;
void record_setter(std::uint32_t value) { g_set.push_back(value); }

// Key names of the tables: digits, "<" delete, "C", "T", "X".
int key_id(char k)
{
    switch (k) {
    case '<': return VALUE_KEY_DELETE;
    case 'C': return VALUE_KEY_CLEAR;
    case 'T': return VALUE_KEY_TAKE;
    case 'X': return VALUE_KEY_LEAVE;
    // Relies on the digit keys having consecutive ids: '7' gives VALUE_KEY_DIGIT_0 + 7. Other
    // characters must not be used in the tables, as nothing here rejects them.
    default: return VALUE_KEY_DIGIT_0 + (k - '0');
    }
}

// Opens the editor on a row whose setter records into g_set, and types through the keyboard
// fixture's on-screen keys.
class ValueEditorTest : public KeyboardTest {
protected:
    void SetUp() override
    {
        KeyboardTest::SetUp();
        g_set.clear();
        // The SHAKE 2 mark and the level picture live outside the fixture, so one test's setting
        // would otherwise reach the next.
        gRecipeEdit_ClearShake2TimeEntry();
        UI_ValueEditorSetLevelPicture(nullptr);
    }
    void TearDown() override
    {
        UI_ValueEditorSetLevelPicture(nullptr);
        KeyboardTest::TearDown();
    }
    void open(ValueEditorType type, std::uint32_t value, std::uint32_t min, std::uint32_t max)
    {
        // The row is rebuilt on each open, so nothing a test wrote into it carries over to the
        // next editor.
        row_ = ValueEditorRow{};
        row_.type = type;
        row_.value = value;
        row_.minimum = min;
        row_.maximum = max;
        row_.setter = record_setter;
        UI_ValueEditorOpen(main_window(), &row_);
        exec();
    }
    void keys(const std::string& ks)
    {
        // A failed ASSERT leaves only this helper, not the calling test, so the checks after it
        // still run.
        for (char k : ks) ASSERT_TRUE(tap_key(key_id(k))) << k;
    }
    static bool open_now() { return UI_ValueEditorWindow() != 0; }
    // A member and not a local of open(), because the editor is given its address and works on
    // after open() returns.
    ValueEditorRow row_{};
};

// One typed entry with its outcome. For a refused entry the value is not looked at.
struct TypedCase {
    const char* keys;
    const char* shown;        // the field before "T"
    const char* after;        // the field after "T" (a message), nullptr when accepted
    std::uint32_t value;      // the value handed on when accepted
};

// Digits shift in from the right through four places: "130" reads 01:30, 90 s, and "12345" loses
// its 1 and reads 23:45. The seconds are checked before the limits, as 12:75 would be 795 s and
// too high, yet the message names the seconds. 09:59 (599 s) passes and 10:00 (600 s) does not.
// Two deletes after "123" leave 01:20, so deleting does not shift the digits back.
TEST_F(ValueEditorTest, TimesEnterFromTheRightAndAreCheckedAgainstTheirLimits)
{
    // Limits 30 s (inclusive) to 10:00 (exclusive).
    const TypedCase cases[] = {
        {"130", "01:30", nullptr, 90},
        {"1275", "12:75", "INVALID SECONDS", 0},
        {"1000", "10:00", "ERROR HIGH", 0},
        {"959", "09:59", nullptr, 599},
        {"25", "00:25", "ERROR LOW", 0},
        {"30", "00:30", nullptr, 30},
        {"", "00:00", "ERROR LOW", 0},
        {"123<<", "01:20", nullptr, 80},
        {"12345", "23:45", "ERROR HIGH", 0},
        {"975C4", "00:04", "ERROR LOW", 0},
    };
    for (const TypedCase& c : cases) {
        g_set.clear();
        // The row's 45 s must not appear in the field; the entry starts empty whatever the row
        // holds.
        open(VALUE_EDITOR_TIME, 45, 30, 600);
        EXPECT_EQ(field(), "00:00") << "the entry starts from zero";
        keys(c.keys);
        EXPECT_EQ(field(), c.shown) << c.keys;
        keys("T");
        // An accepted entry closes the editor and calls the setter once. A refused one stays open
        // with its message and calls nothing, so the test has to close it before the next row.
        if (c.after == nullptr) {
            EXPECT_FALSE(open_now()) << c.keys;
            EXPECT_EQ(g_set, std::vector<std::uint32_t>{c.value}) << c.keys;
        } else {
            EXPECT_TRUE(open_now()) << c.keys;
            EXPECT_EQ(field(), c.after) << c.keys;
            EXPECT_TRUE(g_set.empty()) << c.keys;
            UI_ValueEditorClose();
        }
    }
}

TEST_F(ValueEditorTest, AfterAMessageTheNextDigitShowsTheDigitsAgain)
{
    // The maximum of 6000 s lies above 99:59 (5999 s), the longest valid entry, so only the
    // seconds can be refused here.
    open(VALUE_EDITOR_TIME, 0, 0, 6000);
    keys("1275T");
    ASSERT_EQ(field(), "INVALID SECONDS");
    // The message covers the digits but does not erase them: 1275 with a 0 shifted in becomes
    // 2750, shown as 27:50.
    keys("0");
    EXPECT_EQ(field(), "27:50");
    keys("T");
    EXPECT_EQ(g_set, std::vector<std::uint32_t>{27 * 60 + 50});
}

TEST_F(ValueEditorTest, Shake2TakesAZeroTimeBelowItsMinimum)
{
    // Set before the editor opens. Taking the untouched entry, 00:00, then passes although the
    // minimum is 30 s.
    gRecipeEdit_SetShake2TimeEntry();
    open(VALUE_EDITOR_TIME, 45, 30, 600);
    keys("T");
    EXPECT_FALSE(open_now());
    EXPECT_EQ(g_set, std::vector<std::uint32_t>{0});
    // Only zero: a short time is still too short.
    g_set.clear();
    open(VALUE_EDITOR_TIME, 45, 30, 600);
    keys("5T");
    EXPECT_EQ(field(), "ERROR LOW");
    UI_ValueEditorClose();
    // With the mark cleared the same single key is refused, which ties the exception to the mark.
    gRecipeEdit_ClearShake2TimeEntry();
    open(VALUE_EDITOR_TIME, 45, 30, 600);
    keys("T");
    EXPECT_EQ(field(), "ERROR LOW");
}

// Three places here, so "1234" keeps 234. Unlike a time, the maximum itself is accepted: 375
// passes and 376 is too high. C empties all places, so "37C2" ends as 002.
TEST_F(ValueEditorTest, NumbersAreThreeDigitsWithAnInclusiveMaximum)
{
    // Limits 100..375.
    const TypedCase cases[] = {
        {"250", "250", nullptr, 250},
        {"375", "375", nullptr, 375},
        {"376", "376", "ERROR HIGH", 0},
        {"99", "099", "ERROR LOW", 0},
        {"100", "100", nullptr, 100},
        {"12<5", "125", nullptr, 125},
        {"3<<", "003", "ERROR LOW", 0},  // "<---" clears by the cursor, not the digit typed last
        {"1234", "234", nullptr, 234},
        {"37C2", "002", "ERROR LOW", 0},
    };
    for (const TypedCase& c : cases) {
        g_set.clear();
        open(VALUE_EDITOR_NUMBER, 350, 100, 375);
        EXPECT_EQ(field(), "000");
        keys(c.keys);
        EXPECT_EQ(field(), c.shown) << c.keys;
        keys("T");
        if (c.after == nullptr) {
            EXPECT_FALSE(open_now()) << c.keys;
            EXPECT_EQ(g_set, std::vector<std::uint32_t>{c.value}) << c.keys;
        } else {
            EXPECT_EQ(field(), c.after) << c.keys;
            EXPECT_TRUE(g_set.empty()) << c.keys;
            UI_ValueEditorClose();
        }
    }
}

// Leaving with X still calls the setter, with the old value and not the typed 12.
TEST_F(ValueEditorTest, XLeavesATimeUnchangedAndRestoresANumber)
{
    open(VALUE_EDITOR_TIME, 45, 30, 600);
    keys("12X");
    EXPECT_FALSE(open_now());
    EXPECT_EQ(g_set, std::vector<std::uint32_t>{45});
    g_set.clear();
    open(VALUE_EDITOR_NUMBER, 350, 100, 375);
    // The number editor must hand back the 350 it was opened with, not the 200 now in the row, so
    // it has to remember the value from its opening.
    row_.value = 200;  // whatever the row held meanwhile
    keys("12X");
    EXPECT_EQ(g_set, std::vector<std::uint32_t>{350});
}

// Steps stop at the ends: 8 with two ups gives 9, and 1 with two downs gives 0. Cancel after one
// up from 4 hands on 4, not 5.
TEST_F(ValueEditorTest, ALevelStepsBetweenZeroAndNine)
{
    struct Case {
        std::uint32_t start;
        std::vector<int> keys;
        std::vector<std::uint32_t> set;
    };
    const Case cases[] = {
        {8, {VALUE_KEY_UP, VALUE_KEY_UP, VALUE_KEY_ACCEPT}, {9}},
        {1, {VALUE_KEY_DOWN, VALUE_KEY_DOWN, VALUE_KEY_ACCEPT}, {0}},
        {4, {VALUE_KEY_UP, VALUE_KEY_UP, VALUE_KEY_DOWN, VALUE_KEY_ACCEPT}, {5}},
        {4, {VALUE_KEY_UP, VALUE_KEY_CANCEL}, {4}},
    };
    for (const Case& c : cases) {
        g_set.clear();
        open(VALUE_EDITOR_LEVEL, c.start, 0, 9);
        for (int k : c.keys) ASSERT_TRUE(tap_key(k));
        EXPECT_FALSE(open_now());
        EXPECT_EQ(g_set, c.set) << c.start;
    }
}

TEST_F(ValueEditorTest, APressedLevelControlLightsUpAndTheGaugeFollows)
{
    open(VALUE_EDITOR_LEVEL, 3, 0, 9);
    GUI_DrawnText t{};
    EXPECT_TRUE(GUI_TestView_FindText("3", &t));
    // The up control's face is 56 by 56 pixels, taken from the window's corner at 350, 70. No
    // pressed colour may be there before the touch.
    EXPECT_EQ(count(UI_COLOR_PRESSED, 350 + 124, 70 + 64, 350 + 179, 70 + 119), 0);
    const GUI_POINT c = centre_of(key(VALUE_KEY_UP));
    // Pressed without a release, so the pressed look can be checked and photographed before the
    // tap is complete.
    press(c.x, c.y);
    exec();
    EXPECT_GT(count(UI_COLOR_PRESSED, 350 + 124, 70 + 64, 350 + 179, 70 + 119), 1000) << "the face turned green";
    // The same area 100 pixels further down, where the other control's face is.
    EXPECT_EQ(count(UI_COLOR_PRESSED, 350 + 124, 70 + 164, 350 + 179, 70 + 219), 0) << "only the pressed one";
    picture("value_editor_level_pressed");
    release(c.x, c.y);
    exec();
    EXPECT_TRUE(GUI_TestView_FindText("4", &t));
    // The bar: from 208 - 16 x level down to 214.
    EXPECT_EQ(px(380, 70 + 208 - 16 * 4), idx(GUI_GRAY));
    EXPECT_EQ(px(380, 70 + 208 - 16 * 4 - 2), idx(GUI_WHITE));
}

TEST_F(ValueEditorTest, ALevelPictureThatDoesNotUnpackDrawsNothingAndTheEditorStillWorks)
{
    // Static, so picture and data stay valid for as long as the editor may refer to them; TearDown
    // takes the picture out again.
    static const std::uint8_t kDamaged[] = {0xE0, 0xFF, 0xFF, 0x01};
    static const GUI_LZF_PICTURE kBad{200, 306, kDamaged, sizeof kDamaged, "damaged"};
    UI_ValueEditorSetLevelPicture(&kBad);
    open(VALUE_EDITOR_LEVEL, 2, 0, 9);
    // Both corners belong to the area: 350 to 549 is 200 columns and 70 to 110 is 41 rows, so
    // every pixel of the strip must be white.
    EXPECT_EQ(count(GUI_WHITE, 350, 70, 549, 70 + 40), 200 * 41) << "no picture";
    ASSERT_TRUE(tap_key(VALUE_KEY_UP));
    GUI_DrawnText t{};
    EXPECT_TRUE(GUI_TestView_FindText("3", &t));
    ASSERT_TRUE(tap_key(VALUE_KEY_ACCEPT));
    EXPECT_EQ(g_set, std::vector<std::uint32_t>{3});
}

TEST_F(ValueEditorTest, OnOrOffIsChosenWithOneTap)
{
    open(VALUE_EDITOR_ON_OFF, 0, 0, 1);
    GUI_DrawnText t{};
    EXPECT_TRUE(GUI_TestView_FindText("ON", &t));
    EXPECT_TRUE(GUI_TestView_FindText("OFF", &t));
    // The area holds 100 by 100 pixels. Asking for more than half green leaves room for the
    // lettering.
    EXPECT_GT(count(0x008000, 500, 160, 599, 259), 5000) << "OFF, the value, is green";
    // This type has no accept key: the tap itself chooses, calls the setter and closes.
    ASSERT_TRUE(tap_key(VALUE_KEY_ON));
    EXPECT_FALSE(open_now());
    EXPECT_EQ(g_set, std::vector<std::uint32_t>{1});
    g_set.clear();
    open(VALUE_EDITOR_ON_OFF, 1, 0, 1);
    ASSERT_TRUE(tap_key(VALUE_KEY_OFF));
    EXPECT_EQ(g_set, std::vector<std::uint32_t>{0});
}

TEST_F(ValueEditorTest, ClosingTheScreenTakesEveryTypeAwayWithoutTheSetterAndApplyHandsTheValueOn)
{
    for (ValueEditorType type : {VALUE_EDITOR_TIME, VALUE_EDITOR_NUMBER, VALUE_EDITOR_LEVEL, VALUE_EDITOR_ON_OFF}) {
        // The limits 0 to 600 and the value 1 suit all four types, so one call serves the whole
        // loop.
        open(type, 1, 0, 600);
        ASSERT_TRUE(open_now()) << type;
        // Unlike X or cancel, this close hands no value on; the setter's list must still be empty
        // after all four types.
        UI_ValueEditorClose();
        EXPECT_FALSE(open_now()) << type;
        EXPECT_EQ(window(), 0) << type;
        EXPECT_EQ(UI_KeyboardShared().key_count, 0) << type;
    }
    EXPECT_TRUE(g_set.empty());
    // Works with the window already gone and hands on the 1 of the row opened last.
    UI_ValueEditorApply();
    EXPECT_EQ(g_set, std::vector<std::uint32_t>{1});
    // A close after the editor went by itself leaves another keyboard alone.
    open(VALUE_EDITOR_ON_OFF, 1, 0, 1);
    // The tap closes the editor by itself. The later close call must notice that and not take away
    // the group name keyboard opened since.
    tap_key(VALUE_KEY_ON);
    open_keyboard(SCREEN_MENU_GROUPS, UI_KEYBOARD_CONTEXT_GROUP_NAME);
    ASSERT_NE(window(), 0);
    UI_ValueEditorClose();
    EXPECT_NE(window(), 0);
}

TEST_F(ValueEditorTest, Pictures)
{
    open(VALUE_EDITOR_TIME, 0, 0, 600);
    // 13:04 is 784 s, above the maximum of 600, so taking it gives the message for the second
    // picture. If the 5 held below shifts in as well, 30:45 is too high too.
    keys("1304");
    const GUI_POINT c = centre_of(key(VALUE_KEY_DIGIT_0 + 5));
    press(c.x, c.y);
    exec();
    picture("value_editor_time");
    release(c.x, c.y);
    keys("T");
    picture("value_editor_time_error_high");
    UI_ValueEditorClose();
    open(VALUE_EDITOR_NUMBER, 0, 100, 375);
    keys("350");
    picture("value_editor_number");
    UI_ValueEditorClose();
    open(VALUE_EDITOR_LEVEL, 6, 0, 9);
    picture("value_editor_level");
    UI_ValueEditorClose();
    open(VALUE_EDITOR_ON_OFF, 1, 0, 1);
    picture("value_editor_on_off");
}

}  // namespace
