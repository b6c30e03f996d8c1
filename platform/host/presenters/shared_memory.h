// Pixels that the presenter and the display server both map: an anonymous memory file.
#pragma once

#include <cstddef>

// A new memory file of `bytes` (named for the server's listings), mapped for reading and writing;
// nullptr when it cannot be made. The descriptor goes to *fd, for the caller to hand on and close.
void* HostMapSharedMemory(const char* name, size_t bytes, int* fd);
