// Whether the device needs its upkeep: the device tool runs before a start only when something it
// looks at has changed since its last whole run. What it looks at is recorded as stamps (the
// identity and times of its folders and files, and the variables it reads) in the device's
// runtime folder, so that the check is a few stat calls in the process that starts.
#pragma once
#include <string>

struct DeviceStamps {
    std::string text;      // one line a stamp, as recorded
    bool settled = false;  // nothing changed so lately that a later change could share its time
};

// The stamps now, for the device of TARVEL_DEVICE and the device tool in toolFolder.
DeviceStamps TakeDeviceStamps(const std::string& toolFolder);
// True when the record holds exactly these stamps.
bool StampsRecorded(const DeviceStamps& stamps);
// Replaces the record (whole: a new file renamed over it). Unsettled stamps are not recorded.
void RecordStamps(const DeviceStamps& stamps);
