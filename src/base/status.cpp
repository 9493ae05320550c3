/*
 * Supplies one shared status sink, built at the first call, that discards every message.
 */
#include "base/status.h"

namespace {
struct nowhere : statussink {
    void show(const char*, int) override {}
    void report(const char*, int) override {}
    void later(const char*, int) override {}
};
} // namespace

statussink& nostatus() {
    static nowhere none;
    return none;
}
