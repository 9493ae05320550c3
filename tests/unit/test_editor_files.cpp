// Editor files and clipboard: tidytext, load, save, save as, clear, copy,
// cut, paste, with their messages and questions, on real files.
#include "test_editor_fixture.h"
#include "base/oserror.h"
#include "base/plainfile.h"
#include "transfer/sender.h"
#include "views/events.h"
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct tempdir {
    std::string path;
    tempdir() {
        char t[] = "/tmp/lumi-editor-XXXXXX";
        path = ::mkdtemp(t);
    }
    ~tempdir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

void writefile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

std::string readfile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string tidy(const std::string& s) {
    std::vector<char> out(2 * s.size() + 1);
    int32_t n = tidytext(s.data(), int32_t(s.size()), out.data());
    EXPECT_EQ(out[size_t(n)], 0);
    return std::string(out.data(), size_t(n));
}
} // namespace

TEST(tidytext, Table) {
    struct {
        std::string in, out;
    } cases[] = {
        {"a\rb\n\r\n", "ab\r\n\r\n"},
        {"\xE9" "a", "\xE9\xE9" "a"},
        {"\xB0", "\xB0\xB0"},
        {"\n", "\r\n"},
        {"", ""},
        {"\r", ""},
        {"\xD6\xD0\r\n", "\xD6\xD0\r\n"},
        {"\xB0\r\n", "\xB0\xB0\r\n"},
        {std::string("ab\0cd", 5), "ab"},
        {std::string("\xB0\0", 2), "\xB0\xB0"},
        {"\r\r\n", "\r\n"},
    };
    for (auto& c : cases) EXPECT_EQ(tidy(c.in), c.out) << "input of " << c.in.size() << " bytes";
}

struct editorfiles : editortest {
    tempdir dir;
};

TEST_F(editorfiles, LoadTidiesAndShowsThePath) {
    std::string file;
    for (int i = 0; i < 100; i++) file += "line " + std::to_string(i) + "\n";
    std::string path = dir / "bare.txt";
    writefile(path, file);
    put(std::string(3000, 'q'));   // scrolled far down before
    e->cursortopos(e->length);
    hp->openanswers = {path};
    hp->yesnoanswers = {false};
    button(buttonload);
    EXPECT_EQ(e->length, int32_t(file.size()) + 100);
    EXPECT_EQ(buffer().substr(0, 8), "line 0\r\n");
    EXPECT_EQ(e->cursor, 0);
    EXPECT_EQ(e->firstline, 0);
    EXPECT_EQ(e->sendfrom, e->length);
    EXPECT_FALSE(e->modified());
    EXPECT_STREQ(e->filename, path.c_str());
    EXPECT_EQ(e->ignoremoves, 100);
    EXPECT_EQ(e->message(0), path);
    EXPECT_EQ(std::string(e->message(1)).rfind("当前1行,1列,", 0), 0u);
    EXPECT_EQ(e->message(2), "读入文件" + path);

    // Typing after a load goes to the end and counts as unsent.
    type("z");
    EXPECT_EQ(buffer().back(), 'z');
    EXPECT_TRUE(e->modified());
}

TEST_F(editorfiles, LoadRefusals) {
    put("keep");
    std::string nul = dir / "nul.txt";
    writefile(nul, std::string("before\0after", 12));
    EXPECT_EQ(e->loadtext(nul.c_str()), loadresult::loaded);
    EXPECT_EQ(buffer(), "before");

    // Too large once tidied: 600,000 bare LFs become 1,200,000 bytes.
    put("keep");
    std::string big = dir / "big.txt";
    writefile(big, std::string(600000, '\n'));
    hp->openanswers = {big};
    button(buttonload);
    EXPECT_EQ(buffer(), "keep");
    EXPECT_EQ(e->message(0), "文件" + big + "太大，最多读入999999字节");

    // Exactly the capacity fits.
    std::string fits = dir / "fits.txt";
    writefile(fits, std::string(maxtextlength, 'x'));
    EXPECT_EQ(e->loadtext(fits.c_str()), loadresult::loaded);
    EXPECT_EQ(e->length, maxtextlength);

    // A file that is not there changes nothing and shows nothing.
    put("keep");
    const char* before = e->message(0);
    std::string shownbefore = before;
    EXPECT_EQ(e->loadtext((dir / "missing.txt").c_str()), loadresult::failed);
    EXPECT_EQ(buffer(), "keep");
    EXPECT_EQ(e->message(0), shownbefore);

    // Anything but a regular file is refused at once, a pipe without a
    // writer included, and so is a path longer than the system takes.
    std::string fifo = dir / "pipe.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::string toolong = dir.path + "/" + std::string(pathcapacity, 'x');
    struct refusal { std::string path, message; } refusals[] = {
        {dir.path, dir.path + "不是普通文件"},
        {fifo, fifo + "不是普通文件"},
        {toolong, "路径太长，最多4095字节"},
    };
    for (const refusal& r : refusals) {
        SCOPED_TRACE(r.message);
        hp->openanswers = {r.path};
        button(buttonload);
        EXPECT_EQ(buffer(), "keep");
        EXPECT_EQ(e->message(0), r.message);
    }
}

