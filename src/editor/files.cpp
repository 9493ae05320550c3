// Files, the clipboard and the tidy text form they share; the editor's
// left-pane messages.
#include "editor/editor.h"
#include "base/textconv.h"
#include "base/oserror.h"
#include "base/plainfile.h"
#include "base/platform.h"
#include "base/status.h"
#include "views/host.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
const char textfilter[] = "文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||";
const char emptymessage[] = "内容为零不保存";
const char toolongmessage[] = "路径太长，最多4095字节";


// tidytext as a stream, so a file or the clipboard is tidied while it is read
// and never held twice.
struct tidier {
    char* out;
    int64_t cap;
    int64_t len = 0;
    bool over = false;   // more than cap bytes would have come out
    bool done = false;   // a NUL ended the text
    bool cr = false;     // a CR waits for its LF
    int lead = -1;       // a first byte waits for its second

    void put(char c) {
        if (len < cap) out[len++] = c;
        else over = true;
    }
    void feed(uint8_t b) {
        if (done) return;
        if (cr) {
            cr = false;
            if (b == '\n') {
                put('\r');
                put('\n');
                return;
            }
        } else if (lead >= 0) {
            char l = char(lead);
            lead = -1;
            if (b >= 0x80) {
                put(l);
                put(char(b));
                return;
            }
            put(l);
            put(l);
        }
        if (b == 0) done = true;
        else if (b == '\r') cr = true;
        else if (b == '\n') { put('\r'); put('\n'); }
        else if (b >= 0x80) lead = b;
        else put(char(b));
    }
    void finish() {
        if (!done && lead >= 0) {
            put(char(lead));
            put(char(lead));
        }
        lead = -1;
        cr = false;
    }
};

// A path as the status bar shows it: the file system speaks UTF-8.
std::string shown(const char* path) { return utf8togbk(path); }

void say(editor& e, const char* format, const std::string& path) {
    std::string line(std::strlen(format) + path.size() + 32, '\0');
    int n = std::snprintf(line.data(), line.size(), format, path.c_str());
    line.resize(size_t(std::max(n, 0)));
    e.showmessage(line.c_str());
}

void say(editor& e, const char* format, const std::string& path, int32_t count) {
    std::string line(std::strlen(format) + path.size() + 32, '\0');
    int n = std::snprintf(line.data(), line.size(), format, path.c_str(), count);
    line.resize(size_t(std::max(n, 0)));
    e.showmessage(line.c_str());
}

// A failure's message followed by its cause; err is the errno of the failed
// call, 0 when there is none to tell.
void sayfailed(editor& e, const char* format, const std::string& path, int err) {
    if (err == 0) {
        say(e, format, path);
        return;
    }
    std::string f = std::string(format) + "：%s";
    std::string cause = oserrortext(err);
    std::string line(f.size() + path.size() + cause.size() + 32, '\0');
    int n = std::snprintf(line.data(), line.size(), f.c_str(), path.c_str(), cause.c_str());
    line.resize(size_t(std::max(n, 0)));
    e.showmessage(line.c_str());
}

// Callers have made sure that path fits: a name is never cut.
void setname(char* filename, const char* path) {
    std::snprintf(filename, pathcapacity, "%s", path);
}

// Says why a file the user named cannot be used, when it cannot: a path the
// system does not take, or something that is not a regular file. True when
// the path may be used.
bool usable(editor& e, const char* path) {
    switch (plainkind(path)) {
    case plainopen::toolong: say(e, toolongmessage, std::string()); return false;
    case plainopen::notregular: say(e, "%s不是普通文件", shown(path)); return false;
    default: return true;
    }
}

} // namespace

void editor::showmessage(const char* text, bool logged) {
    // A draw still waiting shows its position line first; the history keeps
    // the order the pane shows.
    host->flushpending();
    std::strncpy(history[historynext], text, messagesize - 1);
    history[historynext][messagesize - 1] = 0;
    historynext = (historynext + 1) % historysize;
    if (logged) host->status().show(text, 1);
    else host->status().report(text, 1);
}

