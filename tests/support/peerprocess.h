// lumi-peer (from the build directory) as a child process of a test, its
// standard output and error in files, its standard input a pipe.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

struct peerprocess {
    pid_t pid = -1;        // -1: it could not be started
    int status = -1;       // the wait status once it has ended
    int input = -1;        // the write end of its standard input
    std::string out, err;  // the files of its standard output and error

    // lumi-peer ARGS with dir as its working directory (the files go there:
    // peer.out, peer.err). env: its whole environment; empty: the test's own.
    peerprocess(std::vector<std::string> args, const std::string& dir, std::vector<std::string> env = {});
    // Kills it when it is still running.
    ~peerprocess();
    peerprocess(const peerprocess&) = delete;
    peerprocess& operator=(const peerprocess&) = delete;

    // The built lumi-peer, and whether it is there to run.
    static std::string executable();
    static bool built();

    void type(const std::string& s);
    bool finished();
    int exitcode() const;   // -1 unless it exited by itself
    std::string output() const;
    std::string errors() const;
    // Whether it holds the device open (it is ready for bytes).
    bool holds(const std::string& dev) const;
};
