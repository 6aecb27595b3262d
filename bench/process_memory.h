#pragma once

// The benchmark process's own memory, from /proc/self/status.

#include <cstdlib>
#include <fstream>
#include <string>

// A field of /proc/self/status in KiB: "VmHWM" (peak resident set), "VmRSS" (now); -1
// when the field is missing.
inline long processMemoryKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ':', 0) == 0) {
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
        }
    }
    return -1;
}