void editor::showtextfull() {
    char text[64];
    std::snprintf(text, sizeof text, "内容已满，最多%d字节", int(maxtextlength));
    showmessage(text);
}

const char* editor::message(int back) const {
    if (back < 0 || back >= historysize) return "";
    return history[(historynext - 1 - back + 2 * historysize) % historysize];
}

int32_t tidytext(const char* s, int32_t n, char* out) {
    if (n <= 0) {
        out[0] = 0;
        return 0;
    }
    tidier t{out, 2 * int64_t(n)};
    for (int32_t k = 0; k < n && !t.done; k++) t.feed(uint8_t(s[k]));
    t.finish();
    out[t.len] = 0;
    return int32_t(t.len);
}

bool editor::modified() const {
    return forcemodified || length != savedlength || std::memcmp(text, savedtext, size_t(length)) != 0;
}

bool editor::writetext(const char* path) { return replacefile(path, text, size_t(length)); }

void editor::savetext() {
    if (!modified()) {
        showmessage("文件未改，取消保存");
        return;
    }
    if (!usable(*this, filename)) return;
    errno = 0;
    if (!writetext(filename)) {
        sayfailed(*this, "文件%s保存失败", shown(filename), errno);
        return;
    }
    std::memcpy(savedtext, text, size_t(length));
    savedlength = length;
    sendfrom = length;
    forcemodified = false;
    say(*this, "文件%s已保存，共%d字节", shown(filename), length);
}

bool editor::saveas(const char* path) {
    if (!usable(*this, path)) return false;
    errno = 0;
    if (!writetext(path)) {
        sayfailed(*this, "文件%s保存失败", shown(path), errno);
        return false;
    }
    if (modified()) {
        std::memcpy(savedtext, text, size_t(length));
        savedlength = length;
        sendfrom = length;
        forcemodified = false;
    }
    setname(filename, path);
    say(*this, "文件存为%s,共%d字节", shown(filename), length);
    return true;
}

loadresult editor::loadtext(const char* path) {
    plainopen why;
    int fd = openplainread(path, &why);
    if (fd < 0) {
        // A file that is simply not there changes nothing and says nothing;
        // what cannot be read for another reason is named.
        if (why == plainopen::failed) return loadresult::failed;
        usable(*this, path);
        return loadresult::refused;
    }
    // Tidied into scratch while reading; the text stays as it is until the
    // whole file is known to fit.
    tidier t{scratch, maxtextlength};
    char block[65536];
    for (;;) {
        long r = readplain(fd, block, sizeof block);
        if (r < 0) {
            closeplain(fd);
            return loadresult::failed;
        }
        if (r == 0) break;
        for (long k = 0; k < r && !t.done; k++) t.feed(uint8_t(block[k]));
        if (t.done || t.over) break;
    }
    closeplain(fd);
    t.finish();
    if (t.over) {
        say(*this, "文件%s太大，最多读入%d字节", shown(path), maxtextlength);
        return loadresult::refused;
    }
    int32_t n = int32_t(t.len);
    settext(scratch, n);
    savedlength = n;
    sendfrom = n;
    std::memcpy(savedtext, text, size_t(n));
    forcemodified = false;
    relayoutfold();
    cursortopos(0);
    draw();
    setname(filename, path);
    say(*this, "读入文件%s", shown(filename));
    return loadresult::loaded;
}

void editor::savecommand() {
    if (length == 0) {
        showmessage(emptymessage);
        return;
    }
    if (savedlength != 0) savetext();
    else opensaveas();
}

void editor::opensaveas() {
    if (length == 0) {
        showmessage(emptymessage);
        return;
    }
    std::string path;
    if (!host->desktop() || !host->desktop()->savefiledialog(textfilter, "txt", path)) return;
    // After a failure the failure stays in view.
    if (saveas(path.c_str())) showmessage(shown(path.c_str()).c_str());
}

