// Finding an item by typing its name. A find runs on the page on screen first, then on the other
// categories' records, in tab order from the current one; a match on another category opens it
// through the dispatcher, and the find runs again once that page is shown.
#include "Tarvel/interaction/type_find.h"

#include "Tarvel/catalogue/categories.h"
#include "Tarvel/catalogue/category_items.h"
#include "Tarvel/catalogue/item_store.h"
#include "Tarvel/interaction/keys.h"
#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/interaction/scroll_state.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/presentation/transition.h"
#include "Tarvel/shell/commands.h"
#include "Tarvel/shell/launcher_app.h"
#include "Tarvel/shell/navigation.h"

TypedText typedText = {{}, 0, false, -1};

namespace {

// Accented Latin capitals folded to their base letter, after upper-casing: inclusive ranges.
struct FoldRange {
    WCHAR first;
    WCHAR last;
    WCHAR base;
};

const FoldRange FOLD_RANGES[] = {
    {0x00C0, 0x00C5, 'A'}, {0x00C7, 0x00C7, 'C'}, {0x00C8, 0x00CB, 'E'}, {0x00CC, 0x00CF, 'I'},
    {0x00D0, 0x00D0, 'D'}, {0x00D1, 0x00D1, 'N'}, {0x00D2, 0x00D6, 'O'}, {0x00D8, 0x00D8, 'O'},
    {0x00D9, 0x00DC, 'U'}, {0x00DD, 0x00DD, 'Y'}, {0x0100, 0x0105, 'A'}, {0x0106, 0x010D, 'C'},
    {0x010E, 0x0111, 'D'}, {0x0112, 0x011B, 'E'}, {0x011C, 0x0123, 'G'}, {0x0124, 0x0127, 'H'},
    {0x0128, 0x0131, 'I'}, {0x0134, 0x0135, 'J'}, {0x0136, 0x0138, 'K'}, {0x0139, 0x0142, 'L'},
    {0x0143, 0x014B, 'N'}, {0x014C, 0x0151, 'O'}, {0x0154, 0x0159, 'R'}, {0x015A, 0x0161, 'S'},
    {0x0162, 0x0167, 'T'}, {0x0168, 0x0173, 'U'}, {0x0174, 0x0175, 'W'}, {0x0176, 0x0178, 'Y'},
    {0x0179, 0x017E, 'Z'}, {0x017F, 0x017F, 'S'}, {0x0386, 0x0386, 0x0391}, {0x0388, 0x0388, 0x0395},
    {0x0389, 0x0389, 0x0397}, {0x038A, 0x038A, 0x0399}, {0x038C, 0x038C, 0x039F}, {0x038E, 0x038E, 0x03A5},
    {0x038F, 0x038F, 0x03A9}, {0x03AA, 0x03AA, 0x0399}, {0x03AB, 0x03AB, 0x03A5}, {0x0401, 0x0401, 0x0415},
};

WCHAR Fold(WCHAR c) {
    WCHAR upper = static_cast<WCHAR>(towupper(c));
    for (const FoldRange& range : FOLD_RANGES) {
        if (upper >= range.first && upper <= range.last) return range.base;
    }
    return upper;
}

// Combining accents that follow a letter: skipped when names are compared.
bool IsCombiningMark(WCHAR c) { return c >= 0x0300 && c <= 0x036F; }

// Letters and digits of the scripts the language files use; everything else parts words.
bool IsWordUnit(WCHAR c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
    if (c >= 0x2000 && c <= 0x2BFF) return false;  // punctuation, symbols, arrows, shapes
    if (c >= 0x3000 && c <= 0x303F) return false;  // CJK punctuation
    if (c >= 0xD800 && c <= 0xDFFF) return false;  // halves of characters beyond the BMP
    if (c >= 0xFE00 && c <= 0xFE0F) return false;  // variation selectors
    return c != 0xFEFF && c < 0xFFF0;              // nor the byte-order mark and the last block
}

// What a typed character may be: a letter or a digit (a combining accent is no letter of its own).
bool IsFindUnit(WCHAR c) { return IsWordUnit(c) && !IsCombiningMark(c); }

// The text matches at name[at]: every typed unit against the next unit of the name that is not a
// combining accent.
bool MatchesAt(const WCHAR* name, size_t nameCch, size_t at, const WCHAR* text) {
    size_t i = at;
    for (const WCHAR* t = text; *t; ++t) {
        while (i < nameCch && name[i] != 0 && IsCombiningMark(name[i])) ++i;
        if (i >= nameCch || name[i] == 0 || Fold(name[i]) != Fold(*t)) return false;
        ++i;
    }
    return true;
}

bool MatchesItem(const ShortcutItem* item, LONG, void* text) {
    return item->kind == 1 && NameHasWordStart(item->name, ITEM_NAME_CCH, static_cast<const WCHAR*>(text));
}

LONG FindOnPage() {
    LONG count = ItemCount();
    for (LONG i = 0; i < count; i++) {
        if (MatchesItem(&itemStore.records[i], i, typedText.text)) return i;
    }
    return -1;
}

// A scroll-to animation still moving the list (one just started has taken no step yet): a jump
// would be undone by its next step. A press that stops it clears scrollActive.
bool ScrollToRunning() {
    const ScrollState& s = scrollState;
    return s.scrollElapsed < s.scrollDuration && (s.scrollElapsed == 0.0 || s.scrollActive);
}

// The found row selected, and brought into view as the keys bring a row: to the bottom edge from
// above, to the top edge from below (never past the list's end). While the list slides (a page
// just opened) the slide is aimed at that place instead.
void SelectFound(HWND window, LONG row) {
    selectedIndex = row;
    LONG& scroll = CurrentFrame()->scroll;
    LONG from = ScrollToRunning() ? scrollState.scrollFrom + scrollState.scrollDistance : scroll;
    LONG target = ScrollForRow(row, from);
    if (ScrollToRunning()) {
        ScrollTo(window, target, SLIDE_DURATION_MS);
    } else {
        scroll = target;
    }
    InvalidateRect(window, &screenLayout.listRect, FALSE);
}

void InvalidateTitle(HWND window) { InvalidateRect(window, &screenLayout.titleRect, FALSE); }

// Runs the find for the text typed so far. A match on another category opens it, unless it is the
// one a find has just opened (its page then differs from its records: the find stops there).
void RunFind(HWND window) {
    LONG row = FindOnPage();
    if (row >= 0) {
        SelectFound(window, row);
        return;
    }
    LONG here = CurrentFrame()->category;
    LONG start = here >= 0 && here < CATEGORY_COUNT ? here : currentTab;
    for (LONG step = 1; step < CATEGORY_COUNT; step++) {
        LONG category = (start + step) % CATEGORY_COUNT;
        if (category == here) continue;
        if (VisitCategoryItems(category, appSettings, MatchesItem, typedText.text) < 0) continue;
        if (category == typedText.opened) return;
        typedText.opened = category;
        typedText.waiting = true;
        PostMessageW(window, WM_COMMAND, CMD_OPEN_CATEGORY, category);
        PostMessageW(window, WM_FINDTYPED, 0, 0);
        return;
    }
}

// The typed text has changed: typing gets its full time again, the title bar shows the text, and
// the find follows it at once, or once the page change on its way or the transition is over.
void FollowTypedText(HWND window) {
    SetTimer(window, TIMER_TYPE_TO_FIND, TYPE_TO_FIND_MS, NULL);
    InvalidateTitle(window);
    if (!typedText.waiting && !pageTransition.active) {
        typedText.opened = -1;
        RunFind(window);
    } else if (pageTransition.active) {
        typedText.waiting = true;
    }
}

}  // namespace

