// A fresh editor in a headless window for every test. The window is built
// once per test program (the program never frees its window either); each
// test gets a new editor in the window's editor slot and a new platform.
#pragma once
#include "app/bitmapwin.h"
#include "app/daviddlg.h"
#include "base/uilock.h"
#include "draw/font.h"
#include "editor/editview.h"
#include "headless.h"
#include "views/events.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

inline std::string gbk(const char* s) { return std::string(s); }

struct editortest : ::testing::Test {
    headless* hp = nullptr;
    editview* e = nullptr;
    std::vector<std::string> sent;
    static inline editortest* current = nullptr;

    void SetUp() override {
        static std::unique_ptr<headless> platformnow(startheadless(850, 578));
        platformnow.reset(new headless);
        hp = platformnow.get();
        theplatform = hp;
        editview* old = mainwin->mainedit;
        e = new editview;
        placeeditor(e);
        for (int32_t i = 0; i < mainwin->viewcount; i++)
            if (mainwin->viewlist[i] == old) mainwin->viewlist[i] = e;
        mainwin->mainedit = e;
        mainwin->pendingcount = 0;
        delete old;
        pendinglead = 0;
        current = this;
    }
    void TearDown() override { current = nullptr; }

    static void capture(const char* bytes, uint32_t n) {
        if (current) current->sent.emplace_back(bytes, n);
    }

    // Puts s into the buffer as if loaded (nothing received, all counts as sent)
    // and lays it out.
    void put(const std::string& s) {
        std::memcpy(e->text, s.data(), s.size());
        e->text[s.size()] = 0;
        e->length = int32_t(s.size());
        e->sendfrom = e->length;
        e->wraplines();
    }
    // Narrows the region so that wrapcols is cols.
    void setcols(int32_t cols) {
        e->right = e->left + (cols + 1) * e->cellw;
        e->wraplines();
    }
    std::string buffer() const { return std::string(e->text, size_t(e->length)); }
    std::vector<int32_t> starts() const { return std::vector<int32_t>(e->linestarts, e->linestarts + e->linecount + 1); }

    void key(int32_t vk) { mainwin->dispatch(eventkeydown, vk, 0, 1, 0, 0); }
    void chr(int32_t code) { mainwin->dispatch(eventchar, code, 0, 1, 0, 0); }
    void type(const std::string& s) {
        for (char c : s) chr(int32_t(int8_t(c)));
    }
    void button(int32_t n) { mainwin->dispatch(n, 0, 0, 0, 0, 0); }
    void click(int32_t x, int32_t y) { mainwin->dispatch(eventlbuttondown, x, y, 1, 0, 0); }
};
