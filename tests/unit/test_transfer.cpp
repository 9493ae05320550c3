// The transfer code without a port: frames, identity, status record, the
// receiver's rules, saving, and the sender writing into a capture.
#include "base/plainfile.h"
#include "base/textconv.h"
#include "transfer/frame.h"
#include "transfer/save.h"
#include "transfer/sender.h"
#include "transfer/transfer.h"
#include "testfiles.h"
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Everything the transfer code sends out, in order: the link the record
// talks through.
struct capture : transferlink {
    // Guards writes and messages. It is not recursive, so status lets it go before it calls
    // onstatus; the callback may then write or report again without a deadlock.
    std::mutex m;
    std::vector<std::string> writes;           // sender's write requests
    std::vector<std::string> replies;          // receiver's replies
    std::string localtext;                     // text shown locally
    std::vector<std::pair<int, std::string>> messages;   // status messages, left != 0 for the left pane
    bool line = true;
    // Compared with the number of writes kept so far, counted from 0, so -1 never matches. A
    // refused write is not kept: with 7, seven are recorded, and later ones fail too until writes
    // or failat is changed.
    int failat = -1;                           // the write with this number fails
    std::function<void(const char* text)> onstatus;   // told of each status message, once it is kept

    bool haveline() override { return line; }
    bool write(const void* p, size_t n) override {
        std::lock_guard<std::mutex> g(m);
        if (int(writes.size()) == failat) return false;
        writes.emplace_back(static_cast<const char*>(p), n);
        return true;
    }
    void reply(const char* p, uint32_t n) override { replies.emplace_back(p, n); }
    void local(const char* p, int32_t n) override { localtext.append(p, size_t(n)); }
    void status(const char* t, int left, bool) override {
        {
            std::lock_guard<std::mutex> g(m);
            messages.emplace_back(left, t);
        }
        if (onstatus) onstatus(t);
    }
};

// A failing ASSERT ends only this helper; the calling test runs on with the failure recorded.
void writefile(const std::string& path, const std::string& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

// The i / 251 term shifts the sequence a little as it goes, so packets do not repeat each other:
// byte 0 is 0 and byte 280 is (1960 + 1) & 0xFF = 169. A packet saved at the wrong place therefore
// shows up in a comparison.
std::string pattern(size_t n) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; i++) s[i] = char((i * 7 + i / 251) & 0xFF);
    return s;
}

// The frames of one file as the sender lays them out.
struct transfer {
    std::vector<std::vector<uint8_t>> frames;   // [0] header, then data 0..
    // The default -2 for announced means the real size of data. It is not -1, because a test has
    // to be able to announce -1 itself.
    transfer(int64_t id, const std::string& name, const std::string& data, int64_t mtime = 1700000000,
             int64_t ctime = 1600000000, int64_t announced = -2) {
        uint8_t rec[48] = {};
        putle(rec + stat_mtime_at, uint64_t(mtime), 8);
        putle(rec + stat_ctime_at, uint64_t(ctime), 8);
        // One buffer serves for every frame, and push_back stores a copy of it. A data frame thus
        // keeps the header's identity and end marks, and only the payload and the index are
        // written anew.
        std::vector<uint8_t> f(300);
        makeheader(f.data(), id, announced == -2 ? int64_t(data.size()) : announced, name.c_str(), rec);
        frames.push_back(f);
        for (size_t k = 0; k * 280 < data.size(); k++) {
            // Fills what a short last packet leaves over. With 281 bytes, packet 1 carries one
            // byte of data and 279 of 0xEE, so a receiver that saved past the announced size would
            // be caught.
            std::memset(f.data() + 18, 0xEE, 280);
            std::memcpy(f.data() + 18, data.data() + k * 280, std::min<size_t>(280, data.size() - k * 280));
            setindex(f.data(), int64_t(k));
            frames.push_back(f);
        }
    }
    const uint8_t* header() const { return frames[0].data(); }
    // k counts data packets from 0 and must be below count(); an empty file has none.
    const uint8_t* data(size_t k) const { return frames[k + 1].data(); }
    size_t count() const { return frames.size() - 1; }
};

