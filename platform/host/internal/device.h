// Owner: files. The device: a host folder that is the device's "\" (TARVEL_DEVICE, default
// $XDG_DATA_HOME/tarvel/device), and the hive folder beside it.
#pragma once
#include <string>
#include "../api/types.h"

// The device root as a host path, without a trailing slash, resolved (no symbolic links), so that
// it compares with /proc/self/exe. Created when missing.
const std::string& HostDeviceRoot();
// Forget the cached root, so that the next call reads TARVEL_DEVICE again (tests).
void HostResetDeviceRoot();
// Maps a CE path ("\Program Files\Tarvel\x.png", also with "/" separators) to a host path, each
// existing component found without regard to case; components that do not exist yet keep the
// case given. False when the path is empty or leaves the device ("..").
bool HostMapDevicePath(const WCHAR* cePath, std::string* hostPath);
// The reverse, for a host path inside the device: "\Program Files\Tarvel\Tarvel.exe".
bool HostUnmapDevicePath(const std::string& hostPath, std::u16string* cePath);
// Folder of the registry hives, beside the device and outside its "\": the device root's path
// with ".registry" appended (".../tarvel/device.registry"), so that each device keeps its own
// hives and no program can reach them through a CE path. Not created here.
std::string HostHiveFolder();
// A folder only this user may enter, for the device's live files (sockets, volatile values):
// $XDG_RUNTIME_DIR/tarvel-<hash of the device root>, else <fallbackRoot>/tarvel-<uid>-<hash>;
// created when missing (without create, the one it would be is named). When that name is taken
// by a folder that is not this user's alone (another owner, group or world access, a symbolic
// link), <fallbackRoot>/tarvel-<uid>-<hash>-<random> stands in for it, made at once and named in
// a record in $XDG_CACHE_HOME/tarvel (else ~/.cache/tarvel) that every program of the device
// reads; it stays in use while it is there, even once the usual name is free again. Empty only
// when no folder of ours can be had (no cache folder of the user's alone).
// Files module (runtime_folder.cpp).
std::string HostDeviceRuntimeFolder(const char* fallbackRoot, bool create = true);