TEST_F(editorfiles, LongPathsAreUsedWhole) {
    // A path of the system's full length, 4095 bytes: directories of 200
    // bytes, then a file name that brings it to the limit.
    std::string path = dir.path;
    while (pathcapacity - 1 - path.size() - 1 > 250) {
        path += "/" + std::string(200, 'd');
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    }
    path += "/" + std::string(pathcapacity - 1 - path.size() - 1 - 4, 'f') + ".txt";
    ASSERT_EQ(path.size(), pathcapacity - 1);
    writefile(path, "old");
    hp->openanswers = {path};
    button(buttonload);
    ASSERT_EQ(buffer(), "old");
    EXPECT_STREQ(e->filename, path.c_str());
    type("+");
    button(buttonsave);
    EXPECT_EQ(readfile(path), "old+");
    EXPECT_EQ(e->message(0), "文件" + path + "已保存，共4字节");
    // Saved under another name that is just as long: that is the one kept.
    std::string other = path.substr(0, path.size() - 5) + "g.txt";
    hp->saveanswers = {other};
    button(buttonsaveas);
    EXPECT_EQ(readfile(other), "old+");
    EXPECT_STREQ(e->filename, other.c_str());
}

TEST_F(editorfiles, SaveCommandFlows) {
    // Never saved: asks for a name.
    type("hello");
    std::string path = dir / "out.txt";
    hp->saveanswers = {path};
    button(buttonsave);
    EXPECT_EQ(readfile(path), "hello");
    EXPECT_EQ(e->message(1), "文件存为" + path + ",共5字节");
    EXPECT_EQ(e->message(0), path);
    EXPECT_FALSE(e->modified());
    EXPECT_EQ(e->sendfrom, 5);

    // Unchanged since: nothing is written.
    button(buttonsave);
    EXPECT_STREQ(e->message(0), "文件未改，取消保存");

    // Changed: written to the same file.
    type("!");
    button(buttonsave);
    EXPECT_EQ(readfile(path), "hello!");
    EXPECT_EQ(e->message(0), "文件" + path + "已保存，共6字节");

    // Nothing to save.
    SetUp();
    button(buttonsave);
    EXPECT_STREQ(e->message(0), "内容为零不保存");
    hp->saveanswers = {path};
    button(buttonsaveas);
    EXPECT_STREQ(e->message(0), "内容为零不保存");
    EXPECT_EQ(hp->saveanswers.size(), 1u);   // no dialog was opened
}

TEST_F(editorfiles, SaveWritesReceivedBytesAsTheyCame) {
    const std::string raw("a\nb\r\xB0\x01", 6);
    e->addreceived(raw.data(), int32_t(raw.size()));
    std::string path = dir / "rx.txt";
    hp->saveanswers = {path};
    button(buttonsaveas);
    EXPECT_EQ(readfile(path), raw);
}

TEST_F(editorfiles, SaveKeepsTheOldFileAndItsModeAndLinks) {
    std::string path = dir / "kept.txt";
    writefile(path, "old");
    ::chmod(path.c_str(), 0640);
    std::string link = dir / "link.txt";
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    type("new text");
    ASSERT_TRUE(e->saveas(link.c_str()));
    EXPECT_EQ(readfile(path), "new text");
    struct stat st;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left behind.
    EXPECT_EQ(std::system(("test $(ls -A '" + dir.path + "' | wc -l) -eq 2").c_str()), 0);

    // The longest names a directory takes still save.
    std::string longname = dir / std::string(255, 'n');
    EXPECT_TRUE(e->saveas(longname.c_str()));
    EXPECT_EQ(readfile(longname), "new text");
    // A pipe nobody reads fails instead of hanging the window.
    std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_FALSE(e->saveas(fifo.c_str()));
}

