// The fuzz targets' program: the null desktop without even a count of
// presentations, the whole window built once, and what every input starts
// from.
#pragma once
#include "app/context.h"
#include "editor/editor.h"
#include "ime/imestrip.h"
#include "views/button.h"
#include "fuzzcheck.h"
#include "platform/null/nulldesktop.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <string>
#include <unistd.h>

struct fuzzplatform : nulldesktop {
    void present() override {}

    // Back to no answers and an empty clipboard, their memory given back:
    // libFuzzer runs an input a second time, and then looks for leaks, when
    // the input leaves more allocations behind than it freed.
    void reset() {
        std::deque<std::string>().swap(openanswers);
        std::deque<std::string>().swap(saveanswers);
        std::deque<bool>().swap(yesnoanswers);
        std::deque<answer>().swap(threeanswers);
        std::deque<std::string>().swap(questions);
        std::string().swap(clipboard);
        clipboardok = true;
        lshift = false;
        rshift = false;
    }
};

// The whole program as start-up builds it, once per process.
struct fuzzapp {
    fuzzplatform desktop;
    context ctx{&desktop};
    surface pixel;   // where the views draw (see fuzzstart)
};

// Builds the window as start-up does on a w x h client area, once per
// process, and returns it.
//
// Nobody looks at the pixels here, and filling them took most of each
// input's time (every event redraws the editor and the status bar, every
// resize tints the whole window). So after start-up the views draw into a
// surface of one pixel: the drawing code runs with every coordinate it
// computes, and the painters clip nearly all of it away at once. The
// window's own surface still follows every resize. The painters themselves
// are tested pixel by pixel in the unit tests.
inline fuzzapp& fuzzstart(int w = 420, int h = 330) {
    static fuzzapp* app = nullptr;
    if (!app) {
        app = new fuzzapp;
        context& c = app->ctx;
        c.layout.build(w, h);
        app->pixel.resize(1, 1);
        surface* p = &app->pixel;
        c.layout.bar->target = p;
        c.layout.edit->target = p;
        c.layout.ime->target = p;
        c.status.strip.target = p;
        c.status.leftpane.target = p;
        c.status.rightpane.target = p;
    }
    return *app;
}

// Removes every file of the working directory (received names may begin
// with a dot).
inline void emptyworkdir() {
    if (DIR* d = opendir(".")) {
        while (dirent* de = readdir(d))
            if (std::strcmp(de->d_name, ".") != 0 && std::strcmp(de->d_name, "..") != 0) unlink(de->d_name);
        closedir(d);
    }
}

// Brings the window's editor back to an empty text, as after start-up,
// without building a new one (that would clear some 10 MB per input): the
// state a load of an empty file leaves, set directly (through a file, the
// load's opening, reading and tidying took a tenth of each input and its
// branches were the same for every input). cleardir also removes the files
// that earlier inputs received or saved: an input then meets the same
// directory however often it runs (whether a name is taken decides where a
// received file lands), and names never pile up for the numbered-name
// search to walk through. A target passes false when its last input wrote no
// file.
inline editor* fuzzresetedit(bool cleardir = true) {
    fuzzapp& app = fuzzstart();
    editor* e = app.ctx.win.edit;
    if (cleardir) emptyworkdir();
    e->selecting = 0;
    // The find line closed and forgotten: its row goes back to the text.
    e->closefind();
    e->find = findline{};
    // The clear button, its question answered yes, empties the text and
    // forgets the file name and the saved state. It does nothing to an empty
    // text, which may still count as changed: one received byte first.
    if (e->length == 0) e->addreceived(" ", 1);
    app.desktop.yesnoanswers.assign(1, true);
    e->cleartext();
    app.desktop.yesnoanswers.clear();
    e->sendfunc = nullptr;
    e->ignoremoves = 10;
    e->firstline = 0;
    e->cursortopos(0);
    e->pendinglead = 0;
    app.ctx.win.pendingcount = 0;
    return e;
}

// The start of every editor input of a target: no dialog answers, an empty
// clipboard, the window at w x h (a resize only when an earlier input left
// another size) and the editor emptied (see fuzzresetedit).
inline editor* fuzzbegininput(int32_t w, int32_t h, bool cleardir = true) {
    fuzzapp& app = fuzzstart();
    app.desktop.reset();
    if (app.ctx.win.width != w || app.ctx.win.height != h) app.ctx.layout.onsize(w, h);
    return fuzzresetedit(cleardir);
}

// An input read as a series of operands: bytes, little-endian words, and
// byte strings as a length byte and that many bytes. Past the end every
// byte is 0.
struct fuzzreader {
    const uint8_t* p;
    size_t n;
    bool more() const { return n > 0; }
    uint8_t byte() {
        if (!n) return 0;
        n--;
        return *p++;
    }
    uint64_t word(int k) {
        uint64_t v = 0;
        for (int i = 0; i < k; i++) v |= uint64_t(byte()) << (8 * i);
        return v;
    }
    std::string bytes() {
        size_t k = byte();
        if (k > n) k = n;
        std::string s(reinterpret_cast<const char*>(p), k);
        p += k;
        n -= k;
        return s;
    }
};

// Received files and saved texts land in the working directory: move to a
// scratch one of our own so that nothing is written beside the corpus. It is
// made in memory where the system offers that (/dev/shm): saving a text ends
// with fsync, which on a disk made the fuzzer wait for it most of the time.
// libFuzzer reads its arguments after the initialisation hook, so relative
// paths among them (corpus directories, inputs to run) are made absolute
// first.
inline void fuzzscratchdir(int* argc = nullptr, char*** argv = nullptr) {
    static bool done = false;
    if (done) return;
    done = true;
    char cwd[4096];
    if (argc && argv && getcwd(cwd, sizeof cwd)) {
        // The flags that name files too; a finding is written where the run
        // was started, not into the scratch directory that goes away.
        static const char* const pathflags[] = {"-dict=", "-artifact_prefix=", "-exact_artifact_path="};
        bool prefix = false;
        for (int i = 1; i < *argc; i++) {
            const char* a = (*argv)[i];
            size_t skip = 0;
            for (const char* f : pathflags)
                if (std::strncmp(a, f, std::strlen(f)) == 0) skip = std::strlen(f);
            if (std::strncmp(a, "-artifact_prefix=", 17) == 0) prefix = true;
            if ((a[0] == '-' && skip == 0) || a[skip] == '/' || a[skip] == 0) continue;
            std::string full = std::string(a, skip) + cwd + "/" + (a + skip);
            (*argv)[i] = strdup(full.c_str());
        }
        if (!prefix) {
            char** args = new char*[size_t(*argc) + 2];
            for (int i = 0; i < *argc; i++) args[i] = (*argv)[i];
            args[(*argc)++] = strdup((std::string("-artifact_prefix=") + cwd + "/").c_str());
            args[*argc] = nullptr;
            *argv = args;
        }
    }
    char shm[] = "/dev/shm/lumifuzz.XXXXXX";
    char tmp[] = "/tmp/lumifuzz.XXXXXX";
    char* dir = mkdtemp(shm);
    if (!dir) dir = mkdtemp(tmp);
    if (!dir || chdir(dir) != 0) {
        std::perror("scratch directory");
        std::abort();
    }
    static std::string made = dir;
    // A run that ends normally takes its scratch directory away (one that
    // stops at a finding leaves it for a look).
    std::atexit([] {
        emptyworkdir();
        if (chdir("/") == 0) rmdir(made.c_str());
    });
}
