// Owner: kernel. Writes all of a buffer to a file or a socket, going on after a short write or a
// signal; false when it cannot. A socket whose peer has gone fails it instead of raising SIGPIPE.
#pragma once

#include <cstddef>

bool HostWriteAll(int fd, const void* data, size_t size);
