// Type to find: letters and digits typed on a keyboard select the first item, over every category
// with the current page first, that has the typed text at the start of a word of its name.
#pragma once

#include "win32.h"

#define TYPED_TEXT_CCH 32
// Typing ends this long after the last letter.
#define TYPE_TO_FIND_MS 2000
#define TIMER_TYPE_TO_FIND 10020
// Posted behind a page change that a find asked for: the find runs again on the new page.
#define WM_FINDTYPED (WM_APP + 16)

struct TypedText {
    WCHAR text[TYPED_TEXT_CCH];  // as typed, shown in the title bar while typing lasts
    LONG length;                 // 0: no typing
    bool waiting;                // the find waits for a page change or a transition to end
    LONG opened;                 // the category the last page change of a find opened; -1: none
};

extern TypedText typedText;

LRESULT CALLBACK OnChar(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OnFindTyped(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Ends typing: the title bar shows the page's title again. The selection stays.
void EndTyping(HWND window);
// Backspace: the last letter goes, and the find follows the shorter text; none left ends typing.
void EraseTypedLetter(HWND window);
// A transition ended: letters typed during it are applied now.
void ApplyTypingAfterTransition(HWND window);

// True when name has the text at the start of one of its words, case and accents folded.
bool NameHasWordStart(const WCHAR* name, size_t nameCch, const WCHAR* text);
