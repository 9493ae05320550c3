#include "base/status.h"

namespace {
void nowhere(const char*, int) {}
} // namespace

statushooks statusio = {nowhere, nowhere, nowhere};
