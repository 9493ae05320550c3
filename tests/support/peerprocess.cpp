/*
 * Spawns a child process and follows it by polling. A failed start leaves pid at -1, which
 * finished() reports as ended. finished() also collects the child and stores its wait status, so
 * exitcode() has an answer only once that has returned true. Output is read back from the files
 * and can be looked at while the child still runs.
 */
#include "peerprocess.h"
#include "testfiles.h"
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

std::string peerprocess::executable() { return std::string(LUMI_BINARY_DIR) + "/lumi-peer"; }

bool peerprocess::built() { return access(executable().c_str(), X_OK) == 0; }

peerprocess::peerprocess(std::vector<std::string> args, const std::string& dir, std::vector<std::string> env) {
    std::string exe = executable();
    out = dir + "/peer.out";
    err = dir + "/peer.err";
    args.insert(args.begin(), exe);
    // The entries point into the strings of args, so args must not change from here until the
    // spawn.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int p[2];
    // Close-on-exec keeps the write end out of the child, which would otherwise hold its own input
    // open and never see it end.
    if (pipe2(p, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, p[0], 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in order: the output files are opened before the directory changes, so a
    // relative dir still resolves from the test's own.
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), env.empty() ? environ : envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(p[0]);
    input = p[1];
}

peerprocess::~peerprocess() {
    if (input >= 0) close(input);
    if (pid > 0 && !finished()) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

void peerprocess::type(const std::string& s) { (void)!write(input, s.data(), s.size()); }

bool peerprocess::finished() {
    if (pid <= 0 || status != -1) return true;
    int st;
    if (waitpid(pid, &st, WNOHANG) == pid) status = st;
    return status != -1;
}

// While the child runs, status is -1, whose low seven bits are all set; that does not count as an
// exit, so the result is -1.
int peerprocess::exitcode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

std::string peerprocess::output() const { return bytesof(out); }

std::string peerprocess::errors() const { return bytesof(err); }

bool peerprocess::holds(const std::string& dev) const {
    std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = opendir(fds.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent* e = readdir(d)) {
        char target[256];
        // readlink adds no terminating zero, so the comparison goes by the returned length.
        ssize_t n = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, size_t(n)) == dev) found = true;
    }
    closedir(d);
    return found;
}
