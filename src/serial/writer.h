// The serial side's writer. Typed lines and the receiver's answers are handed
// to it and go out on its own thread: whole, in the order they were handed,
// never inside a frame of a running file send (each write holds the port's
// write lock for the whole request, as each frame does), and each one is
// reported in the right pane once it has gone out or failed. The thread that
// hands a request on never waits for the line, so a line that takes no bytes
// cannot hold the window.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t writerbacklog = size_t(16) << 20;   // bytes waiting; a request beyond fails at once

// Hands count bytes to the writer and returns at once; the writer puts them
// on the line with rs232write and reports "向%s发送%d个字节,%c,%d" or
// "向%s发送%d个字节失败". Any thread, with or without the ui lock.
void queuewrite(const char* bytes, uint32_t count);
