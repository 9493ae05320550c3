// Saving a received file in the working directory without ever leaving a
// broken file behind and without ever replacing one: the bytes go to a new
// temporary file (created exclusively, never through a symbolic link), get
// their times, and are then renamed onto the first free one of "name",
// "name(1).ext", "name(2).ext", ... (the rename itself refuses a taken name,
// so nothing that appears in between is replaced either).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

enum class saveresult { ok, openfailed, writefailed };

// Whether a received name can be used as it is: not empty, not "." or "..",
// no control byte (below 0x20, or 0x7F), no slash.
bool usablename(const std::string& name);

constexpr int maxnumbered = 9999;   // "name(9999).ext" is the last one tried

// name with "(n)" put in front of its extension (the part from its last full
// stop on, unless that stop begins the name); name itself for n = 0.
std::string numberedname(const std::string& name, int n);

// "temp" plus the extension of name (from its last full stop on), or "temp"
// alone when there is none or the extension is not usable.
std::string fallbackname(const std::string& name);

// The name a file received over XMODEM or YMODEM is saved under, from the
// n raw bytes the sender gave: its last path component (after the last '/'
// or '\\'), as UTF-8 (taken as it is when it is UTF-8, else read as GBK, the
// code page of the Chinese desktops those senders run on), with every
// character a file name may not hold on either system (control characters,
// < > : " | ? *) made '_'. What remains may still be unusable (empty, "."
// or ".."); placereceived then falls back as savereceived does.
std::string receivedname(const char* raw, size_t n);

// Moves the finished temporary file temp onto the first free numbered form
// of name in folder ("" the working directory; temp must lie in the same
// folder), or, when name is not usable or none of its forms is free, of its
// fallback name; name then holds the name the file got (without the
// folder). fits, when given, says whether a candidate may be used. ok, or
// openfailed when no name could be taken (temp is then removed). An
// existing file is never touched.
saveresult placereceived(const std::string& temp, const std::string& folder, std::string& name,
                         bool (*fits)(const std::string&) = nullptr);

// Writes n bytes under the first free numbered form of name (or, when name
// is not usable or none of its forms can be created, of its fallback name);
// name then holds the name the file got. fits, when given, says whether a
// candidate name may be used at all (the receiver's record has room for
// only so much). atime and mtime are seconds since 1970 UTC. openfailed: no
// name could be created; writefailed: the bytes did not all reach the disk.
// On failure no file is left behind; an existing file is never touched.
saveresult savereceived(std::string& name, const uint8_t* data, size_t n, int64_t atime, int64_t mtime,
                        bool (*fits)(const std::string&) = nullptr);
