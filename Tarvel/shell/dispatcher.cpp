#include "shared/settings/settings_store.h"
#include "Tarvel/catalogue/categories.h"
#include "Tarvel/catalogue/item_store.h"
#include "Tarvel/catalogue/launching.h"
#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/interaction/scroll_state.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/presentation/transition.h"
#include "Tarvel/shell/commands.h"
#include "Tarvel/shell/launcher_app.h"
#include "Tarvel/shell/message_map.h"
#include "Tarvel/shell/navigation.h"

namespace {

bool IsCategory(LONG category) { return category >= 0 && category < CATEGORY_COUNT; }

// Null for a category outside the table; callers must test it before use.
const CategoryDescriptor* CurrentDescriptor() {
    LONG category = CurrentFrame()->category;
    return IsCategory(category) ? &categoryTable[category] : nullptr;
}

void ShowWaitCursor() { SetCursor(LoadCursorW(nullptr, IDC_WAIT)); }
void RestoreCursor() { SetCursor(nullptr); }

void Post(HWND window, WPARAM command, LPARAM argument) { PostMessageW(window, WM_COMMAND, command, argument); }

void SetTabs(LONG tab) {
    currentTab = tab;
    highlightedTab = tab;
}

void OpenCategory(HWND window, LPARAM argument) {
    if (static_cast<ULONG_PTR>(argument) > CATEGORY_SYSTEM) return;
    LONG category = static_cast<LONG>(argument);
    const CategoryDescriptor& descriptor = categoryTable[category];
    ShowWaitCursor();
    navDepth = 1;

    PageFrame& root = navStack[0];
    root.item.tag = categoryTitleNumber[category];
    CopyText(root.item.name, CategoryTitle(appSettings, category));
    root.category = descriptor.parentCategory;
    root.scroll = 0;
    root.selection = -1;
    PageFrame& page = navStack[1];
    page.category = category;
    page.scroll = -screenLayout.listAreaHeight;
    page.selection = -1;

    scrollState.dragging = false;
    scrollState.scrollActive = false;
    SetTabs(category);
    LoadPage(&root.item, &descriptor, appSettings, TRUE);
    LayoutPage();
    if ((category == CATEGORY_MULTIMEDIA && multimediaStale) || (staleCategories & (1 << category)))
        Post(window, CMD_REFRESH, 0);
    RestoreCursor();
    // The list slides up into view from one list height below.
    if (page.scroll < 0) ScrollTo(window, 0, SLIDE_DURATION_MS);
    if (pageTransition.active) pageTransition.startTick = GetTickCount();
}

void Refresh(HWND window) {
    ShowWaitCursor();
    RefreshPage(window);
    LONG category = CurrentFrame()->category;
    if (category == CATEGORY_MULTIMEDIA) multimediaStale = 0;
    if (IsCategory(category)) staleCategories &= static_cast<BYTE>(~(1 << category));
    RestoreCursor();
}

void Relayout(HWND window) {
    // A reload may have shortened the page: with maxScroll 200 and scroll 350, the list glides
    // back to 200.
    LayoutPage();
    LONG scroll = CurrentFrame()->scroll;
    if (scroll < 0) {
        ScrollTo(window, 0, SLIDE_DURATION_MS);
    } else if (scroll > listGeometry.maxScroll) {
        ScrollTo(window, listGeometry.maxScroll, SLIDE_DURATION_MS);
    }
}

void ActivateItem(HWND window, LPARAM argument) {
    // The upper bound matters where LPARAM is 64 bits wide; it keeps the cast to LONG from
    // changing the value.
    if (argument < 0 || argument > 0x7FFFFFFF) return;
    LONG index = static_cast<LONG>(argument);
    const CategoryDescriptor* descriptor = CurrentDescriptor();
    if (descriptor == nullptr || !IsSelectable(index)) return;
    ShortcutItem item;
    SelectItem(index, &item);

    LONG right = screenLayout.listRect.right;
    // The press position as a share of the list's right edge: x 360 of 480 gives 0.75. An edge of
    // 0 would divide by zero, so it gives 0.
    FLOAT tapFraction = right != 0 ? static_cast<FLOAT>(scrollState.pressPoint.x) / static_cast<FLOAT>(right) : 0.0f;
    LONG pageCategory = CurrentFrame()->category;
    // Preset to the page's own category, so a routine that leaves the value alone opens nothing
    // and just has the selection cleared. A negative return value skips all handling of the
    // result.
    LONG category = pageCategory;
    if (descriptor->activate(&item, tapFraction, &category, appSettings) < 0) return;

    if (category == pageCategory) {
        ClearSelection();
    } else if (category == ACTIVATE_LEAVE_PAGE || category == ACTIVATE_STAY) {
        if (appSettings->exitOnAction) {
            DestroyWindow(window);
        } else if (category == ACTIVATE_LEAVE_PAGE) {
            Post(window, CMD_BACK, SLIDE_DURATION_MS);
        } else {
            Post(window, CMD_RELAYOUT, 0);
        }
    } else if (category == ACTIVATE_BACK_ON_DEACTIVATE) {
        // The step back waits until the launcher is deactivated; OnActivate then posts it.
        backOnDeactivate = 1;
    } else {
        // Every other value is taken as a category; Enter checks its range.
        Post(window, CMD_ENTER, category);
    }
}

void GoBack(HWND window, LPARAM argument) {
    // Depth 1 is the page OpenCategory shows, with just the filled-in parent beneath it, so there
    // is nothing to go back to.
    if (navDepth < 2) return;
    ShowWaitCursor();
    --navDepth;
    LONG category = CurrentFrame()->category;
    if (IsCategory(category)) {
        LoadPage(&navStack[navDepth - 1].item, &categoryTable[category], appSettings, TRUE);
    }
    LayoutPage();
    if (category >= CATEGORY_OFFICE && category <= CATEGORY_APPLICATIONS) {
        SetTabs(category);
    } else if (category == CATEGORY_CONNECTIONS) {
        // Connections lights the applications tab; system and values outside the table leave both
        // tab values unchanged.
        SetTabs(CATEGORY_APPLICATIONS);
    }
    // A foreign sender's negative duration means an immediate change, like 0.
    LONG duration = argument > 0 && argument <= 0x7FFFFFFF ? static_cast<LONG>(argument) : 0;
    StartTransition(window, SlideBack, duration);
    RestoreCursor();
}

void Enter(HWND window, LPARAM argument) {
    // The depth test keeps the increment below from passing NAV_STACK_DEPTH - 1. A selection is
    // required because the selected item becomes the new page's parent.
    if (navDepth >= NAV_STACK_DEPTH - 1 || static_cast<ULONG_PTR>(argument) > CATEGORY_SYSTEM ||
        GetSelection() == -1) {
        return;
    }
    LONG category = static_cast<LONG>(argument);
    // Must come before ++navDepth, while the current frame is still the page being left. LoadPage
    // below reads the item back from there, as do later refreshes.
    CopySelectedItem(&CurrentFrame()->item);
    ++navDepth;
    PageFrame& page = navStack[navDepth];
    page.category = category;
    page.scroll = 0;
    page.selection = -1;
    LoadPage(&navStack[navDepth - 1].item, &categoryTable[category], appSettings, FALSE);
    LayoutPage();
    // Connections and system keep the tab of the page they were entered from.
    if (category <= CATEGORY_APPLICATIONS) SetTabs(category);
    StartTransition(window, SlideForward, SLIDE_DURATION_MS);
}

void Add() {
    const CategoryDescriptor* descriptor = CurrentDescriptor();
    if (descriptor != nullptr && descriptor->add != nullptr) descriptor->add();
}

}  // namespace

