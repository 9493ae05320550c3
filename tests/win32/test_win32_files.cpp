// Files and text on Windows, through the same interface the core uses: a
// Chinese file name (UTF-8 in the core, UTF-16 at the system), saved, read
// back and renamed; a received file with the sender's times; GBK through
// code page 936.
#include "base/plainfile.h"
#include "base/textconv.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// UTF-8 literals as the char text the interface takes (the file's other
// literals are GBK).
const char* u(const char8_t* s) { return reinterpret_cast<const char*>(s); }

std::string readall(const char* path) {
    plainopen why;
    int fd = openplainread(path, &why);
    if (fd < 0) return "<unreadable>";
    std::string s;
    char buf[4096];
    long n;
    while ((n = readplain(fd, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
    closeplain(fd);
    return s;
}

TEST(winfiles, chinesenamesaveloadrename) {
    const char* name = u(u8"测试文件.txt");
    const char* moved = u(u8"改名后.txt");
    removefile(name);
    removefile(moved);
    std::string text = "第一行\r\nline 2\r\n";   // GBK bytes
    ASSERT_TRUE(replacefile(name, text.data(), text.size()));
    EXPECT_EQ(plainkind(name), plainopen::ok);
    EXPECT_EQ(readall(name), text);
    // Replaced whole, never appended to.
    ASSERT_TRUE(replacefile(name, "x", 1));
    EXPECT_EQ(readall(name), "x");
    fileinfo info;
    ASSERT_TRUE(fileinfoof(name, &info));
    EXPECT_TRUE(info.regular);
    EXPECT_EQ(info.size, 1);
    EXPECT_EQ(renamenoreplace(name, moved), norename::ok);
    ASSERT_TRUE(replacefile(name, "y", 1));
    EXPECT_EQ(renamenoreplace(name, moved), norename::exists);
    EXPECT_EQ(readall(moved), "x");
    EXPECT_TRUE(removefile(name));
    EXPECT_TRUE(removefile(moved));
    EXPECT_EQ(plainkind(name), plainopen::failed);
}

TEST(winfiles, notregularrefused) {
    EXPECT_EQ(plainkind("."), plainopen::notregular);
    plainopen why;
    EXPECT_LT(openplainread(".", &why), 0);
    EXPECT_EQ(why, plainopen::notregular);
    EXPECT_FALSE(replacefile(".", "x", 1));
    EXPECT_LT(openplainread(u(u8"没有这个文件.txt"), &why), 0);
    EXPECT_EQ(why, plainopen::failed);
}

TEST(winfiles, receivedfilekeepstimes) {
    std::string temp;
    const int64_t atime = 1500000000, mtime = 1400000000;   // 2017 and 2014
    ASSERT_EQ(writetempfile("abc", 3, atime, mtime, &temp), tempresult::ok);
    EXPECT_EQ(temp.rfind(".lumi-receive-", 0), 0u) << temp;
    fileinfo info;
    ASSERT_TRUE(fileinfoof(temp.c_str(), &info));
    EXPECT_EQ(info.mtime, mtime);
    EXPECT_EQ(info.atime, atime);
    EXPECT_EQ(info.size, 3);
    EXPECT_EQ(readall(temp.c_str()), "abc");
    EXPECT_TRUE(removefile(temp.c_str()));
}

// Code page 936 as the conversions' GBK: both ways, and what it lacks.
TEST(wintext, gbkthroughcodepage) {
    struct row {
        const char* utf8;
        std::string gbk;
    } rows[] = {
        {u(u8"串口"), "\xB4\xAE\xBF\xDA"},
        {u(u8"abc"), "abc"},
        {u(u8"€"), "\x80"},          // the one single byte above ASCII
        {u(u8"😀"), "?"},            // outside the Basic Multilingual Plane
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.utf8);
        EXPECT_EQ(utf8togbk(r.utf8), r.gbk);
        if (r.gbk != "?") {
            EXPECT_EQ(gbktoutf8(r.gbk), r.utf8);
        }
    }
    EXPECT_EQ(gbktoutf8("\xB4"), "?");          // a lone lead byte
    EXPECT_EQ(chartogbk(0x4E32), "\xB4\xAE");   // 串
}

} // namespace