class transfertest : public ::testing::Test {
protected:
    capture c;
    // Several tests name their row type c, which hides the member of that name, so they reach the
    // capture through this pointer.
    capture* cap = &c;
    // Idle, as at start-up: nothing current, nothing being assembled.
    transferrecord record;
    std::string dir, olddir;
    // The working directory belongs to the whole process. Received files are saved under relative
    // names, so it must be the temporary directory while a test runs.
    void SetUp() override {
        record.link = &c;
        char tmpl[] = "/tmp/lumi-transfer-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
        char cwd[4096];
        ASSERT_TRUE(getcwd(cwd, sizeof cwd));
        olddir = cwd;
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        // Left before it is deleted: otherwise the process would sit in a removed directory, and
        // the getcwd of the next SetUp would fail.
        ASSERT_EQ(chdir(olddir.c_str()), 0);
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // Feeds frames as the receive processing does: finishreceive after a
    // frame that completed the file. Returns receivepacket's answers.
    std::vector<bool> feed(const std::vector<const uint8_t*>& frames) {
        std::vector<bool> r;
        for (const uint8_t* f : frames) {
            // complete is looked at only after an accepted frame, so a refused one never starts a
            // save.
            bool ok = receivepacket(record, f);
            r.push_back(ok);
            if (ok && record.complete) finishreceive(record);
        }
        return r;
    }
    // Searches from the newest message back and compares left exactly, so ask with 1 or 0. A pane
    // without a message gives an empty string.
    std::string laststatus(int left) {
        for (auto it = c.messages.rbegin(); it != c.messages.rend(); ++it)
            if (it->first == left) return it->second;
        return "";
    }
    std::vector<std::string> leftovers() {
        std::vector<std::string> v;
        // With -A names that begin with a dot are listed too, so a hidden temporary file counts.
        // When nothing matches, grep prints nothing and the list stays empty.
        std::string cmd = "ls -A '" + dir + "' | grep '\\.part$'";
        FILE* p = popen(cmd.c_str(), "r");
        char buf[512];
        while (p && std::fgets(buf, sizeof buf, p)) v.push_back(buf);
        if (p) pclose(p);
        return v;
    }
};

const std::string ack(reinterpret_cast<const char*>(transferack), 12);

} // namespace

TEST(frame, header_layout_and_name_cut) {
    struct c { std::string name; size_t kept; };
    for (const c& t : {c{"a.txt", 5}, c{std::string(100, 'n'), 100}, c{std::string(150, 'm'), 100}}) {
        uint8_t rec[48];
        // Every byte of the record differs, so a copy that is shifted or cut cannot compare equal.
        for (int i = 0; i < 48; i++) rec[i] = uint8_t(i + 1);
        uint8_t f[300];
        // A filling other than zero: the zero checks below then prove that makeheader clears the
        // space after the name and after the record, rather than finding it clear by luck.
        std::memset(f, 0xAA, sizeof f);
        makeheader(f, -5, 0x123456789LL, t.name.c_str(), rec);
        EXPECT_TRUE(isframe(f));
        EXPECT_EQ(frameid(f), -5);
        EXPECT_EQ(frameindex(f), -1);
        // The index is a signed 64-bit number in bytes 10 to 17, and the header's -1 makes all
        // eight of them 0xFF.
        for (int i = 10; i < 18; i++) EXPECT_EQ(f[i], 0xFF);
        EXPECT_EQ(get64(f + 18), 0x123456789LL);
        EXPECT_EQ(f[18], 0x89);   // little-endian
        EXPECT_EQ(std::string(reinterpret_cast<char*>(f + 26), t.kept), t.name.substr(0, t.kept));
        // The name field starts at byte 26 and keeps at most 100 bytes, so the 150-byte name ends
        // at byte 125 and zeros follow up to the record at 200.
        for (size_t i = 26 + t.kept; i < 200; i++) ASSERT_EQ(f[i], 0) << i;
        EXPECT_EQ(std::memcmp(f + 200, rec, 48), 0);
        for (int i = 248; i < 298; i++) ASSERT_EQ(f[i], 0) << i;
        setindex(f, 7);
        EXPECT_EQ(frameindex(f), 7);
        EXPECT_EQ(f[10], 7);
        EXPECT_EQ(f[17], 0);
    }
    uint8_t g[300] = {0xF7, 0xFE};
    g[298] = 0xF7;
    g[299] = 0xFD;
    EXPECT_FALSE(isframe(g));
}

