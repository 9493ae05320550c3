// The status strip across the top: a left pane (two thirds) for the editor and
// the user's actions, a right pane for the serial link. It is the status bar
// every layer below the application reports to (base/status.h).
#pragma once
#include "app/statuslog.h"
#include "base/status.h"
#include "draw/region.h"
#include <cstddef>
#include <string>

class window;

class statusbar : public statussink {
public:
    explicit statusbar(window& win) : win(win) {}

    region strip;               // its right edge follows the window
    region leftpane;            // placed at the first message
    region rightpane;
    bool placed = false;        // the panes have their place
    statuslog log;              // where every shown message is kept

    // Shows a GBK text in the left pane (left != 0) or the right pane,
    // replacing what was there, and presents the window; the message goes to
    // the message log as well. Any thread (takes the ui lock).
    void show(const char* text, int left) override;
    void show(const std::string& text, bool left) { show(text.c_str(), left ? 1 : 0); }
    // The same for a report that comes with every write or cursor move:
    // shown, but kept out of the message log.
    void report(const char* text, int left) override;
    // The same message, drawn at the next presentation instead of now; a
    // later message for the same pane replaces it. For reports at a high
    // rate, which the message log leaves out.
    void later(const char* text, int left) override;
    // Draws the messages that later left waiting (ui lock held).
    void flush();
    // Draws only the waiting message of one pane, if any.
    void flushpane(int left);
    // The panes were painted over (a new layout, or anything else that
    // draws there; whoever does calls this): the next message of each pane
    // draws it whole. Until then a message draws again only the
    // characters that differ from the pane's last one (the position line
    // changes a digit or two a key).
    void forget();
    bool alwayswhole = false;   // every message drawn whole (a twin to compare with)

private:
    void draw(const char* text, int left);

    // What a pane shows: its text and what the pixels of its characters and
    // its frame depend on besides it. valid: nothing drew over it since.
    static constexpr size_t maxshown = 512;
    struct paneshown {
        bool valid = false;
        int32_t cell = 0;     // the character width the text was drawn with
        int32_t radius = 0;   // the frame pen's radius when the pane was cleared
        int32_t lines = 0;    // the frame's lines, one inside the other
        size_t length = 0;
        char text[maxshown] = {};
    };
    paneshown shown[2];   // [1] left pane, [0] right pane
    void drawchanged(region& p, const paneshown& was, const char* text, size_t len, int32_t w, int32_t cell);

    window& win;
    static constexpr size_t maxpending = 1024;
    char pendingtext[2][maxpending] = {};   // [1] left pane, [0] right pane
    bool pending[2] = {false, false};
};
