/*
 * Defines the global platform pointer, null until something assigns it.
 */
#include "platform/platform.h"

platform* theplatform = nullptr;
