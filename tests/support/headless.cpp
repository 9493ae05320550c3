#include "headless.h"
#include "app/daviddlg.h"
#include "app/bitmapwin.h"
#include "base/uilock.h"
#include <vector>

static bool take(std::deque<std::string>& q, std::string& path) {
    if (q.empty()) return false;
    path = q.front();
    q.pop_front();
    return !path.empty();
}

bool headless::openfiledialog(const char*, const char*, std::string& path) { return take(openanswers, path); }
bool headless::savefiledialog(const char*, const char*, std::string& path) { return take(saveanswers, path); }

bool headless::askyesno(const char* question) {
    questions.push_back(question);
    if (yesnoanswers.empty()) return false;
    bool a = yesnoanswers.front();
    yesnoanswers.pop_front();
    return a;
}

platform::answer headless::askyesnocancel(const char* question) {
    questions.push_back(question);
    if (threeanswers.empty()) return answercancel;
    answer a = threeanswers.front();
    threeanswers.pop_front();
    return a;
}

bool headless::putclipboard(const char* text, int n) {
    if (!clipboardok) return false;
    clipboard.assign(text, size_t(n));
    return true;
}

bool headless::getclipboard(std::string& text) {
    if (!clipboardok) return false;
    text = clipboard;
    return true;
}

void keepstart(DavidDlg* dialog) {
    // Never destroyed: the leak check runs after static destructors.
    static auto* kept = new std::vector<const void*>;
    kept->insert(kept->end(), {theplatform, dialog, mainwin});
}

headless* startheadless(int w, int h) {
    // Under the ui lock: the program builds its window before any other
    // thread runs, but here a serial thread of an earlier start may still
    // run, and it reaches the window through the globals this replaces.
    uiguard guard(uilock());
    headless* p = new headless;
    theplatform = p;
    DavidDlg* dialog = new DavidDlg;
    dialog->oninitdialog(w, h);
    keepstart(dialog);
    return p;
}
