// What the command-line peer asks of the system beyond the serial line:
// its terminal, its signals, its working directory and the link that names
// its pseudo-terminal. Only programs with a main include this.
#pragma once
#include <string>

// Whether the locale's character set is UTF-8 (after setlocale).
bool terminalutf8();
// Whether standard error is a terminal (a progress bar is drawn there).
bool stderrterminal();
// From now on Ctrl+C, termination and hangup call onstop (from a signal
// handler: it may only set a flag) instead of ending the process.
void catchstopsignals(void (*onstop)(int));
// Makes dir the working directory; 0, or the errno-style reason.
int enterdirectory(const char* dir);

// The pseudo-terminal's slave path, for a slave from ptyopen; "" if none.
std::string ptyslavepath(int slave);
// The master side from then on: non-blocking, closed on exec.
void ptymasterready(int master);

// Makes link a symbolic link to target, replacing only a symbolic link that
// stands there. 0, -1 when something else stands at link (nothing changed),
// or the errno-style reason of the failure.
int makesymlink(const char* target, const char* link);
// Removes link when it is a symbolic link pointing at target.
void removesymlink(const char* link, const char* target);