bool NameHasWordStart(const WCHAR* name, size_t nameCch, const WCHAR* text) {
    if (text[0] == 0) return false;
    for (size_t at = 0; at < nameCch && name[at] != 0; ++at) {
        bool wordStart = IsWordUnit(name[at]) && !IsCombiningMark(name[at]) && (at == 0 || !IsWordUnit(name[at - 1]));
        if (wordStart && MatchesAt(name, nameCch, at, text)) return true;
    }
    return false;
}

void EndTyping(HWND window) {
    if (typedText.length == 0 && !typedText.waiting) return;
    typedText = TypedText{{}, 0, false, -1};
    KillTimer(window, TIMER_TYPE_TO_FIND);
    InvalidateTitle(window);
}

LRESULT CALLBACK OnChar(HWND window, UINT, WPARAM wParam, LPARAM) {
    WCHAR c = static_cast<WCHAR>(wParam);
    if (wParam > 0xFFFF || !IsFindUnit(c)) return 0;
    if (typedText.length >= TYPED_TEXT_CCH - 1) return 0;
    typedText.text[typedText.length++] = c;
    typedText.text[typedText.length] = 0;
    FollowTypedText(window);
    UpdateWindow(window);
    return 0;
}

LRESULT CALLBACK OnFindTyped(HWND window, UINT, WPARAM, LPARAM) {
    if (!typedText.waiting) return 0;
    if (pageTransition.active) return 0;
    typedText.waiting = false;
    if (typedText.length > 0) RunFind(window);
    UpdateWindow(window);
    return 0;
}

void ApplyTypingAfterTransition(HWND window) {
    if (typedText.waiting) PostMessageW(window, WM_FINDTYPED, 0, 0);
}

void EraseTypedLetter(HWND window) {
    if (typedText.length == 0) return;
    typedText.text[--typedText.length] = 0;
    if (typedText.length == 0) {
        EndTyping(window);
        return;
    }
    FollowTypedText(window);
}
