// The transfer buttons. Window thread, ui lock held.
#pragma once

struct platform;
struct transferrecord;

// "发送文件": asks for a file and starts sending it on a thread of its own;
// while a send runs, says so instead.
void sendfilebutton(transferrecord& s, platform* desktop);
// "停止发送": asks the running send to stop after its current frame.
void stopsendbutton(transferrecord& s);
