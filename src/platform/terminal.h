// What the command-line peer asks of the system beyond the serial line:
// its terminal, its signals, its working directory and the link that names
// its pseudo-terminal. Only programs with a main include this.
#pragma once
#include <string>
#include <vector>

// The command line as the file system's bytes, program name first: argv on
// Linux; on Windows the wide command line as UTF-8 (the C runtime's argv
// would be in the ANSI code page and lose names in other scripts).
std::vector<std::string> programwords(int argc, char** argv);
// The usage text's paragraph on port names, as this system names them.
const char* portnameusage();

// Whether the terminal shows UTF-8 (Linux: the locale's character set, after
// setlocale; Windows: the console's output code page). Else GBK bytes pass
// through as they are.
bool terminalutf8();
// Whether standard error is a terminal (a progress bar is drawn there).
bool stderrterminal();
// From now on standard output passes the bytes written to it as they are
// (Windows' C runtime would turn each LF into CR LF, so a capture of received
// CR LF lines would hold CR CR LF).
void rawstdout();
// From now on Ctrl+C, termination and hangup call onstop (from a signal
// handler or, on Windows, the console's control thread: it may only set a
// flag) instead of ending the process.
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
