// The commands the router runs itself for the serial and transfer buttons.
// They run on the window thread with the ui lock held.
#pragma once

bool rs232open();          // "连接": read lumi.txt, open the port; reports its outcome
void disconnectbutton();   // "断开": close an open port and say so
void sendfilebutton();     // "发送文件": choose a file and start sending it
void stopsendbutton();     // "停止发送": ask the running send to stop
