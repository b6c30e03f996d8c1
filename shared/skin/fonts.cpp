/*
 * Creates the three shared fonts from one common description, with heights multiplied by
 * displayScale, so the scale must be final before CreateFontTable runs.
 */
#include "shared/skin/skin.h"

HFONT statusFont;
HFONT listFont;
HFONT valueFont;

HFONT CreateUiFont(int height, bool semibold) {
    LOGFONTW font = {};
    // A positive height is the whole character cell, internal leading included.
    font.lfHeight = height;
    font.lfWeight = semibold ? FW_SEMIBOLD : FW_MEDIUM;
    font.lfCharSet = EASTEUROPE_CHARSET;
    font.lfOutPrecision = OUT_RASTER_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = CLEARTYPE_QUALITY;
    CopyText(font.lfFaceName, TEXT("Tahoma"));
    return CreateFontIndirectW(&font);
}

void CreateFontTable() {
    statusFont = CreateUiFont(13 * displayScale, false);
    listFont = CreateUiFont(20 * displayScale, false);
    valueFont = CreateUiFont(12 * displayScale, true);
}
