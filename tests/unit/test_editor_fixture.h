// A fresh headless window for every test: its own context, desktop and
// editor, all freed when the test ends.
#pragma once
#include "app/window.h"
#include "app/mainlayout.h"
#include "base/uilock.h"
#include "draw/font.h"
#include "editor/editor.h"
#include "headless.h"
#include "views/events.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

inline std::string gbk(const char* s) { return std::string(s); }

struct editortest : ::testing::Test {
    std::unique_ptr<teststart> start;
    headless* hp = nullptr;
    window* win = nullptr;
    editor* e = nullptr;
    std::vector<std::string> sent;
    static inline editortest* current = nullptr;

    void SetUp() override {
        start = startheadless(850, 578);
        hp = &start->desktop;
        win = &start->win();
        e = &start->edit();
        current = this;
    }
    void TearDown() override {
        current = nullptr;
        start.reset();
    }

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

    void key(int32_t vk) { win->dispatch(eventkeydown, vk, 0, 1, 0, 0); }
    void chr(int32_t code) { win->dispatch(eventchar, code, 0, 1, 0, 0); }
    void type(const std::string& s) {
        for (char c : s) chr(int32_t(int8_t(c)));
    }
    void button(int32_t n) { win->dispatch(n, 0, 0, 0, 0, 0); }
    void click(int32_t x, int32_t y) { win->dispatch(eventlbuttondown, x, y, 1, 0, 0); }
};
