#include "shared/skin/skin.h"

void FollowDisplayScale(HWND window, RescaleState rescale, RelayoutWindow relayout) {
    int scale = ScreenDisplayScale(window);
    int previous = displayScale;
    if (scale == previous) {
        relayout(window);
        return;
    }
    // The fonts of the old scale, kept until no context of the program holds them any more.
    HFONT retired[] = {statusFont, listFont, valueFont};
    displayScale = scale;
    CreateFontTable();
    ReleaseSkin();
    rescale(previous, scale);
    relayout(window);
    for (HFONT font : retired) {
        if (font != NULL) DeleteObject(font);
    }
}