// Reloads the records against the parent stored one frame down and leaves the layout to the posted
// CMD_RELAYOUT. Until that runs, RenderPage limits itself to the smaller of the item count and the
// laid-out row count.
void RefreshPage(HWND window) {
    const ShortcutItem* parent = navDepth > 0 ? &navStack[navDepth - 1].item : nullptr;
    if (const CategoryDescriptor* descriptor = CurrentDescriptor()) LoadPage(parent, descriptor, appSettings, FALSE);
    Post(window, CMD_RELAYOUT, 0);
}

LRESULT CALLBACK OnCommand(HWND window, UINT, WPARAM wParam, LPARAM lParam) {
    // Commands may come from other programs: every argument is checked here.
    switch (wParam) {
    case CMD_OFFICE:
    case CMD_MULTIMEDIA:
    case CMD_APPLICATIONS:
    case CMD_CONNECTIONS:
    case CMD_SYSTEM:
        // The ids follow category order from 1, so CMD_SYSTEM gives 5 - 1 = 4.
        Post(window, CMD_OPEN_CATEGORY, static_cast<LPARAM>(wParam - CMD_OFFICE));
        break;
    case CMD_OPEN_CATEGORY: OpenCategory(window, lParam); break;
    case CMD_REFRESH: Refresh(window); break;
    case CMD_RELAYOUT: Relayout(window); break;
    case CMD_ACTIVATE_ITEM: ActivateItem(window, lParam); break;
    case CMD_BACK: GoBack(window, lParam); break;
    case CMD_ENTER: Enter(window, lParam); break;
    case CMD_ADD: Add(); break;
    case CMD_DIALER_SERVICES: NextService(); break;
    case CMD_START_DIALER: StartDialer(); break;
    default: break;
    }
    InvalidateRect(window, &screenLayout.clientRect, FALSE);
    // Paints immediately, so the result is visible before the next queued command runs.
    UpdateWindow(window);
    return 0;
}

LRESULT CALLBACK OnStartMenuChange(HWND window, UINT, WPARAM, LPARAM) {
    DWORD value = 0;
    if (FAILED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, START_MENU_KEY, START_MENU_CHANGES, &value))) return 0;
    DWORD count = value >> CATEGORY_COUNT;
    if (count == startMenuChanges) return 0;  // a notice of a change already taken
    // Two changes within one notice: the first one's categories are not known.
    BYTE changed = static_cast<BYTE>(count == startMenuChanges + 1 ? value & ((1 << CATEGORY_COUNT) - 1)
                                                                   : (1 << CATEGORY_COUNT) - 1);
    startMenuChanges = count;
    staleCategories |= changed;
    // The page on screen at once, the others when they are next opened.
    LONG category = CurrentFrame()->category;
    if (navDepth > 0 && IsCategory(category) && (staleCategories & (1 << category))) Post(window, CMD_REFRESH, 0);
    return 0;
}

LRESULT CALLBACK OnCallCountChange(HWND window, UINT, WPARAM, LPARAM) {
    // Set even when a refresh is posted right away; Refresh clears it after reloading.
    multimediaStale = 1;
    // In the background or on another category the refresh waits for the next opening.
    if (GetForegroundWindow() == window && CurrentFrame()->category == CATEGORY_MULTIMEDIA) {
        Post(window, CMD_REFRESH, 0);
    }
    UpdateWindow(window);
    return 0;
}
