// The benchmarks' program: the whole window built as start-up builds it, on
// the null desktop (no display, no dialogs), every yes/no question answered
// the same way.
#pragma once
#include "app/context.h"
#include "platform/null/nulldesktop.h"

struct nodesktop : nulldesktop {
    bool yes = false;   // the answer to every yes/no question
    bool askyesno(const char*) override { return yes; }
};

struct benchapp {
    nodesktop desktop;
    context ctx{&desktop};
};

// The window on the usual client area, built once per process; yes: the
// answer to the benchmark's yes/no questions from now on.
inline context& startnodesktop(bool yes = false) {
    static benchapp* app = nullptr;
    if (!app) {
        app = new benchapp;
        app->ctx.layout.build(850, 578);
    }
    app->desktop.yes = yes;
    return app->ctx;
}
