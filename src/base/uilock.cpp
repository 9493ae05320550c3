/*
 * Drops and retakes a thread's nested holds; the count is copied first, since unlock lowers it.
 */
#include "base/uilock.h"

thread_local int uimutex::depth = 0;

int uimutex::releaseall() {
    int n = depth;
    for (int i = 0; i < n; i++) unlock();
    return n;
}

void uimutex::reacquire(int n) {
    for (int i = 0; i < n; i++) lock();
}

uimutex& uilock() {
    static uimutex m;
    return m;
}
