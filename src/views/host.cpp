#include "views/host.h"

namespace {
void nothing() {}
bool nobody(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return false; }
bool nodraw(amyview*) { return false; }
int32_t nowidth() { return 30; }
} // namespace

viewhost windowio = {nothing, nothing, nobody, nodraw, nothing, nowidth};
