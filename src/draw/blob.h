// Data files compiled into the program. data/<dir>/<name>.bin is reachable as
// LUMI_BLOB(<dir>_<name>): a pointer to its first byte and its size. The
// references are strong on purpose: they are what pulls the data object out of
// the static library, so a missing file is a link error, not an empty table.
#pragma once
#include <cstddef>
#include <cstdint>

struct blob {
    const uint8_t* data;
    size_t size;
};

#define LUMI_BLOB(name)                                                     \
    ([]() -> blob {                                                         \
        extern const uint8_t lumidata_##name[];                             \
        extern const uint8_t lumidata_##name##_end[];                       \
        return blob{lumidata_##name, size_t(lumidata_##name##_end - lumidata_##name)}; \
    }())
