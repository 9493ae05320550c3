// Shared by the Win32 files: Windows error codes as the errno-style codes
// the core speaks, UTF-8 paths as the UTF-16 the wide API takes.
#pragma once
#include <string>
#include <windows.h>

// The errno-style code for a GetLastError() value (EIO when nothing closer).
int errnofromwin(DWORD err);

// UTF-8 (the core's file-system bytes) to UTF-16 and back. Malformed input
// gives an empty result.
std::wstring widen(const char* utf8);
std::string narrow(const wchar_t* wide, int n = -1);
