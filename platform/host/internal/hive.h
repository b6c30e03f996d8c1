// Owner: registry. The hive files behind HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, for the
// notify module (which watches them) and the registry tool (which exports and imports them).
#pragma once
#include <string>
#include "../api/types.h"

// File name of a root's hive inside HostHiveFolder(), e.g. "HKEY_CURRENT_USER.reg"; null for a
// root that has no hive. The lock file beside them is HOST_HIVE_LOCK_NAME.
const char* HostHiveFileName(HKEY root);
#define HOST_HIVE_LOCK_NAME "registry.lock"
// The most bytes a hive file may hold: its text is kept whole in memory and parsed into a tree many
// times its size. A larger file is kept aside unread, and a change that would make one is refused.
#define HOST_MAX_HIVE_BYTES (2u * 1024 * 1024)

// The volatile status values (HKEY_LOCAL_MACHINE\System\State and below) are kept off the disk
// until the user logs out: in this file, in the same format, under the device's runtime folder
// (HostDeviceRuntimeFolder("/dev/shm")). Empty when there is no such folder: they then stay in the
// hive.
std::string HostVolatileHivePath();
#define HOST_VOLATILE_HIVE_NAME "System-State.reg"

// The key (root and sub-key path, e.g. "Software\Morvane") and its whole subtree in the registry
// editor's text format, header line included. ERROR_FILE_NOT_FOUND when the key does not exist.
LONG HostExportRegistry(HKEY root, const WCHAR* subKey, std::string* text);
// Applies a file in that format (UTF-8, or UTF-16LE with its byte-order mark): keys created,
// values set, "[-KEY]" and "name"=- deleting. Nothing is applied when the text cannot be parsed;
// *error then says why and on which line.
LONG HostImportRegistry(const std::string& bytes, std::string* error);

// Registry changes made between these two calls (by this thread: others wait) are saved once, at
// the end: a new device's options, a poll's status values. The hives' lock is held from the first
// change to the end, so no other process writes in between; reads see the changes at once.
// Batches nest; the outermost end saves, and returns the first error of saving.
void HostBeginRegistryBatch();
LONG HostEndRegistryBatch();
