// The files of XMODEM and YMODEM transfers on disk (transfer/modemfiles.h)
// and the names received files get (transfer/save.h): a sender's names never
// leave the folder, never replace a file, and a file that did not arrive
// whole leaves nothing behind. Real files in a scratch directory, on either
// system.
#include "base/plainfile.h"
#include "scratchtest.h"
#include "testfiles.h"
#include "transfer/modemfiles.h"
#include "transfer/save.h"
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

std::string u(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST(ReceivedName, TheLastComponentMadeSafe) {
    struct row {
        std::string raw, name;
    } rows[] = {
        {"plain.bin", "plain.bin"},
        {"dir/sub/file.txt", "file.txt"},
        {"C:\\boot\\app.hex", "app.hex"},
        {"../../etc/passwd", "passwd"},
        {"..", ".."},              // not usable: the fallback name follows
        {"a/..", ".."},
        {"dir/", ""},
        {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
        {"tab\there\x7F", "tab_here_"},
        {u(u8"中文.bin"), u(u8"中文.bin")},                       // UTF-8 stays
        {"\xD6\xD0\xCE\xC4.bin", u(u8"中文.bin")},               // GBK becomes UTF-8
        {"\xFF\xFE.bin", "__.bin"},                            // neither: what GBK cannot read is '?', then '_'
    };
    for (const row& r : rows) EXPECT_EQ(receivedname(r.raw.data(), r.raw.size()), r.name) << r.raw;
}

class ModemFiles : public scratchtest {
protected:
    ModemFiles() : scratchtest("modem-files") {}
    void write(const std::string& name, const std::string& data) {
        FILE* f = std::fopen(name.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    std::set<std::string> files(const std::string& folder = ".") {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
        return names;
    }
    // One file through the sink as the receiver hands it: begin, the bytes
    // in pieces of at most 1024, end.
    bool receive(modemdisksink& sink, const std::string& raw, const std::string& data, int64_t size, int64_t mtime,
                 bool whole = true) {
        modemfile f;
        f.name = raw.c_str();
        f.namelength = int32_t(raw.size());
        f.size = size;
        f.mtime = mtime;
        if (!sink.begin(f)) return false;
        for (size_t at = 0; at < data.size(); at += 1024) {
            size_t n = std::min<size_t>(1024, data.size() - at);
            if (!sink.write(reinterpret_cast<const uint8_t*>(data.data() + at), int32_t(n))) return false;
        }
        return sink.end(whole);
    }
};

TEST_F(ModemFiles, YmodemNamesStayInTheFolderAndReplaceNothing) {
    std::filesystem::create_directory("in");
    write("in/taken.bin", "old");
    modemdisksink sink("in", "");
    std::vector<std::string> said;
    sink.saved = [&](const std::string& name, int64_t bytes, bool shortened) {
        said.push_back(name + " " + std::to_string(bytes) + (shortened ? " short" : ""));
    };
    std::string a = pattern(3000, 1), b = pattern(10, 2);
    ASSERT_TRUE(receive(sink, "taken.bin", a, 3000, 1600000000));
    ASSERT_TRUE(receive(sink, "../taken.bin", b, 10, -1));
    ASSERT_TRUE(receive(sink, "..", "x", 1, -1));
    ASSERT_TRUE(receive(sink, "/abs/short.bin", "abc", 5, -1));
    EXPECT_EQ(bytesof("in/taken.bin"), "old");
    EXPECT_EQ(bytesof("in/taken(1).bin"), a);
    EXPECT_EQ(bytesof("in/taken(2).bin"), b);
    EXPECT_EQ(bytesof("in/temp"), "x");
    EXPECT_EQ(bytesof("in/short.bin"), "abc");
    EXPECT_EQ(files("in"), (std::set<std::string>{"taken.bin", "taken(1).bin", "taken(2).bin", "temp", "short.bin"}));
    EXPECT_EQ(files("."), (std::set<std::string>{"in"}));
    EXPECT_EQ(said, (std::vector<std::string>{"taken(1).bin 3000", "taken(2).bin 10", "temp 1", "short.bin 3 short"}));
    EXPECT_EQ(sink.files, 4);
    EXPECT_EQ(sink.shortened, 1);
    fileinfo st;
    ASSERT_TRUE(fileinfoof("in/taken(1).bin", &st));
    EXPECT_EQ(st.mtime, 1600000000);
}

TEST_F(ModemFiles, AFileNotWholeLeavesNothing) {
    modemdisksink sink("", "");
    ASSERT_TRUE(receive(sink, "part.bin", pattern(5000, 3), 9000, -1, false));
    EXPECT_EQ(files(), std::set<std::string>{});
    EXPECT_EQ(sink.files, 0);
    // A transfer that ends in the middle of a file, as the engine's end does
    // when the sink goes away with it open.
    {
        modemdisksink gone("", "");
        modemfile f;
        f.name = "open.bin";
        f.namelength = 8;
        ASSERT_TRUE(gone.begin(f));
        ASSERT_TRUE(gone.write(reinterpret_cast<const uint8_t*>("abc"), 3));
    }
    EXPECT_EQ(files(), std::set<std::string>{});
}

TEST_F(ModemFiles, XmodemTakesTheChosenName) {
    std::filesystem::create_directory("sub");
    write("sub/chosen.hex", "before");
    modemdisksink sink("sub", "chosen.hex");
    ASSERT_TRUE(receive(sink, "", "data", -1, -1));
    EXPECT_EQ(bytesof("sub/chosen.hex"), "before");
    EXPECT_EQ(bytesof("sub/chosen(1).hex"), "data");
    EXPECT_EQ(sink.current, "chosen(1).hex");
}

TEST_F(ModemFiles, AFolderThatCannotTakeFilesRefuses) {
    modemdisksink sink("no/such/folder", "");
    EXPECT_FALSE(receive(sink, "a.bin", "x", 1, -1));
    EXPECT_NE(sink.failure, 0);
}

TEST_F(ModemFiles, TheSourceReadsEachFileOnce) {
    std::string a = pattern(2500, 4);
    write("a.bin", a);
    write("empty", "");
    std::filesystem::create_directory("folder");
    modemdisksource source({"a.bin", "empty", "missing.bin", "folder"});
    modemfile f;
    ASSERT_TRUE(source.next(f));
    EXPECT_EQ(std::string(f.name, size_t(f.namelength)), "a.bin");
    EXPECT_EQ(f.size, 2500);
    fileinfo st;
    ASSERT_TRUE(fileinfoof("a.bin", &st));
    EXPECT_EQ(f.mtime, st.mtime);
    uint8_t buf[1024];
    std::string got;
    for (int64_t at = 0; at < 2500; at += 1024) {
        int32_t want = int32_t(std::min<int64_t>(1024, 2500 - at));
        ASSERT_EQ(source.read(at, buf, want), want);
        got.append(reinterpret_cast<char*>(buf), size_t(want));
    }
    EXPECT_EQ(got, a);
    EXPECT_EQ(source.read(0, buf, 10), -1);   // not in order
    ASSERT_TRUE(source.next(f));
    EXPECT_EQ(f.size, 0);
    // A file that is not there, or no regular file: its reads fail.
    ASSERT_TRUE(source.next(f));
    EXPECT_EQ(f.size, -1);
    EXPECT_EQ(source.read(0, buf, 10), -1);
    EXPECT_NE(source.failure, 0);
    ASSERT_TRUE(source.next(f));
    EXPECT_EQ(source.read(0, buf, 10), -1);
    EXPECT_FALSE(source.next(f));
}

// A sender and a receiver joined in memory, the receiver writing to disk: a
// YMODEM batch arrives whole with its names and sizes.
TEST_F(ModemFiles, ABatchFromDiskToDisk) {
    std::filesystem::create_directory("out");
    std::filesystem::create_directory("in");
    std::vector<std::string> datas = {pattern(1, 5), pattern(1025, 6), pattern(70000, 7), ""};
    std::vector<std::string> paths;
    for (size_t i = 0; i < datas.size(); i++) {
        paths.push_back("out/f" + std::to_string(i) + ".bin");
        write(paths.back(), datas[i]);
    }
    modemdisksource source(paths);
    modemdisksink sink("in", "");
    modemsender s(modemprotocol::ymodem, source);
    modemreceiver r(modemprotocol::ymodem, sink);
    int64_t now = 0;
    s.start(now);
    r.start(now);
    for (int steps = 0; steps < 100000 && !(s.finished() && r.finished()); steps++) {
        // Each side's output is the other's read; what a side cannot take
        // yet stays in the other's output for the next step.
        if (s.outlength()) s.sent(r.receive(s.outbytes(), s.outlength(), now));
        if (r.outlength()) r.sent(s.receive(r.outbytes(), r.outlength(), now));
        now += 1;
        s.tick(now);
        r.tick(now);
    }
    EXPECT_EQ(s.end, modemend::done);
    EXPECT_EQ(r.end, modemend::done);
    for (size_t i = 0; i < datas.size(); i++) EXPECT_EQ(bytesof("in/f" + std::to_string(i) + ".bin"), datas[i]) << i;
    EXPECT_EQ(files("in").size(), datas.size());
}

} // namespace
