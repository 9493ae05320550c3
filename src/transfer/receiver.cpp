#include "transfer/transfer.h"
#include "base/textconv.h"
#include "transfer/frame.h"
#include "transfer/save.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>


namespace {

void releasefile(transferrecord& s) {
    std::free(s.buffer);
    delete[] s.slots;
    std::free(s.got);
    s.buffer = nullptr;
    s.slots = nullptr;
    s.got = nullptr;
}

void report(transferrecord& s, const char* text, int left, bool frequent) {
    if (s.link) s.link->status(text, left, frequent);
}

// The complete file goes to disk; on success complete stays set so that the
// answer follows. On failure nothing is answered and the transfer returns to
// idle, so that sending the same file again tries the save again.
// A name the file may get: the record (and the completion text that tells
// the sender where the file went) must hold it whole.
bool fitsrecord(const std::string& ondisk) { return utf8togbk(ondisk).size() < size_t(namecapacity); }

void savefile(transferrecord& s) {
    // The name travels as GBK; this file system names files in UTF-8.
    const std::string ondisk = gbktoutf8(s.name);
    std::string name = ondisk;
    saveresult r = savereceived(name, s.buffer, size_t(s.size), recordtime(s.filestat, stat_ctime_at),
                                recordtime(s.filestat, stat_mtime_at), fitsrecord);
    if (r != saveresult::ok) {
        s.complete = 0;
        s.id = 0;
        report(s, r == saveresult::openfailed ? "open file fialed" : "error to write file", 1, false);
        return;
    }
    // A numbered or fallback name, back in the line's GBK.
    if (name != ondisk) std::snprintf(s.name, sizeof s.name, "%s", utf8togbk(name).c_str());
    char text[256];
    std::snprintf(text, sizeof text, "文件%s接收成功", s.name);
    report(s, text, 1, false);
}

} // namespace

transferrecord::~transferrecord() { releasefile(*this); }

bool starttransfer(transferrecord& s, const uint8_t* frame) {
    releasefile(s);
    std::memset(s.name, 0, sizeof s.name);
    s.complete = 0;
    s.size = 0;
    s.count = 0;
    s.received = 0;

    int64_t size = get64(frame + framesize_at);
    if (size < 0 || size > maxtransfersize) return false;
    int64_t count = size / packetbytes;
    if (count * packetbytes < size) count++;
    // The file is held whole until it is complete; a machine that cannot hold
    // it refuses the transfer rather than failing later.
    uint8_t* buffer = count ? static_cast<uint8_t*>(std::malloc(size_t(count) * packetbytes)) : nullptr;
    uint8_t* got = count ? static_cast<uint8_t*>(std::calloc(size_t(count), 1)) : nullptr;
    uint8_t** slots = count ? new (std::nothrow) uint8_t*[size_t(count)] : nullptr;
    if (count && (!buffer || !got || !slots)) {
        std::free(buffer);
        std::free(got);
        delete[] slots;
        return false;
    }
    s.size = size;
    std::memcpy(s.filestat, frame + framestat_at, statrecordsize);
    s.count = int32_t(count);
    s.buffer = buffer;
    s.got = got;
    s.slots = slots;
    for (int64_t i = 0; i < count; i++) s.slots[i] = buffer + i * packetbytes;

    char full[framenamebytes + 1] = {};
    std::memcpy(full, frame + framename_at, framenamebytes);
    std::snprintf(s.name, sizeof s.name, "%s", lastcomponent(full));
    return true;
}

bool receivepacket(transferrecord& s, const uint8_t* frame) {
    int64_t id = frameid(frame);
    int64_t index = frameindex(frame);
    if (id != s.id) {
        if (index != -1) return false;
        if (!starttransfer(s, frame)) return false;
        s.id = id;
        return true;
    }
    if (index < 0 || index >= s.count || s.got[index]) return false;
    std::memcpy(s.slots[index], frame + framedata_at, packetbytes);
    s.got[index] = 1;
    s.received++;

    char text[256];
    std::snprintf(text, sizeof text, "已接收%d%%", int32_t(int64_t(s.received) * 100 / s.count));
    report(s, text, 0, true);
    std::snprintf(text, sizeof text, "接收文件%s...", s.name);
    report(s, text, 1, true);

    if (s.received == s.count) {
        s.complete = 1;
        savefile(s);
    }
    return true;
}

void finishreceive(transferrecord& s) {
    char text[256];
    int n = std::snprintf(text, sizeof text, "对方收到文件%s\n", s.name);
    report(s, text, 0, false);
    if (s.link) s.link->reply(text, uint32_t(n));
    n = std::snprintf(text, sizeof text, "本地收到文件%s\n", s.name);
    if (s.link) s.link->local(text, n);
    s.id = 0;
    s.complete = 0;
    if (s.link) s.link->reply(reinterpret_cast<const char*>(transferack), sizeof transferack);
}
