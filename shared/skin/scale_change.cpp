#include "shared/skin/skin.h"

RetiredFonts ChangeDisplayScale(int scale) {
    RetiredFonts retired = {{statusFont, listFont, valueFont}};
    displayScale = scale;
    CreateFontTable();
    ReleaseSkin();
    return retired;
}

void DeleteRetiredFonts(const RetiredFonts& retired) {
    for (HFONT font : retired.fonts) {
        if (font != NULL) DeleteObject(font);
    }
}
