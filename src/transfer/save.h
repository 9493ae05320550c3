// Saving a received file in the working directory without ever leaving a
// broken file behind: the bytes go to a new temporary file (created
// exclusively, never through a symbolic link), get their times, and are then
// renamed onto the name, which replaces a file or a symbolic link standing
// there instead of writing through it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

enum class saveresult { ok, openfailed, writefailed };

// Whether a received name can be used as it is: not empty, not "." or "..",
// no control byte (below 0x20, or 0x7F), no slash.
bool usablename(const std::string& name);

// "temp" plus the extension of name (from its last full stop on), or "temp"
// alone when there is none or the extension is not usable.
std::string fallbackname(const std::string& name);

// Writes n bytes under name (or, when name is not usable or cannot be
// created, under its fallback name, which then replaces name). atime and
// mtime are seconds since 1970 UTC. openfailed: neither name could be
// created; writefailed: the bytes did not all reach the disk. On failure no
// file is left behind and whatever stood under the name is untouched.
saveresult savereceived(std::string& name, const uint8_t* data, size_t n, int64_t atime, int64_t mtime);
