/*
 * Defines the one global platform pointer, null at program start.
 */
#include "base/platform.h"

platform* theplatform = nullptr;
