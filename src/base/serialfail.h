// The bookkeeping behind serialerrno(), serialerror() and serialgone(): the
// reason of the calling thread's last failed port call. The system's side
// records it here.
#pragma once

// Records err (and whether it means the device is gone), sets errno to it
// and answers -1, the value a failed call returns.
int serialfail(int err, bool gone = false);
// A successful open: no failure to report.
void serialclearfail();
