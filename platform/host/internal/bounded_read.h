// Owner: kernel. Files whose kind and size are looked at before a byte is read: a FIFO, socket,
// device or folder is never waited on, and a file past the size its kind allows is never read.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

enum class HostFileCheck {
    OPENED,       // a regular file within the cap
    MISSING,      // nothing of that name, or a path through something that is not a folder
    NOT_REGULAR,  // a FIFO, socket, device or folder
    TOO_LARGE,    // more bytes than the cap
    FAILED,       // there, but cannot be opened or read
};

// Opens a regular file of at most `cap` bytes to read; *fd is its descriptor (blocking, close on
// exec) only when the result is OPENED. `info`, when given, receives its fstat.
HostFileCheck HostOpenRegularFile(const std::string& path, size_t cap, int* fd, struct stat* info = nullptr);
// All the bytes of a regular file of at most `cap` bytes; a file that grows past the cap while it
// is read is TOO_LARGE. *bytes is empty unless the result is OPENED.
HostFileCheck HostReadRegularFile(const std::string& path, size_t cap, std::string* bytes,
                                  struct stat* info = nullptr);