TEST(frame, status_record_cuts_to_field_widths) {
    // Values wider than their field lose the high part: inode 0xABCDEF12345 is stored in two bytes
    // as 0x2345, links 0x10002 as 2, and uid 70000 as 4464.
    fileinfo st;
    st.device = 0x1122334455ULL;
    st.inode = 0xABCDEF12345ULL;
    st.mode = 0100644;
    st.links = 0x10002;
    st.uid = 70000;     // wider than 16 bits
    st.gid = 0xFFFF;
    st.rdev = 0x0102030405ULL;
    st.size = 0x1'2345'6789LL;
    st.atime = 1111111111;
    st.mtime = -2;
    st.ctime = 4102444800LL;   // beyond 32 bits
    uint8_t r[48];
    fillstatrecord(r, st);
    EXPECT_EQ(getle(r + 0, 4), 0x22334455u);
    EXPECT_EQ(getle(r + 4, 2), 0x2345u);
    EXPECT_EQ(getle(r + 6, 2), 0x81A4u);
    EXPECT_EQ(getle(r + 8, 2), 2u);
    EXPECT_EQ(getle(r + 10, 2), uint64_t(70000 & 0xFFFF));
    EXPECT_EQ(getle(r + 12, 2), 0xFFFFu);
    EXPECT_EQ(getle(r + 16, 4), 0x02030405u);
    EXPECT_EQ(getle(r + 20, 4), 0x23456789u);
    // The times keep eight bytes and their sign, so -2 comes back as it went in, and so does
    // 4102444800, which is above the signed 32-bit limit of 2147483647.
    EXPECT_EQ(recordtime(r, 24), 1111111111);
    EXPECT_EQ(recordtime(r, 32), -2);
    EXPECT_EQ(recordtime(r, 40), 4102444800LL);
}

TEST(frame, identity_of_the_worked_example) {
    // The running value is multiplied by 15 before each byte is added. For the two bytes D6 D0,
    // taken as -42 and -48, that gives -42 * 15 - 48 = -678. This line and the next compare the
    // same 64 bits, once signed and once unsigned.
    EXPECT_EQ(transferidentity(5, "a.txt", "2024-01-31 08:05:09"), -9023897883390872047LL);
    EXPECT_EQ(uint64_t(transferidentity(5, "a.txt", "2024-01-31 08:05:09")), 0x82C4ACAF8B167611ULL);
    // Bytes from 0x80 count as negative: "中" in GBK is D6 D0.
    EXPECT_EQ(transferidentity(0, "\xD6\xD0", ""), (0 * 15 - 42) * 15 - 48);
    // Both kinds of slash separate, even mixed in one path, and a path that ends in one has an
    // empty last component.
    EXPECT_STREQ(lastcomponent("C:\\dir/sub\\name.bin"), "name.bin");
    EXPECT_STREQ(lastcomponent("/home/u/"), "");
}

