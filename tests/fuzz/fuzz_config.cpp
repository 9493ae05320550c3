// lumi.txt as it may be found: any bytes, any length. Reading it must yield a
// terminated port name within the caller's buffer and a rate, and the device
// path built from that name must fit its buffer or be refused.
#include "fuzzplatform.h"
#include "serial/rs232.h"
#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzscratchdir(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return -1;
    FILE* f = std::fopen("lumi.txt", "wb");
    FUZZCHECK(f);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    // A small buffer and a large one: names are cut to what fits.
    for (size_t cap : {size_t(portnamecapacity), size_t(4200)}) {
        char name[4200];
        std::memset(name, 0x55, sizeof name);
        int32_t baud = -7;
        readconfig("lumi.txt", name, cap, &baud);
        FUZZCHECK(std::memchr(name, 0, cap) != nullptr);
        FUZZCHECK(name[0] != 0);   // the built-in line stands in for nothing usable
        char path[portnamecapacity + 16];
        std::memset(path, 0x55, sizeof path);
        if (portpath(name, path, sizeof path)) {
            FUZZCHECK(std::memchr(path, 0, sizeof path) != nullptr);
            FUZZCHECK(path[0] == '/');
        }
    }
    return 0;
}
