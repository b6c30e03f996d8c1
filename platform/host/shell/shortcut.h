// The host's reading of a shortcut file; what its text holds is read by the common parser.
#pragma once
#include <string>

#include "platform/common/shortcut.h"

// Reads the file and parses it; exists as ParseShortcut takes it. False when it is no regular
// file of at most MAX_SHORTCUT_BYTES, cannot be read, or holds no target.
bool HostReadShortcut(const std::string& hostPath, const std::function<bool(const ShortcutString&)>& exists,
                      ShortcutParts* parts);
