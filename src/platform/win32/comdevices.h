// Shared by the Win32 files: the COM ports SetupAPI knows, for the port list
// and for the identity of an open port.
#pragma once
#include "base/portlist.h"
#include <vector>

// Every present device with a COM port name (the Ports class, and devices
// that announce the COM port interface without being in it), with its
// friendly name, maker, service (the driver), VID:PID and serial number
// where the hardware ID and instance ID tell them, and the instance ID as its
// identity. In no particular order; empty when SetupAPI has none (Wine).
std::vector<portentry> setupapiports();
