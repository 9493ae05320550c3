// Files on disk for the XMODEM and YMODEM engine (transfer/xymodem.h): what
// a send reads and where a receive writes, as lumi and lumi-peer both do it.
//
// Received files follow lumi's own rules (transfer/save.h): a YMODEM name is
// cut to its last component and made safe, every file is written to a
// temporary file beside its target and only then takes its name, an
// existing file is never replaced ("name(1).ext"), and a file that did not
// arrive whole leaves nothing behind.
#pragma once
#include "transfer/xymodem.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The files of a send, in order. Paths are the file system's (UTF-8); the
// name in YMODEM's block 0 is the path's last component, as it is.
class modemdisksource : public modemsource {
public:
    explicit modemdisksource(std::vector<std::string> paths) : paths(std::move(paths)) {}
    ~modemdisksource() override;
    modemdisksource(const modemdisksource&) = delete;
    modemdisksource& operator=(const modemdisksource&) = delete;

    bool next(modemfile& f) override;
    int32_t read(int64_t offset, uint8_t* p, int32_t n) override;

    // The file handed out last: its path, its name and its size (-1 when it
    // could not be opened: its reads then fail).
    std::string path, name;
    int64_t size = -1;
    int failure = 0;    // errno of the last open or read that failed, 0 none

private:
    std::vector<std::string> paths;
    size_t nextpath = 0;
    int fd = -1;
    int64_t position = 0;   // of the next byte fd reads
};

// Where a receive puts its files. XMODEM: the one file named name in folder.
// YMODEM: every file of the batch in folder, under the name its block 0
// gave (receivedname). saved hears of each file that took its name.
class modemdisksink : public modemsink {
public:
    // folder: "" for the working directory. name: XMODEM's file name (a
    // bare name, no folder in it); "" for YMODEM.
    modemdisksink(std::string folder, std::string name) : folder(std::move(folder)), fixedname(std::move(name)) {}
    ~modemdisksink() override;
    modemdisksink(const modemdisksink&) = delete;
    modemdisksink& operator=(const modemdisksink&) = delete;

    bool begin(const modemfile& f) override;
    bool write(const uint8_t* p, int32_t n) override;
    bool end(bool whole) override;

    // A file took its name: the name (UTF-8, no folder), its bytes, and
    // whether it holds fewer bytes than its block 0 announced (the sender
    // stopped early: it is kept, but it is not the whole file).
    std::function<void(const std::string& name, int64_t bytes, bool shortened)> saved;

    std::string current;    // the name the file being received is meant to get
    int32_t files = 0;      // files saved
    int32_t shortened = 0;  // of them, files shorter than announced
    int failure = 0;        // errno of the last write or save that failed, 0 none
    bool namefailed = false;   // the last save found no name it could take

private:
    std::string folder, fixedname;
    std::string temp;       // the temporary file being written
    int fd = -1;
    int64_t size = -1, mtime = -1, written = 0;

    void discard();
};
