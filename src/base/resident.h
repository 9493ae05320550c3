// Memory backed ahead of need. A large block fresh from the system costs
// nothing until its pages are first written, and then every page costs a
// trip into the system: a microsecond on a desktop, tens of microseconds on
// a virtual machine, where a stream that fills the text paid 50 ms for it in
// its first 2 MB. A part that knows it will soon fill a block asks for it
// ahead, at a moment nobody waits on.
#pragma once
#include <cstddef>

// Backs every page that holds a byte of [p, p + n) now, keeping what the
// pages hold. Where the system cannot, nothing happens and the pages come
// at their first touch as before. Any thread.
void makeresident(void* p, size_t n);
