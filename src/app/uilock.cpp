/*
 * Holds the one mutex, constructed at the first call; being recursive, it lets a thread that holds
 * it lock again.
 */
#include "app/uilock.h"

std::recursive_mutex& uilock() {
    static std::recursive_mutex m;
    return m;
}
