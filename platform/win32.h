// The one platform header of program code.
//
// On Windows it is the real <windows.h> with this build's reroutes of a few calls. Everywhere else
// it is our own host layer's declarations of the same subset (platform/host/api), written from
// what our programs expect of each call.
#pragma once

#if defined(_WIN32)
#  ifndef UNICODE
#    define UNICODE
#  endif
#  ifndef _UNICODE
#    define _UNICODE
#  endif
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#  include <shellapi.h>
#  include <shlobj.h>
#  include <wchar.h>
#  include <wctype.h>
#  include <stdlib.h>
#  include "windows/reroutes.h"
#elif defined(__unix__) || defined(__APPLE__)
#  include "host/api/types.h"
#  include "host/api/kernel.h"
#  include "host/api/registry.h"
#  include "host/api/user.h"
#  include "host/api/gdi.h"
#  include "host/api/shell.h"
#else
#  error "No platform layer for this target"
#endif

// Declared once for every build: the Windows CE calls and constants that desktop Windows lacks and
// the notification broker's calls (each build implements them), and the fixed-capacity text
// routines (implemented once).
#include "common/ce_extras.h"
#include "common/snapi.h"
#include "common/text.h"
#include "common/shortcut_icon.h"

static_assert(sizeof(WCHAR) == 2, "texts are UTF-16 code units on every build");