TEST_F(editorfiles, FailedSaveIsReportedAndChangesNothing) {
    std::string good = dir / "good.txt";
    writefile(good, "loaded");
    ASSERT_EQ(e->loadtext(good.c_str()), loadresult::loaded);
    type("+");
    // A target that cannot be written: a directory, a missing directory.
    std::string bad = dir / "no/such/dir.txt";
    hp->saveanswers = {bad};
    button(buttonsaveas);
    EXPECT_EQ(e->message(0), "文件" + bad + "保存失败：文件不存在");
    EXPECT_STREQ(e->filename, good.c_str());
    EXPECT_TRUE(e->modified());
    EXPECT_EQ(e->savedlength, 6);
    EXPECT_EQ(e->sendfrom, 6);
    EXPECT_FALSE(e->saveas(dir.path.c_str()));

    // The file of the editor turns into a directory or a pipe: "保存" says
    // so, writes nothing into it and keeps the change.
    ::unlink(good.c_str());
    ::mkdir(good.c_str(), 0755);
    button(buttonsave);
    EXPECT_EQ(e->message(0), good + "不是普通文件");
    ::rmdir(good.c_str());
    ASSERT_EQ(::mkfifo(good.c_str(), 0644), 0);
    button(buttonsave);
    EXPECT_EQ(e->message(0), good + "不是普通文件");
    EXPECT_TRUE(e->modified());
    EXPECT_EQ(std::string(e->savedtext, 6), "loaded");
}

