// The one lock over the surface, its colour and pen, the views, the editor and
// the status panes. The window thread holds it while it handles an event or
// paints; other threads hold it around each call that draws or edits.
//
// It is recursive (the router re-enters itself) and counts the holds of each
// thread, so that a modal dialog run from inside an event can let the other
// threads go on while the user takes their time (see uiunlocked).
#pragma once
#include <mutex>

class uimutex {
public:
    void lock() {
        m.lock();
        depth++;
    }
    bool try_lock() {
        if (!m.try_lock()) return false;
        depth++;
        return true;
    }
    void unlock() {
        depth--;
        m.unlock();
    }
    // Drops every hold of the calling thread; answers how many there were.
    int releaseall();
    // Takes the lock back n times (n from releaseall).
    void reacquire(int n);
    // How often the calling thread holds the lock.
    static int held() { return depth; }

private:
    std::recursive_mutex m;
    static thread_local int depth;
};

uimutex& uilock();
using uiguard = std::lock_guard<uimutex>;

// While one of these lives, the calling thread does not hold the ui lock;
// whatever it held is taken back when it ends. For waits on the user (modal
// dialogs, the clipboard): received text, status reports and file sends go
// on meanwhile, so code around such a wait reads the state it needs again
// afterwards instead of keeping positions from before.
class uiunlocked {
public:
    uiunlocked() : n(uilock().releaseall()) {}
    ~uiunlocked() { uilock().reacquire(n); }
    uiunlocked(const uiunlocked&) = delete;
    uiunlocked& operator=(const uiunlocked&) = delete;

private:
    int n;
};
