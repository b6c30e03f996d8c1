// The integer that multiplies every pixel size, font height and skin coordinate: 1 on a screen
// whose short side is 240 pixels, 2 on 480. Each program sets it once at start-up, before it
// creates its fonts or loads the skin; everything else only reads it.
#pragma once

extern int displayScale;
