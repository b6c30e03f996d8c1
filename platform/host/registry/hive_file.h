// The two hive files: loaded when they changed on disk, saved at once after every change.
#pragma once
#include <functional>
#include <mutex>

#include "hive_tree.h"

enum HiveId { HIVE_CURRENT_USER, HIVE_LOCAL_MACHINE, HIVE_COUNT };

// Every registry call holds this for its whole length (the hives are process-wide).
std::recursive_mutex& RegistryMutex();

// The hive's tree, first re-read from its file when another process (or a person) replaced it.
// A hive that cannot be read gives an empty tree and *status says so.
HiveKey* CurrentHive(HiveId hive, LONG* status = nullptr);

// Read-modify-write under the lock that all processes share: change runs on the tree as it is on
// disk and sets *changed when it altered it; the tree is then saved atomically before the lock is
// released. Returns change's result, or the error of reading or saving.
LONG ModifyHive(HiveId hive, const std::function<LONG(HiveKey* tree, bool* changed)>& change);

// Last-write time of the hive file, for RegEnumKeyExW.
FILETIME HiveWriteTime(HiveId hive);
