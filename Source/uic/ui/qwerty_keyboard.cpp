// The QWERTY keyboard: pages, case, the entry states, RETURN and Ok with the
// name checks.

#include "ui/qwerty_keyboard.h"

#include "gui/button.h"
#include "gui/edit.h"
#include "gui/fonts.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "platform/bounded_string.h"
#include "screens/cook/recipes/menu_product.h"
#include "screens/settings/service/connectivity.h"
#include "ui/element_kinds.h"
#include "ui/header_bar.h"
#include "ui/keypad_entry.h"
#include "ui/screen_router.h"
#include "ui/text_utils.h"
#include "ui/ui_common.h"
#include "ui/ui_images.h"
#include "ui/ui_text.h"

#include <array>
#include <cstring>
#include <string_view>

namespace {

// ---- the pages ------------------------------------------------------------------

constexpr std::int16_t kW = 66;
constexpr std::int16_t kLetterH = 51;
constexpr std::int16_t kH = 54;
constexpr std::int16_t kPageW = 103;
constexpr std::int16_t kSpaceW = 160;
constexpr std::int16_t kCornerKey = 60;
constexpr std::int16_t kSideW = 105;
constexpr std::int16_t kSideH = 46;

// Letter ids run in alphabetical order without gaps, so the letter follows from the id: 2374 -
// 2358 = 16, which is 'Q'. relabel_letters() depends on this.
constexpr int kFirstLetter = 2358;  // 'A'
constexpr int kLastLetter = 2383;   // 'Z'
// Keys with ids 2348 to 2414 type their own label. The function keys start at 2415, just outside
// the range, and must stay outside it.
constexpr int kFirstTyped = 2348;
constexpr int kLastTyped = 2414;

// RETURN and Ok sit at the same place on every page. paint() skips them in its key loop and draws
// their images itself.
constexpr UiKeyDef kReturn{52, 0, kCornerKey, kCornerKey, "RETURN", UI_QWERTY_KEY_RETURN};
constexpr UiKeyDef kOk{700, 0, kCornerKey, kCornerKey, "Ok", UI_QWERTY_KEY_OK};

// Labels are stored in upper case and serve the lower-case page too; the case is applied when a
// key is drawn or relabelled. The array size must match the keys listed, since a larger one would
// add zero-filled keys.
constexpr std::array<UiKeyDef, 32> kLetters = {{
    {29, 65, kW, kLetterH, "Q", 2374},  {104, 65, kW, kLetterH, "W", 2380}, {179, 65, kW, kLetterH, "E", 2362},
    {254, 65, kW, kLetterH, "R", 2375}, {329, 65, kW, kLetterH, "T", 2377}, {404, 65, kW, kLetterH, "Y", 2382},
    {479, 65, kW, kLetterH, "U", 2378}, {554, 65, kW, kLetterH, "I", 2366}, {629, 65, kW, kLetterH, "O", 2372},
    {704, 65, kW, kLetterH, "P", 2373},
    {67, 125, kW, kLetterH, "A", 2358}, {142, 125, kW, kLetterH, "S", 2376}, {217, 125, kW, kLetterH, "D", 2361},
    {292, 125, kW, kLetterH, "F", 2363}, {367, 125, kW, kLetterH, "G", 2364}, {442, 125, kW, kLetterH, "H", 2365},
    {517, 125, kW, kLetterH, "J", 2367}, {592, 125, kW, kLetterH, "K", 2368}, {667, 125, kW, kLetterH, "L", 2369},
    {67, 185, kW, kLetterH, "CAPS", UI_QWERTY_KEY_CAPS}, {142, 185, kW, kLetterH, "Z", 2383},
    {217, 185, kW, kLetterH, "X", 2381}, {292, 185, kW, kLetterH, "C", 2360}, {367, 185, kW, kLetterH, "V", 2379},
    {442, 185, kW, kLetterH, "B", 2359}, {517, 185, kW, kLetterH, "N", 2371}, {592, 185, kW, kLetterH, "M", 2370},
    {667, 185, kW, kLetterH, "CNL", UI_QWERTY_KEY_DELETE},
    {255, 245, kPageW, kLetterH, ".?123", UI_QWERTY_KEY_DIGITS}, {400, 245, kSpaceW, kLetterH, "SPACE", UI_QWERTY_KEY_SPACE},
    kReturn, kOk,
}};

// The third row of the digits and symbols pages.
#define UIC_QWERTY_PUNCTUATION_ROW                                                                              \
    {146, 188, kW, kH, ".", 2393}, {221, 188, kW, kH, ",", 2394}, {296, 188, kW, kH, "?", 2395},                 \
        {371, 188, kW, kH, "!", 2396}, {446, 188, kW, kH, "'", 2414}, {521, 188, kW, kH, "<", 2399},             \
        {596, 188, kW, kH, ">", 2398}, {30, 188, kSideW, kSideH, "ABC", UI_QWERTY_KEY_ABC},                      \
        {671, 188, kSideW, kSideH, "CANCEL", UI_QWERTY_KEY_DELETE}

constexpr std::array<UiKeyDef, 32> kDigits = {{
    {30, 65, kW, kH, "1", 2349},  {105, 65, kW, kH, "2", 2350}, {180, 65, kW, kH, "3", 2351}, {255, 65, kW, kH, "4", 2352},
    {330, 65, kW, kH, "5", 2353}, {405, 65, kW, kH, "6", 2354}, {480, 65, kW, kH, "7", 2355}, {555, 65, kW, kH, "8", 2356},
    {630, 65, kW, kH, "9", 2357}, {705, 65, kW, kH, "0", 2348},
    {71, 127, kW, kH, "-", 2384},  {146, 127, kW, kH, "/", 2385}, {221, 127, kW, kH, ":", 2386},
    {296, 127, kW, kH, ";", 2387}, {371, 127, kW, kH, "(", 2388}, {446, 127, kW, kH, ")", 2389},
    {521, 127, kW, kH, "&", 2391}, {596, 127, kW, kH, "@", 2390}, {671, 127, kW, kH, "\"", 2400},
    UIC_QWERTY_PUNCTUATION_ROW,
    {255, 245, kPageW, kH, "}#*+=", UI_QWERTY_KEY_SYMBOLS}, {400, 245, kSpaceW, kH, "SPACE", UI_QWERTY_KEY_SPACE},
    kReturn, kOk,
}};

// From here the page key leads back to the digits page, and ABC leads to the upper-case letters.
constexpr std::array<UiKeyDef, 28> kSymbols = {{
    {105, 65, kW, kH, "[", 2401}, {180, 65, kW, kH, "]", 2402}, {255, 65, kW, kH, "#", 2403}, {330, 65, kW, kH, "%", 2404},
    {405, 65, kW, kH, "^", 2405}, {480, 65, kW, kH, "*", 2406}, {555, 65, kW, kH, "+", 2407}, {630, 65, kW, kH, "=", 2408},
    {146, 127, kW, kH, "_", 2397}, {221, 127, kW, kH, "\\", 2409}, {296, 127, kW, kH, "|", 2410},
    {371, 127, kW, kH, "~", 2392}, {446, 127, kW, kH, "{", 2411}, {521, 127, kW, kH, "}", 2412},
    {596, 127, kW, kH, "$", 2413},
    UIC_QWERTY_PUNCTUATION_ROW,
    {255, 245, kPageW, kH, ".?123", UI_QWERTY_KEY_DIGITS}, {400, 245, kSpaceW, kH, "SPACE", UI_QWERTY_KEY_SPACE},
    kReturn, kOk,
}};
#undef UIC_QWERTY_PUNCTUATION_ROW

// ---- drawing ---------------------------------------------------------------------------

constexpr GUI_COLOR kLabelColour = 0x734118;  // blue-grey
constexpr int kLabelX = 25;
constexpr int kLabelY = 15;
constexpr int kSpaceLabelX = 40;
constexpr int kPageLabelX = 20;
constexpr int kIconX = 10;
constexpr int kBackspaceY = 15;
constexpr int kCapsY = 3;
constexpr int kReturnImageX = 50;
constexpr int kOkImageX = 700;
constexpr int kLowerCaseOffset = 'a' - 'A';
constexpr const char kUpperLetters[] = "QWERTYUIOPASDFGHJKLZXCVBNM";

// ---- the checks ------------------------------------------------------------------------

constexpr std::uint16_t kTextDuplicate = 142;
constexpr std::uint16_t kTextInvalidTimezone = 1327;
constexpr std::size_t kNameChars = 39;
// Length of one line of a wrapped product name, in characters; kWrapMaxChars is two such lines.
constexpr std::size_t kWrapChars = 9;
constexpr std::size_t kWrapMaxChars = 18;
constexpr std::uint8_t kFieldName = static_cast<std::uint8_t>(ProductFieldId::Name);
constexpr std::uint8_t kFieldValid = static_cast<std::uint8_t>(ProductFieldId::Valid);
constexpr std::uint8_t kFirstLanguage = 0;

// Each key sends a press and a release, and each message moves the state on. The first press leads
// from JUST_OPENED to FIRST_KEY and its release to TYPING, so even an Ok tapped as the very first
// key has its text checked. MESSAGE_SHOWN means the field holds a message instead of typed text.
enum EntryState : std::uint8_t { JUST_OPENED = 0, FIRST_KEY = 1, TYPING = 2, MESSAGE_SHOWN = 3 };

// page selects the key table and lower the case of the letters; CAPS changes both together.
// name_match belongs to the last comparison, while match_index keeps the last product that
// matched.
struct QwertyState {
    std::uint8_t page = UI_QWERTY_LETTERS;
    std::uint8_t lower = 0;
    // Id of the key drawn as pressed, 0 for none, which works because no page key has id 0.
    int pressed_key = 0;
    int swallowed_key = 0;  // the key whose press took a message away
    std::uint8_t name_match = 0;
    std::uint32_t match_index = 0;
};
QwertyState g;

UiKeyboardShared& kb() { return UI_KeyboardShared(); }

bool is_letter(int id) { return id >= kFirstLetter && id <= kLastLetter; }

const GUI_BITMAP& key_image(const UiKeyDef& k, bool pressed)
{
    // The space key is tested first because at 160 it is also wider than kW and would otherwise
    // get the wide image.
    if (k.id == UI_QWERTY_KEY_SPACE) return pressed ? bmQwertySpacePressed : bmQwertySpace;
    if (k.width > kW) return pressed ? bmQwertyWidePressed : bmQwertyWide;
    return pressed ? bmQwertyKeyPressed : bmQwertyKey;
}

void draw_key(const UiKeyDef& k)
{
    const bool pressed = k.id == g.pressed_key;
    GUI_DrawBitmap(&key_image(k, pressed), k.x, k.y);
    // CAPS and delete carry an icon and return here, so their table labels are never drawn.
    if (k.id == UI_QWERTY_KEY_CAPS) {
        GUI_DrawBitmap(&bmQwertyCaps, k.x + kIconX, k.y + kCapsY);
        return;
    }
    if (k.id == UI_QWERTY_KEY_DELETE) {
        GUI_DrawBitmap(&bmQwertyBackspace, k.x + kIconX, k.y + kBackspaceY);
        return;
    }
    // A local copy, because the table's label is constant and the lower-case page changes its
    // first character. The longest label drawn has five characters and fits.
    char label[8] = "";
    copy_cut(label, sizeof label, k.label);
    // Adds 32, so 'Q' (81) becomes 'q' (113). Other keys on the page, such as SPACE, keep their
    // label.
    if (g.page == UI_QWERTY_LOWER && is_letter(k.id)) label[0] = static_cast<char>(label[0] + kLowerCaseOffset);
    int x = k.x + kLabelX;
    if (k.id == UI_QWERTY_KEY_SPACE) x = k.x + kSpaceLabelX;
    if (k.id == UI_QWERTY_KEY_DIGITS || k.id == UI_QWERTY_KEY_SYMBOLS) x = k.x + kPageLabelX;
    GUI_SetColor(kLabelColour);
    GUI_SetTextMode(pressed ? GUI_TM_NORMAL : GUI_TM_TRANS);
    GUI_SetBkColor(UI_COLOR_PRESSED);
    GUI_DispStringAt(label, x, k.y + kLabelY);
}

void paint()
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    // Should the 12-key keypad's OK ever run now, it delivers the text too.
    UI_PasscodeRequest(UI_PURPOSE_KEYBOARD_TEXT, 1);
    GUI_SetFont(&GUI_Font24);
    for (const UiKeyDef& k : UI_QwertyPageKeys(g.page)) {
        if (k.id == UI_QWERTY_KEY_RETURN || k.id == UI_QWERTY_KEY_OK) continue;
        draw_key(k);
    }
    // A pressed key leaves the text mode at GUI_TM_NORMAL, so the mode is set back after the loop.
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_DrawBitmap(&bmQwertyReturn, kReturnImageX, 0);
    GUI_DrawBitmap(&bmQwertyOk, kOkImageX, 0);
}