// The failures a user meets through the buttons name their cause after the
// message.
TEST_F(editorfiles, FailuresSayWhy) {
    struct failcase {
        const char* name;
        int button;
        std::string path;
        std::string message;
    };
    std::string missing = dir / "missing.txt";
    const failcase cases[] = {
        {"save into a missing folder", buttonsaveas, missing + "/x.txt", "文件" + missing + "/x.txt保存失败：文件不存在"},
        {"load of a missing file", buttonload, missing, "读入文件" + missing + "失败：文件不存在"},
        // Only regular files are read or written: a device or a folder is
        // refused before anything is opened.
        {"save to a device", buttonsaveas, "/dev/full", "/dev/full不是普通文件"},
        {"save over a folder", buttonsaveas, dir.path, dir.path + "不是普通文件"},
        {"load of a folder", buttonload, dir.path, dir.path + "不是普通文件"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put("keep");
        hp->saveanswers = {c.path};
        hp->openanswers = {c.path};
        button(c.button);
        EXPECT_EQ(e->message(0), c.message);
        EXPECT_EQ(buffer(), "keep");
    }
}

// The causes the user reads, for the failures a file or a port meets most.
TEST(oserror, CausesInChinese) {
    const std::pair<int, std::string> cases[] = {
        {ENOSPC, "磁盘已满"}, {EACCES, "没有权限"}, {ENOENT, "文件不存在"}, {EISDIR, "这是一个文件夹"},
        {ENOTCONN, "串口未连接"},
    };
    for (const auto& [err, text] : cases) EXPECT_EQ(oserrortext(err), text) << err;
    // Anything else still says in Chinese what it is, the system's own text
    // after it.
    EXPECT_EQ(std::string(oserrortext(EPROTO)).rfind("系统错误" + std::to_string(EPROTO) + "（", 0), 0u);
    EXPECT_STRNE(oserrortext(EXDEV), "");
}

TEST_F(editorfiles, LoadOverModifiedTextAsksToSaveFirst) {
    type("draft");
    std::string saved = dir / "draft.txt", other = dir / "other.txt";
    writefile(other, "other");
    hp->yesnoanswers = {true};
    hp->saveanswers = {saved};
    hp->openanswers = {other};
    button(buttonload);
    ASSERT_EQ(hp->questions.size(), 1u);
    EXPECT_EQ(hp->questions[0], "保存当前的内容吗？");
    EXPECT_EQ(readfile(saved), "draft");
    EXPECT_EQ(buffer(), "other");

    // Answered no, and the open dialog cancelled: the old text stays.
    type("x");
    hp->yesnoanswers = {false};
    hp->openanswers = {""};
    button(buttonload);
    EXPECT_EQ(buffer(), "otherx");
    EXPECT_EQ(hp->questions.size(), 2u);

    // Loaded and changed, then answered yes: saved to its own file.
    hp->yesnoanswers = {true};
    hp->openanswers = {saved};
    button(buttonload);
    EXPECT_EQ(readfile(other), "otherx");
    EXPECT_EQ(buffer(), "draft");
}

TEST_F(editorfiles, ClearAsksOnlyForModifiedText) {
    std::string path = dir / "c.txt";
    std::string lines;
    for (int i = 0; i < 200; i++) lines += "x\r\n";
    writefile(path, lines);
    e->loadtext(path.c_str());
    e->cursortopos(e->length);
    ASSERT_GT(e->firstline, 0);
    button(buttonclear);   // unchanged since loaded: no question
    EXPECT_TRUE(hp->questions.empty());
    EXPECT_EQ(e->length, 0);
    EXPECT_EQ(e->firstline, 0);
    EXPECT_STREQ(e->filename, "");
    EXPECT_EQ(e->linecount, 1);

    type("abc");
    hp->yesnoanswers = {false};
    button(buttonclear);
    EXPECT_EQ(hp->questions.back(), "放弃当前的内容吗？");
    EXPECT_EQ(buffer(), "abc");
    hp->yesnoanswers = {true};
    button(buttonclear);
    EXPECT_EQ(e->length, 0);
    EXPECT_EQ(e->sendfrom, 0);
    button(buttonclear);   // empty: nothing, no question
    EXPECT_EQ(hp->questions.size(), 2u);
}

TEST_F(editorfiles, CopyAndCut) {
    struct {
        const char* name;
        std::string text;
        int32_t cursor, anchor;
        std::string clip, after;
        int32_t at;
    } cases[] = {
        {"starts on an LF: the CR comes along", "ab\r\ncd", 3, 4, "\r\nc", "abd", 2},
        {"written backwards", "ab\xD6\xD0z", 4, 2, "\xD6\xD0z", "ab", 2},
        {"ends on a pair: the whole pair", "ab\xD6\xD0z", 1, 2, "b\xD6\xD0", "az", 1},
        {"bare LF tidied on the clipboard", "a\nb", 0, 2, "a\r\nb", "", 0},
        {"ends on a CR LF's CR", "ab\r\ncd", 0, 2, "ab\r\n", "cd", 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.text);
        e->cursor = c.cursor;
        e->anchor = c.anchor;
        hp->clipboard = "";
        e->copyselection();
        EXPECT_EQ(hp->clipboard, c.clip);
        EXPECT_EQ(buffer(), c.text);
        e->cutselection();
        EXPECT_EQ(buffer(), c.after);
        EXPECT_EQ(e->cursor, c.at);
    }
    // No selection: the clipboard is left alone.
    put("abc");
    e->cursortopos(1);
    hp->clipboard = "keep";
    button(buttoncopy);
    button(buttoncut);
    EXPECT_EQ(hp->clipboard, "keep");
    EXPECT_EQ(buffer(), "abc");
    // A clipboard that cannot be opened: cut still removes.
    hp->clipboardok = false;
    e->anchor = 2;
    e->cutselection();
    EXPECT_EQ(buffer(), "a");
    EXPECT_EQ(hp->clipboard, "keep");
}

TEST_F(editorfiles, Paste) {
    struct {
        const char* name;
        std::string text;
        int32_t cursor, anchor;
        std::string clip;
        std::string after;
        int32_t at;
    } cases[] = {
        {"bare LFs become CR LF", "xy", 1, 1, "a\nb", "xa\r\nby", 5},
        {"on an LF: before the line's CR, cursor stays on the LF", "ab\r\ncd", 3, 3, "Q", "abQ\r\ncd", 4},
        {"replaces a selection", "abcdef", 1, 3, "Z", "aZef", 2},
        {"selection from a bare LF", "ab\ncd", 2, 3, "Z", "abZd", 3},
        {"stray first byte doubled", "", 0, 0, "\xB0", "\xB0\xB0", 2},
        {"empty clipboard still removes the selection", "abc", 0, 1, "", "c", 0},
        {"NUL ends the pasted text", "", 0, 0, std::string("ok\0no", 5), "ok", 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.text);
        e->cursor = c.cursor;
        e->anchor = c.anchor;
        hp->clipboard = c.clip;
        chr(ctrlv);
        EXPECT_EQ(buffer(), c.after);
        EXPECT_EQ(e->cursor, c.at);
        EXPECT_EQ(e->anchor, c.at);
    }
    // A clipboard that cannot be opened pastes nothing, but a selection goes.
    put("abc");
    e->cursor = 0;
    e->anchor = 1;
    hp->clipboardok = false;
    button(buttonpaste);
    EXPECT_EQ(buffer(), "c");
    // Either way the user is told that there was no text.
    EXPECT_EQ(e->message(0), std::string("剪贴板里没有文本"));
    hp->clipboardok = true;
    for (const std::string& clip : {std::string(), std::string("\0later", 6)}) {
        put("x");
        e->showmessage("before");
        hp->clipboard = clip;
        chr(ctrlv);
        EXPECT_EQ(buffer(), "x");
        EXPECT_EQ(e->message(0), std::string("剪贴板里没有文本"));
    }
    // A paste of text does not say so.
    hp->clipboard = "y";
    e->showmessage("before");
    chr(ctrlv);
    EXPECT_EQ(buffer(), "yx");
    EXPECT_NE(e->message(0), std::string("剪贴板里没有文本"));
}

// Closing the window: an unmodified text goes at once; a modified one is
// offered for saving, and only a saved text or a "no" lets the window go.
TEST_F(editorfiles, CloseAsksToSaveAModifiedText) {
    using A = platform::answer;
    struct closecase {
        const char* name;
        bool modified;
        std::deque<A> answers;
        std::string saveto;    // the save chooser's answer; "" cancels it
        bool closes;
        bool saved;
    };
    std::string target = dir / "kept.txt";
    const closecase cases[] = {
        {"unmodified", false, {}, "", true, false},
        {"no", true, {A::answerno}, "", true, false},
        {"cancel", true, {A::answercancel}, "", false, false},
        {"the question closed", true, {}, "", false, false},
        {"yes, saved", true, {A::answeryes}, target, true, true},
        {"yes, chooser cancelled", true, {A::answeryes}, "", false, false},
        {"yes, save failed", true, {A::answeryes}, dir / "no/such.txt", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ::unlink(target.c_str());
        if (c.modified) type("capture");
        hp->threeanswers = c.answers;
        hp->saveanswers = {c.saveto};
        EXPECT_EQ(mayclose(start->ctx), c.closes);
        if (c.modified) {
            ASSERT_EQ(hp->questions.size(), 1u);
            EXPECT_EQ(hp->questions[0], "保存当前的内容吗？");
        } else {
            EXPECT_TRUE(hp->questions.empty());
        }
        EXPECT_EQ(::access(target.c_str(), F_OK) == 0, c.saved);
        if (c.saved) {
            EXPECT_EQ(readfile(target), "capture");
        }
    }
}

// A file still going out is not cut off without asking.
TEST_F(editorfiles, CloseDuringAFileSendAsksFirst) {
    // No worker runs: the flag alone says a send is on. Cleared however the
    // test ends, since the context waits for it before it goes.
    std::atomic<bool>& busy = start->ctx.transfer.sendbusy;
    busy = true;
    struct clearing {
        std::atomic<bool>& flag;
        ~clearing() { flag = false; }
    } clear{busy};
    hp->yesnoanswers = {false, true};
    EXPECT_FALSE(mayclose(start->ctx));
    EXPECT_TRUE(mayclose(start->ctx));
    ASSERT_EQ(hp->questions.size(), 2u);
    EXPECT_EQ(hp->questions[0], "正在发送文件，确定退出吗？");
    // With a modified text both questions come, the send first.
    type("x");
    hp->yesnoanswers = {true};
    hp->threeanswers = {platform::answerno};
    EXPECT_TRUE(mayclose(start->ctx));
    ASSERT_EQ(hp->questions.size(), 4u);
    EXPECT_EQ(hp->questions[3], "保存当前的内容吗？");
}
