// WM_COMMAND ids of the launcher window: the whole wParam is the id, lParam its argument.
#pragma once

#define CMD_OFFICE 1
#define CMD_MULTIMEDIA 2
#define CMD_APPLICATIONS 3
#define CMD_CONNECTIONS 4
#define CMD_SYSTEM 5
#define CMD_OPEN_CATEGORY 16    // lParam: category 0-4
#define CMD_REFRESH 17
#define CMD_RELAYOUT 18
#define CMD_ACTIVATE_ITEM 19    // lParam: item index
#define CMD_BACK 21             // lParam: transition duration in ms
#define CMD_ENTER 22            // lParam: category 0-4
#define CMD_ADD 23
#define CMD_DIALER_SERVICES 48
#define CMD_START_DIALER 256

// Results an activate routine may leave in its category value.
#define ACTIVATE_LEAVE_PAGE (-1)
#define ACTIVATE_STAY (-2)
#define ACTIVATE_BACK_ON_DEACTIVATE (-3)

#define SLIDE_DURATION_MS 300
