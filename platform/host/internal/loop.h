// Owner: windowing. Sources that the message loop of the window thread waits on besides its queue:
// a file descriptor that becomes readable runs its callback on the window thread, inside
// GetMessageW/PeekMessageW, before the queue is looked at (the callback may post messages).
#pragma once

typedef void (*HostFdCallback)(int fd, void* context);
void HostWatchFd(int fd, HostFdCallback callback, void* context);
void HostUnwatchFd(int fd);
