// What an until step of a scripted run waits for, read through the program's own calls on every
// build: windows by class across the device's programs, registry values of the device.
#pragma once

#include <string>

#include "platform/common/script_parse.h"

// A registry value as one comparable text: empty when it does not exist.
std::string ScriptReadValue(const ScriptStep& step);
// Whether an until step's condition holds now; `before` is ScriptReadValue at the step's start.
bool ScriptConditionHolds(const ScriptStep& step, const std::string& before);