void editor::openload() {
    if (modified() && host->desktop() && host->desktop()->askyesno("保存当前的内容吗？")) {
        if (filename[0]) savetext();
        else opensaveas();
    }
    std::string path;
    if (!host->desktop() || !host->desktop()->openfiledialog(textfilter, "txt", path)) return;
    ignoremoves = 100;
    // Too large: the editor stays as it was and the message stays in view.
    errno = 0;
    loadresult loaded = loadtext(path.c_str());
    if (loaded == loadresult::failed) sayfailed(*this, "读入文件%s失败", shown(path.c_str()), errno);
    if (loaded != loadresult::loaded) return;
    draw();
    showmessage(shown(path.c_str()).c_str());
}

void editor::cleartext() {
    if (length == 0) return;
    if (modified() && !(host->desktop() && host->desktop()->askyesno("放弃当前的内容吗？"))) return;
    filename[0] = 0;
    cursor = anchor = sendfrom = 0;
    std::memset(text, 0, size_t(length));
    if (coloured) std::memset(colours, 0, size_t(length) * sizeof(uint16_t));
    length = 0;
    savedlength = 0;
    forcemodified = false;
    std::memset(savedtext, 0, size_t(textcapacity));
    settext("", 0);
    relayoutfold();   // clears every flag
    cursortoline(0, 0);
    firstline = 0;
    draw();
}

// Puts the selection's range on the clipboard, tidied, and answers it in
// s..e: a selection that starts on an LF takes the CR before it along.
void editor::copyrange(int32_t& s, int32_t& e) {
    int32_t lo = std::min(cursor, anchor), hi = std::max(cursor, anchor);
    s = (lo > 0 && lo < length && text[lo] == '\n') ? lo - 1 : lo;
    e = rangeend(hi);
    int32_t k = tidytext(text + s, e - s, scratch);
    if (host->desktop()) host->desktop()->putclipboard(scratch, k);
}

void editor::copyselection() {
    if (cursor == anchor) return;
    int32_t s, e;
    copyrange(s, e);
}

void editor::cutselection() {
    if (cursor == anchor) return;
    int32_t s, e;
    copyrange(s, e);
    removebytes(s, e);
    relayoutfold();
    cursor = anchor = s;
    cursortopos(s);
    draw();
}

void editor::pasteclipboard() {
    std::string clip;
    bool got = host->desktop() && host->desktop()->getclipboard(clip);
    tidier t{scratch, maxtextlength};
    if (got) {
        for (size_t k = 0; k < clip.size() && !t.done && !t.over; k++) t.feed(uint8_t(clip[k]));
        t.finish();
    }
    int32_t k = t.over ? maxtextlength + 1 : int32_t(t.len);
    bool selection = cursor != anchor;
    // The room the paste needs, counted before anything changes: a paste
    // that would not fit changes nothing.
    int32_t after = length;
    int32_t lo = std::min(cursor, anchor), hi = std::max(cursor, anchor);
    if (selection) {
        // The repaired line end at lo moves the bytes from hi on with it, so
        // the range removed ends as many bytes after hi as it does now.
        int32_t delta;
        int32_t p = pointfor(lo, &delta);
        after = length - rangeend(hi) + p;
    }
    if (int64_t(after) + k > maxtextlength) {
        showtextfull();
        return;
    }
    int32_t at;
    if (selection) {
        if (cursor > anchor) std::swap(cursor, anchor);
        int32_t p = insertpoint();
        removebytes(p, std::max(rangeend(anchor), p));
        cursor = anchor = p;
        at = p;
    } else {
        at = (cursor > 0 && cursor < length && text[cursor] == '\n') ? cursor - 1 : cursor;
    }
    int32_t keep = cursor;
    insertbytes(at, scratch, k);
    if (relayout()) {
        removebytes(at, at + k);
        relayoutfold();
        cursortopos(std::min(keep, length));
        anchor = cursor;
        draw();
        showtextfull();
        return;
    }
    cursortopos(selection ? at + k : keep + k);
    anchor = cursor;
    draw();
    // Nothing usable (no text at all, a picture, an empty text): a selection
    // still went, as with any paste, and the user is told.
    if (k == 0) showmessage("剪贴板里没有文本");
}
