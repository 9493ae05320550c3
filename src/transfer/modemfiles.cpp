/*
 * Connects a modem engine to the disk. The source walks its paths, with next opening each file
 * before read delivers it in order; the sink takes begin, then write, then end, collecting bytes
 * in a temporary file that gets its final name only when whole. Each side holds at most one
 * descriptor and leaves an errno value in failure.
 */
#include "transfer/modemfiles.h"
#include "base/plainfile.h"
#include "transfer/frame.h"
#include "transfer/save.h"
#include <cerrno>

modemdisksource::~modemdisksource() { closeplain(fd); }

bool modemdisksource::next(modemfile& f) {
    closeplain(fd);
    fd = -1;
    position = 0;
    if (nextpath >= paths.size()) return false;
    path = paths[nextpath++];
    name = lastcomponent(path.c_str());
    size = -1;
    fileinfo st;
    plainopen why;
    fd = openplainread(path.c_str(), &why);
    if (fd < 0 || !fileinfoof(path.c_str(), &st)) {
        // A file that cannot be opened is still handed on, with size -1; the first read then
        // returns -1 and leaves this cause in place.
        failure = why == plainopen::notregular ? EINVAL : errno ? errno : ENOENT;
        closeplain(fd);
        fd = -1;
    } else {
        size = st.size;
        f.mtime = st.mtime;
    }
    // Points into the member, so it is valid only until the following call of next.
    f.name = name.c_str();
    f.namelength = int32_t(name.size());
    f.size = size;
    return true;
}

int32_t modemdisksource::read(int64_t offset, uint8_t* p, int32_t n) {
    // The engine reads each file once, from its start to its end.
    if (fd < 0 || offset != position) return -1;
    errno = 0;
    long got = readplain(fd, p, size_t(n));
    // Callers must not ask past a known size: at offset 896 of 1000 bytes, a request for 128 gets
    // 104 and fails.
    if (got < 0 || (got < n && size >= 0)) {
        // Short of a known size: the file shrank while it went out.
        failure = got < 0 ? errno : EIO;
        return -1;
    }
    position += got;
    return int32_t(got);
}

modemdisksink::~modemdisksink() { discard(); }

void modemdisksink::discard() {
    if (fd >= 0) closeplain(fd);
    fd = -1;
    if (!temp.empty()) removefile(temp.c_str());
    temp.clear();
}

bool modemdisksink::begin(const modemfile& f) {
    discard();
    current = fixedname.empty() ? receivedname(f.name, size_t(f.namelength)) : fixedname;
    size = f.size;
    mtime = f.mtime;
    written = 0;
    errno = 0;
    fd = opentempfile(folder.c_str(), &temp);
    if (fd < 0) {
        failure = errno ? errno : EIO;
        temp.clear();
        return false;
    }
    return true;
}

bool modemdisksink::write(const uint8_t* p, int32_t n) {
    if (fd < 0) return false;
    if (!writeplain(fd, p, size_t(n))) {
        failure = errno ? errno : EIO;
        return false;
    }
    written += n;
    return true;
}

bool modemdisksink::end(bool whole) {
    if (fd < 0) return false;
    if (!whole) {
        // Nothing of a file that did not arrive whole stays on the disk.
        discard();
        return true;
    }
    int handed = fd;
    // Cleared first, so that discard after a failed close removes the file without closing the
    // descriptor a second time.
    fd = -1;
    if (!closetempfile(handed, temp.c_str(), mtime)) {
        failure = errno ? errno : EIO;
        discard();
        return false;
    }
    std::string name = current;
    namefailed = false;
    if (placereceived(temp, folder, name) != saveresult::ok) {
        // placereceived has removed the temporary file.
        temp.clear();
        namefailed = true;
        failure = EEXIST;
        return false;
    }
    temp.clear();
    current = name;
    // An unknown size (-1) never counts as short. With 900 of 1000 bytes the file is still saved,
    // and raises both counters.
    bool shorter = size >= 0 && written < size;
    files++;
    if (shorter) shortened++;
    if (saved) saved(name, written, shorter);
    return true;
}
