// Why an operating-system call failed, in words for the status bar.
//
// The common causes a user can act on have a short Chinese text of their own;
// any other code reads "系统错误<code>（<the system's own description>）",
// converted to GBK (characters GBK lacks become '?'). The serial layer reports a write to a
// port that is not open as ENOTCONN, which reads "串口未连接".
#pragma once
#include <string>

// The cause for an errno-style code, as GBK text. Never null; the text stays
// valid until this thread's next call (the fallback lives in a per-thread
// buffer, the table's texts for ever).
const char* oserrortext(int err);

// The system's own description of err, in the locale's encoding. Implemented
// by the platform.
std::string systemerror(int err);
