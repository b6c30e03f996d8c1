// Handing control to other programs: the shell for shortcuts, the companion dialer or the
// platform phone program for the talk key, and the dialer's current service.
#pragma once

#include "win32.h"
#include "Tarvel/catalogue/shortcut_item.h"

struct AppSettings;

#define DIALER_TITLE_CCH 64

extern WCHAR dialerServiceTitle[DIALER_TITLE_CCH];
extern BYTE dialerPresent;

// The companion dialer's registry values.
#define DIALER_KEY TEXT("Software\\Orbelin\\Callisk")
#define DIALER_SERVICE_VALUE TEXT("service")
#define DIALER_INSTALL_KEY TEXT("Software\\Apps\\Orbelin Callisk")

LONG OpenItemWithShell(const ShortcutItem* item, FLOAT tapFraction, LONG* category, const AppSettings* settings);
void StartDialer();
bool FindDialer(WCHAR (&path)[MAX_PATH]);
void ReadServiceTitle();
bool ReadDialerPresent();
void NextService();
