/*
 * Tells a window by a posted message when one registry value changes. Registration opens the key,
 * records the value as a baseline and starts a worker thread; the worker compares each later
 * reading with the last one and posts only on a difference. The returned handle is the
 * Notification itself, which both threads use, so closing has to end the worker before anything is
 * freed.
 */
#include "win32.h"

#include <vector>

// Each notification has a worker thread that waits on the key and posts the message when the
// watched value has really changed; the window thread then does all the work.
namespace {

struct Notification {
    HKEY key;
    WCHAR valueName[256];
    HWND window;
    UINT message;
    DWORD userData;
    HANDLE changed;
    // Manual-reset, so once set it stays set until the worker gets round to waiting on it.
    HANDLE stop;
    HANDLE thread;
    // The value's type followed by its data; after the thread starts, only the worker touches this
    // and lastPresent.
    std::vector<BYTE> lastValue;
    bool lastPresent;
};

// Puts the type in front of the data so that one vector comparison also catches a change of type
// alone: a REG_DWORD gives 4 + 4 = 8 bytes.
void ReadWatchedValue(Notification* n, std::vector<BYTE>* value, bool* present) {
    DWORD type = 0;
    DWORD size = 0;
    *present = RegQueryValueExW(n->key, n->valueName, NULL, &type, NULL, &size) == ERROR_SUCCESS;
    value->assign(size + sizeof type, 0);
    if (*present) {
        RegQueryValueExW(n->key, n->valueName, NULL, &type, value->data() + sizeof type, &size);
        memcpy(value->data(), &type, sizeof type);
    }
}

DWORD WINAPI WatchKey(LPVOID parameter) {
    Notification* n = static_cast<Notification*>(parameter);
    HANDLE events[2] = {n->changed, n->stop};
    for (;;) {
        // A registration signals only once, so it is renewed on each pass, and before the value is
        // read: a change made during the reading then sets the event again and is not lost.
        if (RegNotifyChangeKeyValue(n->key, FALSE, REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_CHANGE_NAME, n->changed,
                                    TRUE) != ERROR_SUCCESS) {
            return 1;
        }
        if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) return 0;
        std::vector<BYTE> value;
        bool present = false;
        ReadWatchedValue(n, &value, &present);
        // The key's event also fires for its other values, and for a rewrite with the same data;
        // neither posts a message.
        if (present != n->lastPresent || value != n->lastValue) {
            n->lastValue.swap(value);
            n->lastPresent = present;
            PostMessageW(n->window, n->message, 0, static_cast<LPARAM>(n->userData));
        }
    }
}

}  // namespace

HRESULT RegistryNotifyWindow(HKEY root, LPCWSTR subKey, LPCWSTR valueName, HWND window, UINT message,
                             DWORD userData, NOTIFICATIONCONDITION* condition, HREGNOTIFY* notify) {
    if (notify == NULL || window == NULL) return E_INVALIDARG;
    *notify = NULL;
    HKEY key = NULL;
    const REGSAM access = KEY_NOTIFY | KEY_QUERY_VALUE;
    // A value is often watched before its key exists (no dialer installed yet).
    if (RegOpenKeyExW(root, subKey, 0, access, &key) != ERROR_SUCCESS &&
        RegCreateKeyExW(root, subKey, 0, NULL, 0, access, NULL, &key, NULL) != ERROR_SUCCESS) {
        return E_FAIL;
    }
    Notification* n = new Notification{};
    n->key = key;
    CopyText(n->valueName, valueName != NULL ? valueName : TEXT(""));
    n->window = window;
    n->message = message;
    n->userData = userData;
    n->changed = CreateEventW(NULL, FALSE, FALSE, NULL);
    n->stop = CreateEventW(NULL, TRUE, FALSE, NULL);
    ReadWatchedValue(n, &n->lastValue, &n->lastPresent);
    n->thread = CreateThread(NULL, 0, WatchKey, n, 0, NULL);
    if (n->changed == NULL || n->stop == NULL || n->thread == NULL) {
        if (n->changed) CloseHandle(n->changed);
        if (n->stop) CloseHandle(n->stop);
        RegCloseKey(key);
        delete n;
        return E_FAIL;
    }
    *notify = reinterpret_cast<HREGNOTIFY>(n);
    return S_OK;
}

HRESULT RegistryCloseNotification(HREGNOTIFY notify) {
    Notification* n = reinterpret_cast<Notification*>(notify);
    if (n == NULL) return E_INVALIDARG;
    SetEvent(n->stop);
    // The worker uses the key, the events and the structure until it returns, so they are released
    // only after this wait. A message it posted earlier may still be in the window's queue.
    WaitForSingleObject(n->thread, INFINITE);
    CloseHandle(n->thread);
    CloseHandle(n->changed);
    CloseHandle(n->stop);
    RegCloseKey(n->key);
    delete n;
    return S_OK;
}
