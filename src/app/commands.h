// The commands the router runs itself for the serial and transfer buttons
// (rs232open "连接", disconnectbutton "断开", sendfilebutton "发送文件",
// stopsendbutton "停止发送"). They run on the window thread with the ui lock
// held.
#pragma once
#include "serial/rs232.h"
#include "transfer/buttons.h"