TEST_F(transfertest, sender_identity_from_a_real_file_in_local_time) {
    // 08:05:09 in a zone eight hours east of UTC is 00:05:09 UTC.
    const char* oldtz = std::getenv("TZ");
    // Copied, because the setenv below may make the pointer from getenv invalid.
    std::string keep = oldtz ? oldtz : "";
    // In this notation the sign is reversed: -8 means eight hours ahead of UTC.
    setenv("TZ", "CST-8", 1);
    tzset();
    writefile("a.txt", "hello");
    struct timespec t[2] = {};
    t[0].tv_sec = t[1].tv_sec = 1706659509;   // 2024-01-31 00:05:09 UTC
    ASSERT_EQ(utimensat(AT_FDCWD, "a.txt", t, 0), 0);
    sendfile(record, (dir + "/a.txt").c_str(), 0);
    // The zone goes back before the frames are checked, since a failing ASSERT there returns at
    // once and would leave it changed for later tests.
    if (oldtz) setenv("TZ", keep.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    // The header is write number 16, after 16 opening lines, so 17 writes must exist before it is
    // read.
    ASSERT_GE(c.writes.size(), 17u);
    const uint8_t* h = reinterpret_cast<const uint8_t*>(c.writes[16].data());
    // The same value as in the worked example: the sender took the size 5, the last component of
    // the full path, and the file time written out in local time.
    EXPECT_EQ(frameid(h), -9023897883390872047LL);
    EXPECT_EQ(get64(h + 18), 5);
    EXPECT_STREQ(reinterpret_cast<const char*>(h + 26), "a.txt");
    EXPECT_EQ(recordtime(h + 200, stat_mtime_at), 1706659509);
}

// Sizes around the packet boundary: packets expected, saved bytes, answers.
TEST_F(transfertest, sizes_and_the_answer) {
    struct c { size_t size; size_t packets; };
    // The packet count is the size divided by 280, rounded up: 281 needs 2, and 1000 needs 4, the
    // last of them holding 160 bytes.
    for (const c& t : {c{0, 0}, c{1, 1}, c{280, 1}, c{281, 2}, c{1000, 4}}) {
        SCOPED_TRACE(t.size);
        cap->replies.clear();
        cap->localtext.clear();
        std::string data = pattern(t.size);
        std::string name = "f" + std::to_string(t.size) + ".bin";
        transfer x(1000 + int64_t(t.size), name, data, 1700000123, 1600000456);
        ASSERT_EQ(x.count(), t.packets);
        // The header goes in by itself so that count can be read while the transfer is still open;
        // feed would finish the file after the last packet.
        EXPECT_TRUE(receivepacket(record, x.header()));
        EXPECT_EQ(record.count, int32_t(t.packets));
        std::vector<const uint8_t*> rest;
        for (size_t k = 0; k < x.count(); k++) rest.push_back(x.data(k));
        for (bool r : feed(rest)) EXPECT_TRUE(r);
        if (t.size == 0) {
            // No packet can complete it: nothing saved, nothing answered, and
            // the transfer stays current.
            EXPECT_EQ(bytesof(name), "<missing>");
            EXPECT_TRUE(cap->replies.empty());
            EXPECT_EQ(record.id, 1000);
            // Back to idle by hand, or the next row would begin with this transfer still current.
            record.id = 0;
            continue;
        }
        // Times before reading: a read may move the access time.
        struct stat st {};
        ASSERT_EQ(stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, 1700000123);
        EXPECT_EQ(st.st_atime, 1600000456);   // the creation time field
        EXPECT_EQ(bytesof(name), data);
        ASSERT_EQ(cap->replies.size(), 2u);
        // The order matters here: the line for the other side's screen goes out first, then the
        // 12-byte acknowledgement.
        EXPECT_EQ(cap->replies[0], "对方收到文件" + name + "\n");
        EXPECT_EQ(cap->replies[1], ack);
        EXPECT_EQ(cap->localtext, "本地收到文件" + name + "\n");
        EXPECT_EQ(laststatus(1), "文件" + name + "接收成功");
        EXPECT_EQ(record.id, 0);
        EXPECT_EQ(record.complete, 0);
    }
}

TEST_F(transfertest, out_of_order_duplicate_foreign_and_repeated_header) {
    std::string data = pattern(1000);
    transfer x(77, "o.bin", data);
    // 600 bytes give three packets. Its packet 2 is offered while packet 2 of x is still missing,
    // so the refusal can only come from the foreign identity and not from the duplicate check.
    transfer other(78, "other.bin", pattern(600));
    // Each step: the frame and receivepacket's answer.
    struct step { const uint8_t* f; bool accepted; int received; };
    std::vector<step> steps = {
        {x.data(0), false, 0},          // data before any header: foreign
        {x.header(), true, 0},
        {x.data(3), true, 1},
        {x.data(1), true, 2},
        {x.data(3), false, 2},          // duplicate
        {other.data(2), false, 2},      // another transfer's data
        {x.header(), false, 2},         // repeated header keeps the partial file
        {x.data(0), true, 3},
    };
    for (size_t i = 0; i < steps.size(); i++) {
        SCOPED_TRACE(i);
        // Called directly instead of through feed, because none of these steps completes the file.
        EXPECT_EQ(receivepacket(record, steps[i].f), steps[i].accepted);
        EXPECT_EQ(record.received, steps[i].received);
    }
    // Three of the four packets are in.
    EXPECT_EQ(laststatus(0), "已接收75%");
    EXPECT_EQ(laststatus(1), "接收文件o.bin...");
    EXPECT_EQ(bytesof("o.bin"), "<missing>");
    // The fourth packet completes the file, so this time feed also runs finishreceive, which saves
    // it and returns the record to idle.
    EXPECT_EQ(feed({x.data(2)}), std::vector<bool>{true});
    EXPECT_EQ(bytesof("o.bin"), data);
    // Back to idle: late duplicates are ignored, the header starts over.
    EXPECT_FALSE(receivepacket(record, x.data(1)));
    // The same header was refused as a repeat while its transfer was current; after the save the
    // identity is 0 again, so it opens a new transfer.
    EXPECT_TRUE(receivepacket(record, x.header()));
    EXPECT_EQ(record.received, 0);
    // A new identity drops the partial file.
    EXPECT_TRUE(receivepacket(record, x.data(0)));
    // Unlike a repeated header, one with another identity is taken in the middle of a transfer,
    // and the packets received so far are lost.
    EXPECT_TRUE(receivepacket(record, other.header()));
    EXPECT_EQ(record.id, 78);
    EXPECT_EQ(record.received, 0);
    EXPECT_FALSE(receivepacket(record, x.data(1)));
}

TEST_F(transfertest, header_with_identity_zero_while_idle_is_ignored) {
    // 0 is what record.id holds when idle, so no transfer can run under it, and its data frame is
    // refused as well.
    transfer x(0, "z.bin", "abc");
    EXPECT_FALSE(receivepacket(record, x.header()));
    EXPECT_FALSE(receivepacket(record, x.data(0)));
    EXPECT_EQ(bytesof("z.bin"), "<missing>");
}

TEST_F(transfertest, refused_sizes) {
    transfer cur(5, "cur.bin", pattern(600));
    ASSERT_TRUE(receivepacket(record, cur.header()));
    ASSERT_TRUE(receivepacket(record, cur.data(0)));
    // One below the smallest size, one above the largest, and the extreme negative value, which
    // must not slip through the packet arithmetic.
    for (int64_t size : {int64_t(-1), maxtransfersize + 1, INT64_MIN}) {
        SCOPED_TRACE(size);
        transfer big(6, "big.bin", "", 0, 0, size);
        EXPECT_FALSE(receivepacket(record, big.header()));
        EXPECT_EQ(record.id, 5);   // unchanged, but the state is cleared
        // With a count of 0 even a frame of the current identity is refused, as the line below
        // shows for a packet that had not arrived yet.
        EXPECT_EQ(record.count, 0);
        EXPECT_FALSE(receivepacket(record, cur.data(1)));
    }
    transfer edge(7, "edge.bin", "", 0, 0, maxtransfersize);
    EXPECT_TRUE(receivepacket(record, edge.header()));
    // The limit itself is accepted. 3571429 packets of 280 bytes have room for 1,000,000,120
    // bytes.
    EXPECT_EQ(record.count, 3571429);
}

TEST(save, names_and_fallbacks) {
    // The fallback keeps what follows the last dot, so archive.tar.gz becomes temp.gz, but drops
    // an extension that holds a control character. A name is unusable when it is empty, one or two
    // dots, or contains a control character; GBK bytes from 0x80 are allowed.
    struct c { std::string name; bool usable; std::string fallback; };
    for (const c& t : {c{"a.txt", true, "temp.txt"}, c{"noext", true, "temp"},
                       c{"archive.tar.gz", true, "temp.gz"}, c{"", false, "temp"},
                       c{".", false, "temp"}, c{"..", false, "temp"}, c{"a\nb.txt", false, "temp.txt"},
                       c{"a.t\x01x", false, "temp"}, c{"del\x7f", false, "temp"},
                       c{"\xD6\xD0\xCE\xC4.txt", true, "temp.txt"}, c{".hidden", true, "temp.hidden"}}) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(usablename(t.name), t.usable);
        EXPECT_EQ(fallbackname(t.name), t.fallback);
    }
}

