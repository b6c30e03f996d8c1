// Owner: files. The table of kernel handles (files, searches, processes, heaps...): CloseHandle
// closes any of them.
#pragma once
#include <memory>
#include "../api/types.h"

struct HostObject {
    virtual ~HostObject() = default;
};

HANDLE HostAddHandle(std::unique_ptr<HostObject> object);
HostObject* HostFindHandle(HANDLE handle);
template <typename T>
T* HostFindHandleOf(HANDLE handle) {
    return dynamic_cast<T*>(HostFindHandle(handle));
}
bool HostRemoveHandle(HANDLE handle);