void rebuild(std::uint8_t page)
{
    // page is set first because paint() reads it. The old keys go before the new ones are built,
    // as both use the same shared key list.
    g.page = page;
    UI_KeyboardDeleteKeys();
    UI_KeyboardBuildKeys(kb().window, UI_QwertyPageKeys(page), UI_KeyButtonCb);
}

// The 26 letter keys carry the case shown, so a letter types as it looks.
void relabel_letters()
{
    char label[2] = "";
    for (std::uint8_t i = 0; i < kb().key_count; ++i) {
        const int id = UI_KeyButtonId(kb().keys[i]);
        if (!is_letter(id)) continue;
        // With lower set, id 2374 gives 'A' + 16 + 32 = 'q'. key_message() types the button's
        // label, so this line decides the character that is entered.
        label[0] = static_cast<char>('A' + (id - kFirstLetter) + (g.lower != 0 ? kLowerCaseOffset : 0));
        BUTTON_SetText(kb().keys[i], label);
    }
}

void copy_field_to_entry()
{
    auto& e = kb().entry;
    // Cleared first, so that nothing of a longer earlier text stays behind the new one and the
    // entry is empty when there is no edit field.
    e.fill('\0');
    if (kb().edit != 0) EDIT_GetText(kb().edit, e.data(), static_cast<int>(e.size()));
}

