/*
 * Makes a close-on-exec memfd, sizes it and maps it shared; a failed step closes the descriptor
 * and returns nullptr, leaving *fd as it was.
 */
#include "platform/host/presenters/shared_memory.h"

#include <sys/mman.h>
#include <unistd.h>

void* HostMapSharedMemory(const char* name, size_t bytes, int* fd) {
    int file = memfd_create(name, MFD_CLOEXEC);
    if (file < 0) return nullptr;
    void* memory = MAP_FAILED;
    if (ftruncate(file, static_cast<off_t>(bytes)) == 0)
        memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    if (memory == MAP_FAILED) {
        close(file);
        return nullptr;
    }
    *fd = file;
    return memory;
}
