// Data files compiled into the program. data/<dir>/<name>.bin is reachable as
// LUMI_BLOB(<dir>_<name>): a pointer to its first byte and one past its last.
// A file that is not there yields an empty blob, so the program still links.
#pragma once
#include <cstddef>
#include <cstdint>

struct blob {
    const uint8_t* data;
    size_t size;
};

#define LUMI_BLOB(name)                                                              \
    ([]() -> blob {                                                                  \
        extern const uint8_t lumidata_##name[] __attribute__((weak));               \
        extern const uint8_t lumidata_##name##_end[] __attribute__((weak));         \
        if (!lumidata_##name || !lumidata_##name##_end) return blob{nullptr, 0};    \
        return blob{lumidata_##name, size_t(lumidata_##name##_end - lumidata_##name)}; \
    }())
