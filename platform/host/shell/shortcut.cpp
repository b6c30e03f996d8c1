/*
 * Joins a size-limited file read to the common shortcut parser; a failed read returns false before
 * any parsing.
 */
#include "shortcut.h"

#include "platform/host/internal/bounded_read.h"

bool HostReadShortcut(const std::string& hostPath, const std::function<bool(const ShortcutString&)>& exists,
                      ShortcutParts* parts) {
    std::string bytes;
    if (HostReadRegularFile(hostPath, MAX_SHORTCUT_BYTES, &bytes) != HostFileCheck::OPENED) return false;
    return ParseShortcut(bytes, exists, parts);
}