void show_message(std::uint16_t text)
{
    if (kb().edit != 0) EDIT_SetText(kb().edit, UI_GetText(text));
    UI_KeypadSetFieldText(text);
    kb().entry_state = MESSAGE_SHOWN;
}

// Deletes the keys, the window and the field; the context back to none.
void close_keyboard()
{
    // The keys were built on the keyboard window, so they are deleted while it still exists. The
    // entry buffer is left alone, because UI_KeyboardAccept() sends it after this call.
    UI_KeyboardDeleteKeys();
    UiKeyboardShared& k = kb();
    if (k.edit != 0) WM_DeleteWindow(k.edit);
    // A zeroed handle makes a second call harmless here and tells copy_field_to_entry() that no
    // field exists.
    k.edit = 0;
    if (k.window != 0) WM_DeleteWindow(k.window);
    k.window = 0;
}

// A connectivity text (a password, a key) stays no longer than it is needed.
void wipe_entry()
{
    // Unlike a plain memset, explicit_bzero is not removed by the compiler when the buffer is not
    // read again.
    explicit_bzero(kb().entry.data(), kb().entry.size());
    explicit_bzero(kb().preset.data(), kb().preset.size());
}

void return_key()
{
    gMenuProduct_ClearFirstLanguageName();
    // Read before the context is reset below, since it decides both the target screen and the
    // wiping.
    const bool connectivity = UI_KeyboardContext(0, 0) == UI_KEYBOARD_CONTEXT_CONNECTIVITY;
    // The target must be set before the overlay-done event at the end is dispatched.
    if (connectivity) UI_SetTargetScreen(SCREEN_CONNECTIVITY);
    close_keyboard();
    if (connectivity) wipe_entry();
    UI_KeyboardContext(1, UI_KEYBOARD_CONTEXT_NONE);
    const UiEvent e{UI_EVT_OVERLAY_DONE, SCREEN_KEYBOARD, 0, 0, UI_GetScreenWindow()};
    UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
}

