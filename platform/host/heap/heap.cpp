// Private heaps: each knows its own blocks, so that freeing or resizing a block of another heap
// (or a wild pointer) fails instead of corrupting memory, and destroying a heap frees them all.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/host/api/kernel.h"
#include "platform/host/internal/handles.h"

namespace {

struct HostHeap : HostObject {
    std::mutex lock;
    std::unordered_map<void*, SIZE_T> blocks;
    SIZE_T maximumSize = 0;  // 0: grows as needed
    SIZE_T usedSize = 0;
    ~HostHeap() override {
        for (auto& block : blocks) free(block.first);
    }
};

HostHeap processHeap;
// The process heap is not in the handle table, so CloseHandle cannot destroy it.
HANDLE const PROCESS_HEAP = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0xFEE0));

HostHeap* HeapOf(HANDLE heap) {
    if (heap == PROCESS_HEAP) return &processHeap;
    HostHeap* found = HostFindHandleOf<HostHeap>(heap);
    if (found == nullptr) SetLastError(ERROR_INVALID_HANDLE);
    return found;
}

bool Fits(const HostHeap& heap, SIZE_T oldSize, SIZE_T newSize) {
    return heap.maximumSize == 0 || heap.usedSize - oldSize + newSize <= heap.maximumSize;
}

}  // namespace

HANDLE HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize) {
    auto heap = std::make_unique<HostHeap>();
    heap->maximumSize = maximumSize;
    return HostAddHandle(std::move(heap));
}

BOOL HeapDestroy(HANDLE heap) {
    if (heap == PROCESS_HEAP || HostFindHandleOf<HostHeap>(heap) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return HostRemoveHandle(heap) ? TRUE : FALSE;
}

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    HostHeap* h = HeapOf(heap);
    if (h == nullptr) return nullptr;
    std::lock_guard<std::mutex> guard(h->lock);
    if (!Fits(*h, 0, bytes)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Never a null result for a zero-byte block: it is a block like any other.
    void* block = (flags & HEAP_ZERO_MEMORY) ? calloc(1, bytes ? bytes : 1) : malloc(bytes ? bytes : 1);
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    h->blocks[block] = bytes;
    h->usedSize += bytes;
    return block;
}

LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID memory, SIZE_T bytes) {
    HostHeap* h = HeapOf(heap);
    if (h == nullptr) return nullptr;
    std::lock_guard<std::mutex> guard(h->lock);
    auto found = h->blocks.find(memory);
    if (found == h->blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SIZE_T oldSize = found->second;
    if (!Fits(*h, oldSize, bytes)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* block = realloc(memory, bytes ? bytes : 1);
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if ((flags & HEAP_ZERO_MEMORY) && bytes > oldSize) memset(static_cast<char*>(block) + oldSize, 0, bytes - oldSize);
    h->blocks.erase(found);
    h->blocks[block] = bytes;
    h->usedSize = h->usedSize - oldSize + bytes;
    return block;
}

BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID memory) {
    HostHeap* h = HeapOf(heap);
    if (h == nullptr) return FALSE;
    if (memory == nullptr) return TRUE;
    std::lock_guard<std::mutex> guard(h->lock);
    auto found = h->blocks.find(memory);
    if (found == h->blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    h->usedSize -= found->second;
    h->blocks.erase(found);
    free(memory);
    return TRUE;
}

HANDLE GetProcessHeap() { return PROCESS_HEAP; }
