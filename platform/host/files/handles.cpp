// The kernel handle table. Values are multiples of 4 from a base, so that no handle is null,
// INVALID_HANDLE_VALUE, or a small integer a caller might pass by mistake.
#include "platform/host/internal/handles.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace {

std::mutex handleLock;
std::unordered_map<uintptr_t, std::unique_ptr<HostObject>> handleTable;
uintptr_t nextHandle = 0x10000;

}  // namespace

HANDLE HostAddHandle(std::unique_ptr<HostObject> object) {
    if (!object) return nullptr;
    std::lock_guard<std::mutex> guard(handleLock);
    uintptr_t value = nextHandle;
    nextHandle += 4;
    handleTable.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

HostObject* HostFindHandle(HANDLE handle) {
    std::lock_guard<std::mutex> guard(handleLock);
    auto found = handleTable.find(reinterpret_cast<uintptr_t>(handle));
    return found == handleTable.end() ? nullptr : found->second.get();
}

bool HostRemoveHandle(HANDLE handle) {
    std::unique_ptr<HostObject> removed;
    {
        std::lock_guard<std::mutex> guard(handleLock);
        auto found = handleTable.find(reinterpret_cast<uintptr_t>(handle));
        if (found == handleTable.end()) return false;
        removed = std::move(found->second);
        handleTable.erase(found);
    }
    // Destroyed outside the lock: a destructor may close host resources or touch other handles.
    return true;
}