// One key message; false when the keyboard window is gone.
void key_message(WM_HWIN window, int id, bool pressed)
{
    // Only the press restarts the inactivity timer and clears the message text; the release
    // belongs to the same tap.
    if (pressed) {
        gCommon_RestartInactivityTimer();
        UI_KeypadSetFieldText(UI_FIELD_MESSAGE_NONE);
    }
    if (kb().edit != 0) WM_SetFocus(kb().edit);
    g.pressed_key = pressed ? id : 0;
    switch (kb().entry_state) {
    case JUST_OPENED:
        kb().entry_state = FIRST_KEY;
        copy_field_to_entry();
        break;
    case FIRST_KEY:
        kb().entry_state = TYPING;
        break;
    case MESSAGE_SHOWN:
        // The key takes the message away and is not typed, on its release
        // either.
        kb().entry_state = FIRST_KEY;
        copy_field_to_entry();
        UI_KeyboardClearField();
        // Remembers the key so that its release can be recognised. Press 'A' on a message and the
        // message goes; without this the release would then type an 'A'.
        g.swallowed_key = pressed ? id : 0;
        WM_InvalidateWindow(window);
        return;
    default:
        break;
    }
    // By now the state has already moved on to TYPING, so the next key types normally.
    if (!pressed && id == g.swallowed_key) {
        g.swallowed_key = 0;
        WM_InvalidateWindow(window);
        return;
    }
    // A new press forgets a swallowed key whose release never arrived, so a later release of that
    // key is not lost.
    if (pressed) g.swallowed_key = 0;
    const std::uint32_t context = UI_KeyboardContext(0, 0);
    // A press only redraws the key as pressed; typing and the function keys act on the release.
    if (pressed) {
        // For a group name the context is dropped at the press already, so return_key() finds no
        // context on the release.
        if (id == UI_QWERTY_KEY_RETURN && context == UI_KEYBOARD_CONTEXT_GROUP_NAME) {
            UI_KeyboardContext(1, UI_KEYBOARD_CONTEXT_NONE);
            gMenuProduct_ClearFirstLanguageName();
        }
        WM_InvalidateWindow(window);
        return;
    }
    if (id >= kFirstTyped && id <= kLastTyped) {
        // Finds the button by its id and types its label, which is how a letter arrives in the
        // case shown.
        for (std::uint8_t i = 0; i < kb().key_count; ++i) {
            if (UI_KeyButtonId(kb().keys[i]) != id) continue;
            char label[8] = "";
            UI_KeyButtonLabel(kb().keys[i], label, sizeof label);
            UI_KeyboardTypeLabel(label);
            break;
        }
    } else {
        switch (id) {
        case UI_QWERTY_KEY_DELETE:
            UI_KeyboardDeleteBeforeCursor();
            break;
        case UI_QWERTY_KEY_SPACE:
            UI_KeyboardTypeLabel(" ");
            break;
        case UI_QWERTY_KEY_RETURN:
            // return_key() deletes the window, so the function must leave without the redraw at
            // its end.
            return_key();
            return;
        case UI_QWERTY_KEY_ABC:
            g.lower = 0;
            rebuild(UI_QWERTY_LETTERS);
            break;
        case UI_QWERTY_KEY_DIGITS:
            rebuild(UI_QWERTY_DIGITS);
            break;
        case UI_QWERTY_KEY_SYMBOLS:
            rebuild(UI_QWERTY_SYMBOLS);
            break;
        case UI_QWERTY_KEY_CAPS:
            // Only the labels change. Both cases use the same keys at the same places, so nothing
            // is rebuilt.
            g.lower = g.lower != 0 ? 0 : 1;
            g.page = g.lower != 0 ? UI_QWERTY_LOWER : UI_QWERTY_LETTERS;
            relabel_letters();
            break;
        case UI_QWERTY_KEY_OK:
            // After a 1 the window is gone and must not be touched. After a 0 it stays open with
            // the message in its field and is redrawn.
            if (UI_KeyboardAccept() == 1) return;
            break;
        default:
            break;
        }
    }
    WM_InvalidateWindow(window);
}

