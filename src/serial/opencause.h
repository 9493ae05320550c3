// The reason shown after "打开串口%s失败！", so that a user can act on it.
#pragma once
#include "base/portcause.h"
#include <string>
#include <vector>

// The GBK text for a failure kind: baud is the rate that was refused (used
// for badrate only); ports, the device paths there are (file-system bytes),
// are listed for a missing device. "" for portfault::other.
std::string opencause(portfault fault, int baud, const std::vector<std::string>& ports);
