// Owner: ipc. Messages between the processes of one user on one device: FindWindowW,
// PostMessageW, SendMessageW and SetForegroundWindow reach other programs' windows once
// messaging has started (it sets the windowing module's remote hooks).
#pragma once

// Starts listening for other processes (the loop watches the socket); idempotent.
void HostStartMessaging();
void HostStopMessaging();
