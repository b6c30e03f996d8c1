#include "Settings/option_model.h"
#include "Settings/settings_app.h"
#include "Settings/settings_view.h"
#include "shared/skin/skin.h"
#include "shared/status/status_bar.h"

static_assert(sizeof(CREDIT_TEXT) / sizeof(WCHAR) - 1 == 29, "the credit line has 29 characters");

static LPCWSTR ChoiceShownText(LPCWSTR value) { return value[0] == 0 ? TEXT("AUTO") : value; }

LPCWSTR ShownValue(int row) {
    if (kOptionTable[row].rowKind == OPTION_TOGGLE) return ToggleText(OptionIsOn(row));
    return ChoiceShownText(optionValues[row]);
}

static void PutText(HDC target, int x, int y, UINT options, const RECT* clip, LPCWSTR text) {
    ExtTextOutW(target, x, y, options, clip, text, (UINT)wcslen(text), nullptr);
}

static void DrawValueText(HDC target, const RECT* row, LPCWSTR text) {
    int s = displayScale;
    HGDIOBJ previous = SelectObject(target, valueFont);
    SetTextAlign(target, TA_RIGHT | TA_BOTTOM);
    SetTextColor(target, SkinColor(SKIN_COLOR_ITEM_TEXT));
    // With right and bottom alignment this point is the text's lower right corner, so a long value
    // grows leftwards and is clipped at the row's edge. At scale 2 a row ending at 480 by 72 puts
    // it at 464 by 48.
    PutText(target, row->right - TEXT_INSET * s, row->bottom - 12 * s, ETO_CLIPPED, row, text);
    SelectObject(target, previous);
}

void DrawToggleValue(HDC target, const RECT* row, bool on) { DrawValueText(target, row, ToggleText(on)); }

void DrawChoiceValue(HDC target, const RECT* row, LPCWSTR value) {
    DrawValueText(target, row, ChoiceShownText(value));
}

void DrawChoiceList(HDC target, const RECT* area, LPCWSTR currentValue) {
    int s = displayScale;
    FillSolid(target, *area, SkinColor(SKIN_COLOR_SEPARATOR));
    HGDIOBJ previous = SelectObject(target, listFont);
    SetTextColor(target, SkinColor(SKIN_COLOR_ITEM_TEXT));
    SetTextAlign(target, TA_LEFT | TA_TOP);
    for (int k = 0; k < choiceCount; ++k) {
        const WCHAR* entry = choiceEntries[k];
        int entryTop = area->top + ENTRY_HEIGHT * k * s;
        PutText(target, area->left + ENTRY_TEXT_INSET * s, entryTop + TEXT_INSET * s, 0, nullptr, entry);
        // An empty value matches no entry's text, so it marks an entry that starts with AUTO
        // instead.
        bool chosen = wcscmp(currentValue, entry) == 0 ||
                      (currentValue[0] == 0 && wcsncmp(entry, AUTO_PREFIX, 4) == 0);
        if (chosen) {
            // At scale 2 the first entry has its centre at 36 and a radius of 8, so the mark spans
            // 28 to 44 down and 8 to 24 across from the list's left edge.
            int centreY = entryTop + ENTRY_HEIGHT / 2 * s;
            int radius = MARK_DIAMETER / 2 * s;
            Ellipse(target, area->left + 4 * s, centreY - radius, area->left + 12 * s, centreY + radius);
        }
    }
    SelectObject(target, previous);
}

void RenderSettingsFrame(HDC frame, HDC list, int paintLeft, int paintTop) {
    const SettingsView& view = settingsView;
    int s = displayScale;
    int y = view.listArea.top - view.scrollPos;
    SetBkMode(frame, TRANSPARENT);
    SetBkMode(list, TRANSPARENT);
    TileBackground(frame, view.listArea.left, view.listArea.top, view.listArea.right, view.listArea.bottom);

    // The credit lies under the rows and shows only where they do not reach.
    HGDIOBJ previous = SelectObject(frame, valueFont);
    SetTextAlign(frame, TA_BOTTOM | TA_LEFT);
    SetTextColor(frame, SkinColor(SKIN_COLOR_CREDIT_TEXT));
    PutText(frame, view.listArea.left + 2, view.listArea.bottom - 2, 0, nullptr, CREDIT_TEXT);

    SelectObject(frame, listFont);
    for (int i = 0; i < OPTION_COUNT; ++i) {
        const OptionRow& option = kOptionTable[i];
        RECT row = {view.listArea.left, y, view.listArea.right, y + OPTION_ROW_HEIGHT * s};
        y = row.bottom;
        FillSolid(frame, row, SkinColor(SKIN_COLOR_ROW_BACKGROUND));
        RECT divider = {row.left, row.bottom - s, row.right, row.bottom};
        FillSolid(frame, divider, SkinColor(SKIN_COLOR_SEPARATOR));

        SetTextAlign(frame, TA_BOTTOM | TA_LEFT);
        SetTextColor(frame, SkinColor(SKIN_COLOR_ITEM_TEXT));
        PutText(frame, row.left + TEXT_INSET * s, row.bottom - TEXT_INSET * s, ETO_CLIPPED, &row, OptionLabel(i));
        if (option.rowKind == OPTION_TOGGLE)
            DrawToggleValue(frame, &row, OptionIsOn(i));
        else
            DrawChoiceValue(frame, &row, optionValues[i]);

        if (i == expandedRow) {
            // The bottom V pixels of the whole list: it slides down out from under its row.
            int visible = VisibleListHeight();
            int listWidth = row.right - 2 * CHOICE_LIST_INSET * s;
            if (option.rowKind == OPTION_CHOICE) {
                RECT whole = {0, 0, listWidth, view.openListHeight};
                DrawChoiceList(list, &whole, optionValues[i]);
            }
            BitBlt(frame, CHOICE_LIST_INSET * s, row.bottom, listWidth, visible, list, 0,
                   view.openListHeight - visible, SRCCOPY);
            y = row.bottom + visible;
        }
    }
    SelectObject(frame, previous);

    if (paintTop < view.stripArea.bottom && SettingsFullScreen()) {
        DrawStatusBar(frame, view.stripArea.left, view.stripArea.top, view.stripArea.right, view.stripArea.bottom,
                      skinImage.skinDC, statusFont, nullptr);
    }
}

LRESULT CALLBACK SettingsOnPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PAINTSTRUCT paint;
    HDC windowDC = BeginPaint(window, &paint);
    const SettingsView& view = settingsView;
    // No buffer exists before the first layout. BeginPaint and EndPaint still run, since an area
    // left invalid would keep producing WM_PAINT.
    if (view.composeBuffer != nullptr) {
        const RECT& area = paint.rcPaint;
        RenderSettingsFrame(view.composeBuffer, view.choiceListBuffer, area.left, area.top);
        BitBlt(windowDC, area.left, area.top, area.right - area.left, area.bottom - area.top, view.composeBuffer,
               area.left, area.top, SRCCOPY);
    }
    EndPaint(window, &paint);
    return 0;
}