bool is_group_name(const char* name)
{
    for (std::uint8_t group = 0; group < PLIB_GROUP_COUNT; ++group) {
        const char* slot = nullptr;
        NVM_groupFieldGet(0, group, &slot, kFirstLanguage);
        if (slot == nullptr) continue;
        char stored[PLIB_GROUP_NAME_SIZE + 1] = "";
        // The stored name may fill its slot without a terminator, so strnlen limits the read and
        // the copy has one byte more.
        copy_cut(stored, sizeof stored, std::string_view(slot, strnlen(slot, PLIB_GROUP_NAME_SIZE)));
        if (gUtils_EqualIgnoringCase(stored, name)) return true;
    }
    return false;
}

void product_name(std::uint32_t product, char* out, std::size_t size)
{
    const char* slot = nullptr;
    // Set before the read, so a product without a stored name gives an empty string. size must be
    // at least 1.
    out[0] = '\0';
    NVM_productFieldGet(kFieldName, static_cast<std::uint8_t>(product), &slot, sizeof slot);
    if (slot != nullptr) copy_cut(out, size, std::string_view(slot, strnlen(slot, PROD_NAME_MAX)));
}

bool is_valid_product_name(const char* name)
{
    for (std::uint32_t p = 0; p < PLIB_PRODUCT_COUNT; ++p) {
        // Only products whose valid field is 1 count, so a name left in another slot can be used
        // again.
        if (NVM_productFieldGetValue(kFieldValid, static_cast<std::uint8_t>(p)) != 1) continue;
        char stored[PROD_NAME_MAX + 1];
        product_name(p, stored, sizeof stored);
        if (gUtils_EqualIgnoringCase(stored, name)) return true;
    }
    return false;
}

