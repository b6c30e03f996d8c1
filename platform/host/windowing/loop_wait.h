// How a thread's message loop waits: for its queue's wake-up, the watched descriptors, the
// presenter's events and the idle work (loop.cpp).
#pragma once

#include "platform/host/windowing/window_state.h"

// Runs what became ready without waiting: watched descriptors, presenter events, a pending present.
void HostServiceSources(HostMessageQueue* queue);
// How long the loop may wait before a timer is due or the idle work wants to go on; -1 for ever.
long HostIdleTimeout(HostMessageQueue* queue);
// Waits until something is queued, a watched descriptor is readable, a presenter event comes or
// the timeout (ms, -1 for ever) passes.
void HostWaitForWork(HostMessageQueue* queue, long timeoutMs);
