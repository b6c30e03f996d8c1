// The rectangle helpers. A rectangle includes its left and top edges and excludes its right and
// bottom ones; one with no area is empty.
#include <algorithm>

#include "platform/host/api/user.h"

// The edges are stored as given, unsorted: left 10 with right 5 makes a rectangle that IsRectEmpty
// reports as empty.
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (!rect) return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

// Null and inverted edges count as empty too, so callers need no check of their own.
BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

BOOL PtInRect(const RECT* rect, POINT point) {
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

// Edges that only touch do not intersect: {0,0,10,10} and {10,0,20,10} give left 10 and right 10,
// which is empty, so the result is zeroed.
BOOL IntersectRect(LPRECT result, const RECT* a, const RECT* b) {
    if (!result || !a || !b) return FALSE;
    // Built in a local first, so result may be the same rectangle as a or b.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *result = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *result = r;
    return TRUE;
}

BOOL UnionRect(LPRECT result, const RECT* a, const RECT* b) {
    if (!result || !a || !b) return FALSE;
    bool emptyA = IsRectEmpty(a), emptyB = IsRectEmpty(b);
    if (emptyA && emptyB) {
        *result = RECT{0, 0, 0, 0};
        return FALSE;
    }
    // An empty operand is left out, otherwise its coordinates would stretch the union.
    if (emptyA) *result = *b;
    else if (emptyB) *result = *a;
    else *result = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                        std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
