/*
 * Holds the shared scale, which stays 1 until a program sets it.
 */
#include "shared/skin/display_scale.h"

int displayScale = 1;
