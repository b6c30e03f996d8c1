// One device folder for the whole fuzzing process, removed at its exit; the host is started on it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/temp_device.h"

const TempDevice& FuzzDevice();
inline std::string Bytes(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }
