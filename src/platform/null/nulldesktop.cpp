/*
 * Plays the user's part from queues filled beforehand: each dialog call consumes one answer from
 * the front, and an empty queue counts as a refusal. Questions and port lists are recorded before
 * the answer is looked up, so cancelled calls show up too.
 */
#include "platform/null/nulldesktop.h"

namespace {
// With "a.txt" and "" queued, the first call answers true, the second false with path emptied, and
// a third false with path untouched.
bool take(std::deque<std::string>& q, std::string& path) {
    if (q.empty()) return false;
    path = q.front();
    q.pop_front();
    return !path.empty();
}
} // namespace

bool nulldesktop::openfiledialog(const char*, const char*, std::string& path) { return take(openanswers, path); }
bool nulldesktop::savefiledialog(const char*, const char*, std::string& path) { return take(saveanswers, path); }

bool nulldesktop::askyesno(const char* question) {
    questions.push_back(question);
    if (yesnoanswers.empty()) return false;
    bool a = yesnoanswers.front();
    yesnoanswers.pop_front();
    return a;
}

platform::answer nulldesktop::askyesnocancel(const char* question) {
    questions.push_back(question);
    if (threeanswers.empty()) return answercancel;
    answer a = threeanswers.front();
    threeanswers.pop_front();
    return a;
}

bool nulldesktop::putclipboard(const char* text, int n) {
    if (!clipboardok) return false;
    clipboard.assign(text, size_t(n));
    return true;
}

bool nulldesktop::getclipboard(std::string& text) {
    if (!clipboardok) return false;
    text = clipboard;
    return true;
}

// choice is recorded as it came in, and overwritten only by an answer that names a port.
bool nulldesktop::chooseport(portchoice& choice, const portlister& rows) {
    portshown.push_back(choice);
    portlists.push_back(rows());
    if (portanswers.empty()) return false;
    portchoice a = portanswers.front();
    portanswers.pop_front();
    if (a.port.empty()) return false;
    choice = a;
    return true;
}
