// A fresh directory under the system's temporary folder that a test works
// in: enter() makes it and changes into it, leave() changes back and removes
// it with everything the test left there.
#pragma once
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

struct scratchdir {
    std::filesystem::path path;   // empty until entered
    std::filesystem::path home;   // the directory to go back to

    // Makes lumi-PREFIX-<random> and enters it; false when either fails.
    bool enter(const std::string& prefix) {
        std::error_code ec;
        home = std::filesystem::current_path(ec);
        if (ec) return false;
        std::random_device rd;
        for (int tries = 0; tries < 100; tries++) {
            std::filesystem::path p = std::filesystem::temp_directory_path(ec) /
                                      ("lumi-" + prefix + "-" + std::to_string(rd()));
            if (ec) return false;
            if (std::filesystem::create_directory(p, ec)) {
                path = p;
                std::filesystem::current_path(path, ec);
                return !ec;
            }
        }
        return false;
    }
    // Back home and the directory gone; false when either fails.
    bool leave() {
        if (path.empty()) return true;
        std::error_code ec;
        std::filesystem::current_path(home, ec);
        if (ec) return false;
        std::filesystem::remove_all(path, ec);
        path.clear();
        return !ec;
    }
    // The path of a file in the directory.
    std::string at(const std::string& name) const { return (path / name).string(); }
};