// A taken name gets the first free number; a name that cannot be used at
// all ends under the fallback name, numbered in the same way.
TEST_F(transfertest, taken_and_unusable_names_on_disk) {
    ASSERT_EQ(mkdir("dir.txt", 0755), 0);
    ASSERT_EQ(mkdir("plain", 0755), 0);
    // Occupies the fallback name as well, so the unusable name ending in .dat has to become
    // temp(1).dat.
    writefile("temp.dat", "mine");
    writefile("two.txt", "mine");
    writefile("two(1).txt", "mine");
    struct c { std::string name; std::string saved; };
    int64_t id = 100;
    for (const c& t : {c{"dir.txt", "dir(1).txt"}, c{"plain", "plain(1)"}, c{"bad\x01.dat", "temp(1).dat"},
                       c{"..", "temp"}, c{"two.txt", "two(2).txt"}, c{".hidden", ".hidden"}, c{".hidden", ".hidden(1)"},
                       c{"\xD6\xD0.txt", "\xD6\xD0.txt"}, c{"\xD6\xD0.txt", "\xD6\xD0(1).txt"}}) {
        SCOPED_TRACE(t.saved);
        // Sizes run from 400 to 408 bytes, always two packets. Each row has its own identity and
        // length, so a file left by an earlier row cannot pass for this one.
        std::string data = pattern(300 + size_t(id));
        transfer x(id++, t.name, data);
        feed({x.header(), x.data(0), x.data(1)});
        // On disk the name is UTF-8, while the messages and replies checked below carry it in GBK.
        EXPECT_EQ(bytesof(gbktoutf8(t.saved)), data);
        EXPECT_EQ(laststatus(1), "文件" + t.saved + "接收成功");
        EXPECT_EQ(cap->replies.back(), ack);
        EXPECT_EQ(cap->replies[cap->replies.size() - 2], "对方收到文件" + t.saved + "\n");
    }
    struct stat st {};
    ASSERT_EQ(stat("dir.txt", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    for (const char* mine : {"temp.dat", "two.txt", "two(1).txt"}) EXPECT_EQ(bytesof(mine), "mine") << mine;
    EXPECT_TRUE(leftovers().empty());
}

// A peer cannot replace lumi's own configuration: the file lands beside it.
TEST_F(transfertest, received_config_is_kept) {
    writefile("lumi.txt", "/dev/ttyS0 9600");
    transfer x(120, "lumi.txt", "/dev/null 9600");
    feed({x.header(), x.data(0)});
    EXPECT_EQ(bytesof("lumi.txt"), "/dev/ttyS0 9600");
    EXPECT_EQ(bytesof("lumi(1).txt"), "/dev/null 9600");
    EXPECT_EQ(laststatus(1), "文件lumi(1).txt接收成功");
    EXPECT_EQ(cap->replies[cap->replies.size() - 2], "对方收到文件lumi(1).txt\n");
}

TEST(save, numbered_names) {
    struct c { std::string name; int n; std::string numbered; };
    // The number goes before the last dot, and 0 leaves the name alone. A leading dot does not
    // start an extension here, so .hidden becomes .hidden(1), although fallbackname treats the
    // same name as all extension.
    for (const c& t : {c{"a.txt", 0, "a.txt"}, c{"a.txt", 1, "a(1).txt"}, c{"a.tar.gz", 12, "a.tar(12).gz"},
                       c{"noext", 2, "noext(2)"}, c{".hidden", 1, ".hidden(1)"}, c{"temp", 3, "temp(3)"}}) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(numberedname(t.name, t.n), t.numbered);
    }
}

TEST_F(transfertest, no_name_can_be_created) {
    transfer x(9, "x.txt", "data");
    // A working directory that has been removed takes no new file, whoever
    // asks (a permission would not stop a test running as root).
    ASSERT_EQ(mkdir("gone", 0755), 0);
    ASSERT_EQ(chdir("gone"), 0);
    ASSERT_EQ(rmdir((dir + "/gone").c_str()), 0);
    std::vector<bool> got = feed({x.header(), x.data(0)});
    // Needed before any check: the relative names and the second attempt below depend on a
    // directory that exists.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // The answers speak of the frames only; that the save failed is seen in the status message and
    // in the missing replies.
    EXPECT_EQ(got, (std::vector<bool>{true, true}));
    EXPECT_EQ(laststatus(1), "open file fialed");
    EXPECT_TRUE(cap->replies.empty());
    EXPECT_TRUE(cap->localtext.empty());
    EXPECT_EQ(record.complete, 0);
    EXPECT_TRUE(leftovers().empty());
    // Sending the same file again tries again.
    feed({x.header(), x.data(0)});
    EXPECT_EQ(laststatus(1), "文件x.txt接收成功");
    EXPECT_EQ(bytesof("x.txt"), "data");
}

TEST(save, a_name_that_does_not_fit_is_never_used) {
    char dir[] = "/tmp/lumi-fits-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    std::string name = std::string(dir) + "/never";
    uint8_t data[1] = {'x'};
    // The callback is asked about a name and turns down each one, which ends in the same result as
    // a file that cannot be opened.
    EXPECT_EQ(savereceived(name, data, 1, 0, 0, [](const std::string&) { return false; }), saveresult::openfailed);
    // rmdir removes only an empty directory, so its success proves that no temporary file stayed
    // behind.
    EXPECT_EQ(rmdir(dir), 0);   // nothing left in it
}

TEST_F(transfertest, failed_write_leaves_the_old_file_whole) {
    writefile("w.bin", "old content");
    std::string data = pattern(5000);
    transfer x(12, "w.bin", data);
    // A file size limit makes the write come up short, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit lim = old;
    // Only the soft limit is lowered. The hard one stays, so the old value can be set again
    // without special rights. 1000 bytes is well short of the 5000 to be written.
    lim.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    std::vector<const uint8_t*> frames = {x.header()};
    for (size_t k = 0; k < x.count(); k++) frames.push_back(x.data(k));
    feed(frames);
    // Restored before the checks, because the limit holds for every file this process writes,
    // including any report of the tests.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(laststatus(1), "error to write file");
    EXPECT_EQ(bytesof("w.bin"), "old content");
    EXPECT_TRUE(cap->replies.empty());
    EXPECT_TRUE(leftovers().empty());
}

// The sender into a capture, its frames fed back to the receiver.
TEST_F(transfertest, sender_frames_progress_and_loopback) {
    // The expected shares fit a divisor of size / 280 + 1. For 280 bytes that is 2, so the single
    // frame shows 50%; 300 also gives 2, and its two frames show 50% and 100%; 841 gives 4.
    struct c { size_t size; std::vector<std::string> progress; };
    for (const c& t : {c{0, {}}, c{280, {"已发送50%"}}, c{300, {"已发送50%", "已发送100%"}},
                       c{841, {"已发送25%", "已发送50%", "已发送75%", "已发送100%"}}}) {
        SCOPED_TRACE(t.size);
        cap->writes.clear();
        cap->messages.clear();
        ASSERT_EQ(mkdir("out", 0755), 0);
        std::string data = pattern(t.size);
        // The file system names the file in UTF-8 (中 E4 B8 AD); the line and
        // the status bar carry the GBK name (D6 D0).
        std::string name = std::to_string(t.size) + ".dat";
        std::string path = dir + "/out/\xE4\xB8\xAD" + name;
        std::string shown = dir + "/out/\xD6\xD0" + name;
        writefile(path, data);
        sendfile(record, path.c_str(), 0);
        size_t frames = t.size == 0 ? 0 : (t.size + 279) / 280;
        ASSERT_EQ(cap->writes.size(), 16 + 1 + frames + 16);
        for (size_t i : {size_t(0), size_t(15), 17 + frames, 32 + frames})
            EXPECT_EQ(cap->writes[i], "???????????????????\n");
        std::vector<std::string> progress;
        for (auto& s : cap->messages)
            if (s.first == 0) progress.push_back(s.second);
        EXPECT_EQ(progress, t.progress);
        EXPECT_EQ(laststatus(1), "文件" + shown + "发送完毕");
        EXPECT_EQ(std::string(cap->writes[16].data() + 26), "\xD6\xD0" + name);
        for (size_t i = 0; i < frames; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(cap->writes[17 + i].size(), 300u);
            const uint8_t* f = reinterpret_cast<const uint8_t*>(cap->writes[17 + i].data());
            EXPECT_TRUE(isframe(f));
            EXPECT_EQ(frameindex(f), int64_t(i));
            EXPECT_EQ(frameid(f), frameid(reinterpret_cast<const uint8_t*>(cap->writes[16].data())));
        }
        std::vector<const uint8_t*> back;
        // These pointers lead into the strings kept in writes, so the list must not change until
        // feed is done.
        for (size_t i = 16; i < 17 + frames; i++) back.push_back(reinterpret_cast<const uint8_t*>(cap->writes[i].data()));
        ASSERT_EQ(chdir("out"), 0);
        // With the source gone its name is free, so the copy is saved without a number, and the
        // bytes compared below can only be the received ones.
        ASSERT_EQ(unlink(path.c_str()), 0);
        feed(back);
        if (t.size) {
            EXPECT_EQ(bytesof(path), data);
        }
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ASSERT_EQ(system("rm -rf out"), 0);
        // The empty file leaves its transfer current, since no packet completes it.
        record.id = 0;
    }
}

TEST_F(transfertest, sender_stop_and_failures) {
    writefile("s.bin", pattern(600));
    std::string path = dir + "/s.bin";
    // Stop pressed while frames go out: every frame still goes, then no
    // closing lines.
    record.stoprequest = 1;   // an earlier press is forgotten at the start
    c.onstatus = [&](const char* t) {
        // Six bytes are three GBK characters, so the progress message matches whatever its
        // percentage.
        if (std::strncmp(t, "已发送", 6) == 0) record.stoprequest = 1;
    };
    sendfile(record, path.c_str(), 0);
    // 600 bytes make three data frames; all 20 writes up to the last frame went out and none of
    // the 16 closing lines.
    EXPECT_EQ(cap->writes.size(), 16u + 1 + 3);
    EXPECT_EQ(laststatus(1), "停止发送文件" + path);
    c.onstatus = nullptr;

    struct c { bool line; int failat; std::string file; std::string message; size_t writes; };
    // The write numbers pick the stage that fails: 0 and 7 are opening lines, 16 is the header, 18
    // the second data frame and 20 the first closing line. A directory is refused before anything
    // is sent, but a missing file only after the 16 opening lines.
    for (const c& t : {c{false, -1, path, "", 0}, c{true, 0, path, "error to send wenhao", 0},
                       c{true, 7, path, "error to send wenhao", 7},
                       c{true, -1, dir + "/missing", "get stat error!：文件不存在", 16},
                       c{true, -1, dir, dir + "不是普通文件", 0},
                       c{true, 16, path, "error to send rs232", 16},
                       c{true, 18, path, "error to send rs232", 18},
                       c{true, 20, path, "error to send wenhao", 20}}) {
        SCOPED_TRACE(t.message + " " + std::to_string(t.failat));
        cap->writes.clear();
        cap->messages.clear();
        cap->line = t.line;
        cap->failat = t.failat;
        sendfile(record, t.file.c_str(), 0);
        EXPECT_EQ(laststatus(1), t.message);
        EXPECT_EQ(cap->writes.size(), t.writes);
    }
}

TEST_F(transfertest, sender_refuses_a_file_too_big) {
    int fd = open("huge.bin", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, maxtransfersize + 1), 0);   // sparse: costs no disk
    close(fd);
    std::string path = dir + "/huge.bin";
    sendfile(record, path.c_str(), 0);
    EXPECT_EQ(laststatus(1), "文件" + path + "太大，无法发送");
    // The size is refused after the opening lines have gone out and before a header does.
    EXPECT_EQ(cap->writes.size(), 16u);
}