// Returns nothing: the answer stays in the name-match flag and index that UI_ProductNameEquals()
// sets. It must stop at the first match, because the next comparison would clear the flag.
void find_product_named(const char* name)
{
    for (std::uint32_t p = 0; p < PLIB_PRODUCT_COUNT; ++p) {
        if (UI_ProductNameEquals(p, name) == 0) return;
    }
}

}  // namespace

std::span<const UiKeyDef> UI_QwertyPageKeys(std::uint8_t page)
{
    switch (page) {
    case UI_QWERTY_DIGITS:
        return kDigits;
    case UI_QWERTY_SYMBOLS:
        return kSymbols;
    // The lower-case page and any unknown number get the letters.
    default:
        return kLetters;
    }
}

void UI_QwertyResetPage()
{
    g.page = UI_QWERTY_LETTERS;
    g.lower = 0;
    g.pressed_key = 0;
    g.swallowed_key = 0;
}

std::uint8_t UI_QwertyPage() { return g.page; }

// The shared window callback does the message handling; this keyboard adds only its own painting
// and key handling.
void UI_QwertyWindowCb(WM_MESSAGE* msg) { UI_KeyWindowCb(msg, paint, key_message); }

std::uint8_t UI_KeyboardAccept()
{
    UiKeyboardShared& k = kb();
    const std::uint32_t context = UI_KeyboardContext(0, 0);
    // The field is read and checked only in TYPING. In any other state the entry buffer is
    // delivered as it stands.
    if (k.entry_state == TYPING) {
        copy_field_to_entry();
        char* entry = k.entry.data();
        if (context == UI_KEYBOARD_CONTEXT_CONNECTIVITY) {
            // Delivered whole: a host name, password or key fills its field.
            if (gConnectivity_IsEditingTimezone() != 0 && entry[0] != '\0' && gConnectivity_IsValidTimezone(entry) == 0) {
                show_message(kTextInvalidTimezone);
                return 0;
            }
        } else {
            // The cut comes before the trim, so a space that ends up last after the cut can still
            // be removed. An entry left empty by the trim is refused.
            gUtils_CutToChars(entry, kNameChars);
            gUtils_TrimSpaces(entry, 0, TRIM_SPACES);
            if (entry[0] == '\0') {
                show_message(UI_TEXT_INVALID);
                return 0;
            }
            bool duplicate = false;
            if (context == UI_KEYBOARD_CONTEXT_GROUP_NAME) {
                duplicate = is_group_name(entry);
            } else {
                // Wrapped before the comparisons, so the text that is checked, line break
                // included, is the same text that is delivered.
                if (k.owner == SCREEN_PRODUCT_SELECTION) UI_WrapProductName(entry, k.entry.size());
                // Its result is not used here; it is left for UI_GetProductNameMatch() and its
                // index.
                find_product_named(entry);
                // A new product is compared with the valid products only; the remaining contexts
                // leave the decision to the menu product screen's check.
                if (context == UI_KEYBOARD_CONTEXT_NEW_PRODUCT) {
                    duplicate = is_valid_product_name(entry);
                } else {
                    duplicate = gMenuProduct_CheckDuplicateName(entry) != 0;
                }
            }
            if (duplicate) {
                show_message(kTextDuplicate);
                return 0;
            }
        }
    }
    // Closing deletes the edit field, but the text is already in the entry buffer and can be sent
    // afterwards.
    close_keyboard();
    UI_SendTextToScreen(k.owner, k.entry.data());
    // Wiping has to follow the send, which reads the same buffer.
    if (context == UI_KEYBOARD_CONTEXT_CONNECTIVITY) wipe_entry();
    UI_KeyboardContext(1, UI_KEYBOARD_CONTEXT_NONE);
    gMenuProduct_ClearFirstLanguageName();
    return 1;
}

