// The editor under arbitrary event sequences: keys (with and without the left
// Shift), characters, clicks, drags, wheel turns, received pieces (small and
// large enough to reach the capacity and scrollback rules, with colours or
// without), pastes, loaded files, the file and clipboard buttons, window
// sizes, and the find line (Ctrl+F, typing and pasting into it, Enter, F3
// and Shift+F3, Esc, the matches drawn). After every step the
// editor's invariants are checked, and its incremental layout is compared with
// a full layout of the same text.
//
// Input: a series of steps, each an opcode byte followed by its operands;
// byte strings are a length byte and that many bytes.
#include "app/window.h"
#include "app/mainlayout.h"
#include "editor/editor.h"
#include "fuzzplatform.h"
#include "views/events.h"
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

fuzzplatform* plat;
mainlayout* dlg;
window* win;
editor* ref;
std::vector<std::string> sent;
bool wrotefiles = true;   // the last input loaded or saved a file

void capture(const char* bytes, uint32_t n) {
    if (sent.size() < 64) sent.emplace_back(bytes, n);
}

const int32_t keys[] = {13, 33, 34, 35, 36, 37, 38, 39, 40, 46, 16, 65};
const int32_t controls[] = {3, 24, 8};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzscratchdir(argc, argv);
    fuzzapp& app = fuzzstart();
    plat = &app.desktop;
    dlg = &app.ctx.layout;
    win = &app.ctx.win;
    ref = new editor;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return -1;
    editor* e = fuzzbegininput(200, 300, wrotefiles);
    wrotefiles = false;
    e->pendinglead = 0;
    sent.clear();
    fuzzreader in{data, size};
    int steps = 0;
    while (in.more() && steps++ < 200) {
        uint8_t op = in.byte();
        switch (op % 18) {
        case 0: {   // a key, the left Shift held or not
            uint8_t k = in.byte();
            plat->lshift = k & 0x80;
            win->dispatch(100, keys[(k & 0x7F) % (sizeof keys / sizeof keys[0])], 0, 1, 0, 0);
            break;
        }
        case 1:     // a character as the input method hands it on
        case 2:
            win->dispatch(101, int32_t(int8_t(in.byte())), 0, 0, 0, 0);
            break;
        case 3: {   // a click anywhere, the scroll zone and outside included
            int32_t x = in.byte() * 2 - 40, y = in.byte() * 2 - 20;
            win->dispatch(0, x, y, 1, 0, 0);
            break;
        }
        case 4: {   // a move, a drag when the button is held
            int32_t x = in.byte() * 2 - 40, y = in.byte() * 2 - 20;
            win->dispatch(1, x, y, in.byte() & 1, 0, 0);
            break;
        }
        case 5:     // the wheel
            win->dispatch(2, 10, 10, 0, (in.byte() & 1) ? 120 : -120, 0);
            break;
        case 6: {   // a received piece
            std::string s = in.bytes();
            e->addreceived(s.data(), int32_t(s.size()));
            break;
        }
        case 7: {   // a long reception: a piece repeated up to beyond the capacity
            std::string s = in.bytes();
            int32_t times = (in.byte() + 1) * 4;
            size_t piece = 1 + in.byte() * 64;   // the size of each read
            if (s.empty()) break;
            std::string big;
            while (big.size() < size_t(times) * s.size() && big.size() < size_t(textcapacity) * 6 / 5) big += s;
            for (size_t off = 0; off < big.size(); off += piece) {
                size_t k = std::min(piece, big.size() - off);
                e->addreceived(big.data() + off, int32_t(k));
            }
            break;
        }
        case 8: {   // paste: Ctrl+V or the button, from a clipboard that may fail
            plat->clipboard = in.bytes();
            uint8_t how = in.byte();
            plat->clipboardok = !(how & 2);
            if (how & 1) e->event(305, 0, 0, 0, 0, 0);
            else win->dispatch(101, 22, 0, 0, 0, 0);
            plat->clipboardok = true;
            break;
        }
        case 9: {   // load a file of arbitrary bytes, over a modified text or not
            std::string s = in.bytes();
            uint8_t how = in.byte();
            if (how & 4) {   // a large file: the piece repeated
                std::string big;
                while (!s.empty() && big.size() < size_t(how) * size_t(textcapacity) / 128) big += s;
                s = big;
            }
            wrotefiles = true;
            std::ofstream("load.txt", std::ios::binary).write(s.data(), std::streamsize(s.size()));
            plat->yesnoanswers.push_back(how & 1);
            plat->saveanswers.push_back((how & 2) ? "saved.txt" : "");
            plat->openanswers.push_back("load.txt");
            e->event(300, 0, 0, 0, 0, 0);
            break;
        }
        case 10: {  // the other editor buttons: save, save as, clear, copy, cut, start, end
            uint8_t b = in.byte();
            wrotefiles = true;
            plat->yesnoanswers.push_back(b & 0x80);
            plat->saveanswers.push_back((b & 0x40) ? "saved.txt" : "");
            e->event(301 + (b & 0x3F) % 8, 0, 0, 0, 0, 0);
            break;
        }
        case 11:    // Ctrl+C, Ctrl+X, Backspace
            win->dispatch(101, controls[in.byte() % 3], 0, 0, 0, 0);
            break;
        case 12:    // a connection installs sendfunc, and it stays
            e->sendfunc = capture;
            break;
        case 13: {  // a new window size
            int32_t w = 60 + in.byte() * 3, h = 250 + in.byte() % 128;
            dlg->onsize(w, h);
            break;
        }
        case 14: {  // the two bytes of a character typed at once
            uint8_t a = in.byte(), b = in.byte();
            win->dispatch(101, int32_t(int8_t(a | 0x80)), 0, 0, 0, 0);
            win->dispatch(101, int32_t(int8_t(b)), 0, 0, 0, 0);
            break;
        }
        case 15: {  // the find line
            uint8_t f = in.byte();
            switch (f % 8) {
            case 0: win->dispatch(101, ctrlf, 0, 0, 0, 0); break;
            case 1:     // F3, Shift+F3
                plat->rshift = f & 0x80;
                win->dispatch(100, vkf3, 0, 1, 0, 0);
                plat->rshift = false;
                break;
            case 2: win->dispatch(100, vkreturn, 0, 1, 0, 0); break;
            case 3:     // Esc: its key, then its character or not
                win->dispatch(100, vkescape, 0, 1, 0, 0);
                if (f & 0x80) win->dispatch(101, charescape, 0, 0, 0, 0);
                break;
            case 4: {   // a needle typed, any bytes
                std::string s = in.bytes();
                for (char c : s) win->dispatch(101, int32_t(int8_t(c)), 0, 0, 0, 0);
                break;
            }
            case 5: win->dispatch(101, charbackspace, 0, 0, 0, 0); break;
            case 6:     // pasted into it
                plat->clipboard = in.bytes();
                win->dispatch(101, ctrlv, 0, 0, 0, 0);
                break;
            default: {  // the matches on screen
                int32_t starts[64];
                int32_t n = e->visiblematches(starts, 64);
                for (int32_t i = 0; i < n; i++) {
                    FUZZCHECK(starts[i] >= 0 && starts[i] + e->find.length <= e->length);
                    FUZZCHECK(i == 0 || starts[i] > starts[i - 1]);
                }
                e->draw();
                break;
            }
            }
            break;
        }
        case 16: {  // a received piece with colours, the runs in any order
            std::string s = in.bytes();
            colourrun runs[8];
            int32_t count = in.byte() % 8;
            for (int32_t i = 0; i < count; i++)
                runs[i] = {int32_t(in.byte() % (s.size() + 2)), uint16_t(in.word(2) & 0x7FF)};
            std::sort(runs, runs + count, [](const colourrun& a, const colourrun& b) { return a.at < b.at; });
            e->addreceived(s.data(), int32_t(s.size()), runs, count);
            break;
        }
        default: {  // a typed run of plain bytes
            std::string s = in.bytes();
            for (char c : s) win->dispatch(101, int32_t(int8_t(c)), 0, 0, 0, 0);
            break;
        }
        }
        // The full layout to compare with costs a clear of 1 MB: not after
        // every step. A wrong incremental layout stays wrong until the next
        // full one, so the check at the end still sees it.
        checkeditor(e, steps % 16 == 0 ? ref : nullptr);
    }
    checkeditor(e, ref);
    // A scroll position beyond the text is allowed (the zone may put it
    // there), but drawing must cope with whatever the steps left.
    e->draw();
    plat->reset();
    std::vector<std::string>().swap(sent);
    return 0;
}