// The worked example in docs/protocol.md is what this code puts on the wire.
TEST(frame, protocol_document_example) {
    std::string doc;
    {
        FILE* f = std::fopen(LUMI_SOURCE_DIR "/docs/protocol.md", "rb");
        ASSERT_TRUE(f);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) doc.append(buf, n);
        std::fclose(f);
    }
    // Every fenced block of "ooo: xx xx ..." lines, '*' standing for zeros.
    std::vector<std::vector<uint8_t>> dumps;
    size_t at = 0;
    // Only a fence directly followed by offset 000 starts a dump, so other code blocks in the
    // document are passed over.
    while ((at = doc.find("```\n000:", at)) != std::string::npos) {
        size_t end = doc.find("```", at + 3);
        std::vector<uint8_t> bytes;
        size_t line = at + 4;
        while (line < end) {
            size_t eol = doc.find('\n', line);
            std::string l = doc.substr(line, eol - line);
            line = eol + 1;
            if (l == "*" || l.empty()) continue;
            size_t offset = std::stoul(l.substr(0, 3), nullptr, 16);
            // Fills the gap left by a '*' line with zeros up to the offset of this line; after a
            // full line the length already fits and nothing changes.
            bytes.resize(offset, 0);
            // The bytes start at column 5, after the offset, colon and space, and each takes three
            // columns.
            for (size_t i = 5; i + 1 < l.size(); i += 3) bytes.push_back(uint8_t(std::stoul(l.substr(i, 2), nullptr, 16)));
        }
        dumps.push_back(bytes);
        // Past the closing fence, so that it is not taken for the start of another block.
        at = end + 3;
    }
    ASSERT_EQ(dumps.size(), 2u);

    const int64_t t = 1706659509;   // 2024-01-31 08:05:09 at UTC+8
    uint8_t rec[48] = {};
    putle(rec + 0, 2049, 4);
    putle(rec + 4, 0x1234, 2);
    putle(rec + 6, 0100644, 2);
    putle(rec + 8, 1, 2);
    putle(rec + 10, 1000, 2);
    putle(rec + 12, 1000, 2);
    putle(rec + 20, 5, 4);
    // The access, modification and change times are all the same here.
    for (int o : {24, 32, 40}) putle(rec + o, uint64_t(t), 8);
    uint8_t f[300];
    makeheader(f, transferidentity(5, "a.txt", "2024-01-31 08:05:09"), 5, "a.txt", rec);
    // The whole 300 bytes are compared, so a dump that stops early fails on its length.
    EXPECT_EQ(dumps[0], std::vector<uint8_t>(f, f + 300));
    // The data frame reuses the header's buffer, as the sender does.
    std::memcpy(f + 18, "hello", 5);
    // Only bytes 18 to 22 and the index have changed. The name at byte 26 and the record at 200
    // are still in the payload of the data frame, and the dump in the document must show them.
    setindex(f, 0);
    EXPECT_EQ(dumps[1], std::vector<uint8_t>(f, f + 300));
}
