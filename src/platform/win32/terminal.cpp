// What lumi-peer asks of Windows beyond the serial line: its console, Ctrl+C,
// its working directory and its command line. Windows has no
// pseudo-terminals, so the pty mode is not offered there; its functions
// answer that nothing can be done.
#include "platform/pty.h"
#include "platform/terminal.h"
#include "platform/win32/winerr.h"
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

namespace {
void (*stopper)(int) = nullptr;

// Runs on a thread of its own that the console starts: sets the flag only.
BOOL WINAPI onconsolecontrol(DWORD) {
    if (stopper) stopper(0);
    return TRUE;
}
} // namespace

std::vector<std::string> programwords(int argc, char** argv) {
    std::vector<std::string> words;
    int n = 0;
    if (wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n)) {
        for (int i = 0; i < n; i++) words.push_back(narrow(w[i]));
        LocalFree(w);
    }
    if (words.empty()) words.assign(argv, argv + argc);
    return words;
}

const char* portnameusage() {
    return "PORT is COMn (COM1, COM10, ...) or a full device name (\\\\.\\COM3).";
}

bool terminalutf8() { return GetConsoleOutputCP() == CP_UTF8; }

void rawstdout() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool stderrterminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void catchstopsignals(void (*onstop)(int)) {
    stopper = onstop;
    SetConsoleCtrlHandler(onconsolecontrol, TRUE);
}

int enterdirectory(const char* dir) {
    std::wstring w = widen(dir);
    if (w.empty()) return ENOENT;
    return SetCurrentDirectoryW(w.c_str()) ? 0 : errnofromwin(GetLastError());
}

bool ptyavailable() { return false; }

int ptyopen(int*, int*) {
    errno = ENOSYS;
    return -1;
}

std::string ptyslavepath(int) { return ""; }

void ptymasterready(int) {}

int makesymlink(const char*, const char*) { return ENOSYS; }

void removesymlink(const char*, const char*) {}
