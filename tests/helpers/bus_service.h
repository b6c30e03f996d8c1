// What the stand-in D-Bus services share: taking their name on a private connection, and
// answering a call.
#pragma once

#include "platform/host/state/dbus.h"

// A private connection to the bus at address that owns name (not queued behind another owner);
// nullptr, with a line on stderr headed by who, when the bus or the name cannot be had.
DBusConnection* OwnBusName(const DBusApi* api, const char* address, const char* name, const char* who);
// Sends message (where there is one) and drops it.
void SendMessage(const DBusApi* api, DBusConnection* connection, DBusMessage* message);
// Closes and drops the connection.
void CloseBus(const DBusApi* api, DBusConnection* connection);
