// How a thread's message loop waits: for its queue's wake-up, the watched descriptors, the SDL
// events and the scripted input (loop.cpp, script/).
#pragma once

#include "platform/host/windowing/window_state.h"

// Runs what became ready without waiting: watched descriptors, SDL events, a pending present.
void HostServiceSources(HostMessageQueue* queue);
// Work to do when the queue has nothing ready (the next script line); true when something ran.
bool HostRunIdleWork(HostMessageQueue* queue);
// How long the loop may wait before a timer is due or the script wants to go on; -1 for ever.
long HostIdleTimeout(HostMessageQueue* queue);
// Waits until something is queued, a watched descriptor is readable, an SDL event comes or the
// timeout (ms, -1 for ever) passes.
void HostWaitForWork(HostMessageQueue* queue, long timeoutMs);
// The descriptors watched by one thread (for the SDL wait's helper thread).
std::vector<int> HostWatchedFdsOf(std::thread::id thread);
