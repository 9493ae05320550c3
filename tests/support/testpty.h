// A pseudo-terminal pair for the tests over a real line, raw before anything
// opens its slave side. A slave in the default cooked mode would run the
// first bytes through the line discipline (echo, erase and kill characters,
// CR to LF, signal characters) whenever they arrive before the program under
// test has set the line up itself: a test that writes as soon as the other
// program holds the slave would lose or bounce them now and then.
#pragma once
#include <cstddef>
#include <string>

struct testpty {
    int master = -1;
    int slave = -1;      // held open until closeslave() or the end
    std::string path;    // the slave's device path, for lumi.txt or lumi-peer

    testpty();           // check ok(): a pair may not be available
    ~testpty();
    testpty(const testpty&) = delete;
    testpty& operator=(const testpty&) = delete;

    bool ok() const { return master >= 0 && slave >= 0 && !path.empty(); }
    // Lets go of the slave; its raw settings stay with the pair for whoever
    // opens it next, as long as the master is open.
    void closeslave();
    void closemaster();
};

// Writes all n bytes to fd (one side of a pair), waiting while the line is
// full, with the program's own write (base/serialport.h). False when the line
// took no byte for stallms or failed.
bool writeall(int fd, const void* bytes, size_t n, int stallms = 30000);
inline bool writeall(int fd, const std::string& bytes, int stallms = 30000) {
    return writeall(fd, bytes.data(), bytes.size(), stallms);
}
