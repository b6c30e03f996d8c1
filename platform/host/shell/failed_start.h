// A start that the shell could not make is told where the user sees it: one line on standard
// error and, when the session has a notification service, a desktop notification.
#pragma once
#include <string>

// title: what the user tapped (the shortcut's name); reason: why it did not start.
void HostTellFailedStart(const std::string& title, const std::string& reason);