void UI_KeyboardClearError()
{
    UiKeyboardShared& k = kb();
    if (k.entry_state == MESSAGE_SHOWN) {
        copy_field_to_entry();
        UI_KeyboardClearField();
    }
    // Set whether or not a message was shown, so the next Ok reads and checks the field.
    k.entry_state = TYPING;
}

int UI_ProductNameEquals(std::uint32_t product, const char* text)
{
    // Cleared at each call, while match_index keeps its old value on a mismatch. Read the flag
    // before trusting the index.
    g.name_match = 0;
    char name[PROD_NAME_MAX + 1];
    product_name(product, name, sizeof name);
    char a[PROD_NAME_MAX + 1];
    char b[UI_ENTRY_BUFFER_SIZE];
    gUtils_CopyUpper(a, sizeof a, name);
    gUtils_CopyUpper(b, sizeof b, text);
    const int result = std::strcmp(a, b);
    if (result == 0) {
        g.name_match = 1;
        g.match_index = product;
    }
    return result;
}

std::uint8_t UI_GetProductNameMatch() { return g.name_match; }

std::uint32_t UI_GetProductNameMatchIndex() { return g.match_index; }

void UI_WrapProductName(char* text, std::size_t size)
{
    if (text == nullptr) return;
    // Byte offsets of the characters.
    std::array<std::size_t, UI_ENTRY_BUFFER_SIZE> at{};
    std::size_t chars = 0;
    const std::size_t length = strnlen(text, size);
    for (std::size_t i = 0; i < length && chars < at.size(); ++i) {
        // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). A two-byte letter
        // such as C3 A9 counts once, and at[] holds the offset of its first byte, so a break never
        // splits a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0u) != 0x80u) at[chars++] = i;
    }
    if (chars <= kWrapChars) return;
    if (chars <= kWrapMaxChars) {
        for (std::size_t c = kWrapChars; c >= 1; --c) {
            // chars - c - 1 is the number of characters after the space. "CHICKEN WINGS" has 13
            // with its space at 7, which leaves 5, so the space becomes the line break. The search
            // stops at 1, so the first line is never empty.
            if (text[at[c]] == ' ' && chars - c - 1 <= kWrapChars) {
                text[at[c]] = '\n';
                return;
            }
        }
    }
    // A line break before the tenth character, when it fits.
    if (length + 2 > size) return;
    const std::size_t cut = at[kWrapChars];
    // The + 1 moves the terminator along. "STRAWBERRYPIE" has 13 bytes and is cut at 9, so 13 - 9
    // + 1 = 5 bytes move and the result is "STRAWBERR", a line break and "YPIE".
    std::memmove(text + cut + 1, text + cut, length - cut + 1);
    text[cut] = '\n';
}
