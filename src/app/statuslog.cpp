#include "app/statuslog.h"
#include "base/clock.h"
#include "base/textconv.h"
#include <string>

void statuslog::write(const char* gbk) {
    std::FILE* f = out.load();
    if (!f || !gbk) return;
    char when[clocktextsize];
    clocktext(when);
    std::string line = when;
    line += ' ';
    line += gbktoutf8(gbk);
    for (size_t i = clocktextsize; i < line.size(); i++)
        if (uint8_t(line[i]) < 0x20 || line[i] == 0x7F) line[i] = '?';
    line += '\n';
    // One write per line, so that lines from different threads never mix.
    std::lock_guard<std::mutex> lk(lock);
    std::fwrite(line.data(), 1, line.size(), f);
    std::fflush(f);
}
