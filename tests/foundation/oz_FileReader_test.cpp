// Paths, the data roots, the line reader with "@include", the writer and the
// save handle.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/oz_File.h"
#include "foundation/ozGlobal.h"
#include "platform/ozSysFile.h"
#include "support/ozTestSupport.h"

namespace {

// Every data line the handle gives, and the reader's last answer.
std::vector<std::string> read_all(ozHandle& handle, ozResult* last = nullptr) {
    std::vector<std::string> lines;
    ozResult answer;
    while ((answer = handle.read()) == oz_ok) lines.push_back(ozHandle::line_buffer());
    if (last) *last = answer;
    return lines;
}

using Lines = std::vector<std::string>;

// The largest file the process may write, for the life of the object: a
// write past it fails (the signal it would raise is ignored meanwhile).
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    rlimit saved{};
    void (*previous)(int) = nullptr;
};

// How many log lines hold the text.
int count_lines(ozTestLog& log, const std::string& part) {
    int n = 0;
    for (const std::string& line : log.lines()) n += line.find(part) != std::string::npos;
    return n;
}

}  // namespace

TEST(Reader, SkipsEmptyAndCommentLines) {
    ozTestDirectory dir;
    dir.write("data/public/a.txt", "\n# a comment\nvalue: 1\n\n#\n");
    ozHandle handle("", "a.txt", "r");
    ASSERT_TRUE(handle.is_open());
    EXPECT_STREQ(handle.text(), "data\\public\\a.txt");
    ozResult last = 0;
    EXPECT_EQ(read_all(handle, &last), Lines{"value: 1\n"});
    EXPECT_EQ(last, oz_unknown);
    // Like fgets, the end leaves the last physical line in the buffer.
    EXPECT_STREQ(ozHandle::line_buffer(), "#\n");
    EXPECT_EQ(handle.read(), oz_unknown);
}

TEST(Reader, IncludesReadInPlace) {
    ozTestDirectory dir;
    dir.write("data/private/main.txt", "first: 1\n@include \"my part.txt\"\nlast: 3\n@other line\n");
    dir.write("data/protected/my part.txt", "# included\ninner: 2\ninner: 2b\n");
    ozHandle handle("", "main.txt", "r");
    ASSERT_TRUE(handle.is_open());
    EXPECT_EQ(read_all(handle), (Lines{"first: 1\n", "inner: 2\n", "inner: 2b\n", "last: 3\n", "@other line\n"}));
}

TEST(Reader, IncludesNestAndAreFoundThroughTheRoots) {
    ozTestDirectory dir;
    // An included name is relative to the roots, never to the including file.
    dir.write("data/public/maps/top.txt", "@include:maps\\middle.txt\ntop: 1\n");
    dir.write("data/protected/maps/middle.txt", "@include\tbottom.txt\nmiddle: 1\n");
    dir.write("data/private/bottom.txt", "bottom: 1\n");
    ozHandle handle("maps", "top.txt", "r");
    ASSERT_TRUE(handle.is_open());
    EXPECT_STREQ(handle.text(), "data\\public\\maps\\top.txt");
    EXPECT_EQ(read_all(handle), (Lines{"bottom: 1\n", "middle: 1\n", "top: 1\n"}));
}

TEST(Reader, AMissingIncludeEndsTheIncludingFile) {
    ozTestDirectory dir;
    ozTestLog log;
    dir.write("data/public/main.txt", "one: 1\n@include missing.txt\ntwo: 2\n");
    ozHandle handle("", "main.txt", "r");
    ozResult last = 0;
    EXPECT_EQ(read_all(handle, &last), Lines{"one: 1\n"});
    EXPECT_EQ(last, oz_unknown);
    EXPECT_TRUE(log.has("パス()のファイル(missing.txt)をモード(r)で開けません。"));
    EXPECT_TRUE(log.has("ファイル(missing.txt)のインクルード失敗"));
    // An include line without a name ends it too.
    dir.write("data/public/empty.txt", "one: 1\n@include\ntwo: 2\n");
    ozHandle other("", "empty.txt", "r");
    EXPECT_EQ(read_all(other, &last), Lines{"one: 1\n"});
    EXPECT_EQ(last, oz_unknown);
}

TEST(Reader, AnIncludeOpensItsFirstTokenAndReportsTheWholeWord) {
    ozTestDirectory dir;
    ozTestLog log;
    dir.write("data/public/inner.txt", "in: 1\n");
    dir.write("data/public/effect/effect.txt", "effect: 1\n");
    // The colon ends the name, as the other separators do.
    for (const char* line : {"@include effect\\effect.txt:rest\n", "@include effect\\effect.txt rest\n"}) {
        dir.write("data/public/colon.txt", std::string(line) + "after: 1\n");
        ozHandle colon("", "colon.txt", "r");
        EXPECT_EQ(read_all(colon), (Lines{"effect: 1\n", "after: 1\n"})) << line;
    }
    for (const char* line : {"@include:inner.txt\n", "@include inner.txt:\n", "@include: \"inner.txt\"\n"}) {
        dir.write("data/public/colon.txt", std::string(line) + "after: 1\n");
        ozHandle colon("", "colon.txt", "r");
        EXPECT_EQ(read_all(colon), (Lines{"in: 1\n", "after: 1\n"})) << line;
    }
    EXPECT_FALSE(log.has("インクルード失敗")) << log.text();
    // A name that opens nothing: the open report names the file tried, the
    // include's report the whole word of the line.
    dir.write("data/public/drive.txt", "one: 1\n@include C:\\x.txt\ntwo: 2\n");
    ozHandle drive("", "drive.txt", "r");
    EXPECT_EQ(read_all(drive), Lines{"one: 1\n"});
    EXPECT_TRUE(log.has("パス()のファイル(C)をモード(r)で開けません。")) << log.text();
    EXPECT_TRUE(log.has("ファイル(C:\\x.txt)のインクルード失敗")) << log.text();
}

TEST(Reader, AFailureInsideAnIncludeEndsOnlyThatFile) {
    ozTestDirectory dir;
    ozTestLog log;
    dir.write("data/public/main.txt", "one: 1\n@include inner.txt\ntwo: 2\n");
    dir.write("data/public/inner.txt", "in: 1\n@include gone.txt\nin: 2\n");
    ozHandle handle("", "main.txt", "r");
    EXPECT_EQ(read_all(handle), (Lines{"one: 1\n", "in: 1\n", "two: 2\n"}));
}

TEST(Reader, AFileThatIncludesItselfIsRefused) {
    ozTestDirectory dir;
    ozTestLog log;
    dir.write("data/public/self.txt", "a: 1\n@include self.txt\nb: 2\n");
    ozHandle handle("", "self.txt", "r");
    ozResult last = 0;
    EXPECT_EQ(read_all(handle, &last), Lines{"a: 1\n"});
    EXPECT_EQ(last, oz_unknown);
    EXPECT_TRUE(log.has("ファイル(self.txt)のインクルード失敗"));
    // Through another file, and named another way.
    dir.write("data/public/ping.txt", "ping: 1\n@include PONG.TXT\nping: 2\n");
    dir.write("data/public/pong.txt", "pong: 1\n@include ping.txt\npong: 2\n");
    ozHandle ping("", "ping.txt", "r");
    EXPECT_EQ(read_all(ping), (Lines{"ping: 1\n", "pong: 1\n", "ping: 2\n"}));
    EXPECT_TRUE(log.has("ファイル(ping.txt)のインクルード失敗"));
}

TEST(Reader, IncludesNestSixteenDeep) {
    ozTestDirectory dir;
    ozTestLog log;
    for (int i = 0; i <= 17; ++i) {
        std::string text = "depth: " + std::to_string(i) + "\n";
        if (i < 17) text += "@include f" + std::to_string(i + 1) + ".txt\n";
        dir.write("data/public/f" + std::to_string(i) + ".txt", text);
    }
    ozHandle handle("", "f0.txt", "r");
    const Lines lines = read_all(handle);
    ASSERT_EQ(lines.size(), 17u);  // the file itself and 16 levels of includes
    EXPECT_EQ(lines.back(), "depth: 16\n");
    EXPECT_TRUE(log.has("ファイル(f17.txt)のインクルード失敗"));
    EXPECT_FALSE(log.has("パス()のファイル(f17.txt)"));
}

TEST(Reader, LongLinesAreReportedOnceAndSkipped) {
    ozTestDirectory dir;
    ozTestLog log;
    // A long comment's tail would otherwise become a record or an include.
    dir.write("data/public/other.txt", "other: 1\n");
    dir.write("data/public/long.txt", std::string(300, 'x') + "\nnext: 1\n#" + std::string(254, 'c') +
                                          "@include other.txt\nlast: 1\n");
    ozHandle handle("", "long.txt", "r");
    ozResult last = 0;
    EXPECT_EQ(read_all(handle, &last), (Lines{"next: 1\n", "last: 1\n"}));
    EXPECT_EQ(last, oz_unknown);
    EXPECT_EQ(count_lines(log, "長すぎるため読み飛ばしました"), 2) << log.text();
    EXPECT_TRUE(log.has("ファイル(data\\public\\long.txt)の1行目が長すぎるため読み飛ばしました(最大255文字)"));
    EXPECT_TRUE(log.has("の3行目が長すぎる"));
    // A lost data line means the file did not read whole; a lost comment
    // alone does not.
    EXPECT_FALSE(handle.read_whole());
    dir.write("data/public/comment.txt", "#" + std::string(300, 'c') + "\nvalue: 1\n");
    ozHandle comment("", "comment.txt", "r");
    EXPECT_EQ(read_all(comment), Lines{"value: 1\n"});
    EXPECT_TRUE(comment.read_whole());

    // 255 bytes before the LF (or CR LF, or the end) still fit; embedded NUL
    // bytes do not hide a long line.
    const std::string full(255, 'f');
    std::string nul = std::string(100, 'n') + '\0' + std::string(300, 'n');
    dir.write("data/public/edge.txt", full + "\n" + full + "\r\n" + nul + "\nafter: 1\n" + full);
    ozHandle edge("", "edge.txt", "r");
    EXPECT_EQ(read_all(edge), (Lines{full, full, "after: 1\n", full}));
    EXPECT_TRUE(log.has("ファイル(data\\public\\edge.txt)の3行目が長すぎる"));
}

TEST(Reader, AFileReadsWholeOnlyToItsEnd) {
    ozTestDirectory dir;
    ozTestLog log;
    dir.write("data/public/whole.txt", "a: 1\n@include inner.txt\nb: 1\n");
    dir.write("data/public/inner.txt", "in: 1\n");
    dir.write("data/public/broken.txt", "a: 1\n@include lost.txt\nb: 1\n");
    dir.write("data/public/deep.txt", "a: 1\n@include broken.txt\nb: 1\n");
    struct Case {
        const char* file;
        bool whole;
    };
    for (const Case& c : {Case{"whole.txt", true}, Case{"broken.txt", false}, Case{"deep.txt", false}}) {
        ozHandle handle("", c.file, "r");
        EXPECT_FALSE(handle.read_whole());
        read_all(handle);
        EXPECT_EQ(handle.read_whole(), c.whole) << c.file;
        handle.rewind();
        EXPECT_FALSE(handle.read_whole());
    }
    // A reader that stops early has not read it whole either.
    ozHandle early("", "whole.txt", "r");
    EXPECT_EQ(early.read(), oz_ok);
    EXPECT_FALSE(early.read_whole());
    EXPECT_EQ(early.line_number(), 1);
    // What the files still hold bounds the lines still to come.
    dir.write("data/public/bound.txt", "point_array: 9\n1\n2\n3");
    ozHandle bound("", "bound.txt", "r");
    EXPECT_EQ(bound.line_bound(), 10);
    EXPECT_EQ(bound.read(), oz_ok);
    EXPECT_EQ(bound.line_bound(), 3);
}

TEST(Reader, CrlfFilesReadAsLf) {
    ozTestDirectory dir;
    dir.write("data/public/dos.txt", "\r\n# comment\r\nvalue: 1\r\n@include dos2.txt\r\nlast: 1");
    dir.write("data/public/dos2.txt", "inner: 1\r\n");
    ozHandle handle("", "dos.txt", "r");
    EXPECT_EQ(read_all(handle), (Lines{"value: 1\n", "inner: 1\n", "last: 1"}));
}

TEST(Reader, RootsAreSearchedPrivatePublicProtected) {
    ozTestDirectory dir;
    dir.write("data/protected/x/a.txt", "protected\n");
    {
        ozHandle handle("x", "a.txt", "r");
        EXPECT_STREQ(handle.text(), "data\\protected\\x\\a.txt");
        EXPECT_TRUE(handle.is_resolved());
        EXPECT_STREQ(handle.relative(), "x\\a.txt");
    }
    dir.write("data/public/x/a.txt", "public\n");
    {
        ozHandle handle("x\\", "a.txt", "r");
        EXPECT_STREQ(handle.text(), "data\\public\\x\\a.txt");
    }
    dir.write("data/private/x/a.txt", "private\n");
    ozHandle handle("x", "a.txt", "r");
    EXPECT_EQ(read_all(handle), Lines{"private\n"});
    ozFullPath path;
    EXPECT_EQ(path.resolve("x", "a.txt"), oz_ok);
    EXPECT_TRUE(path.is_resolved());
    EXPECT_STREQ(path.text(), "data\\private\\x\\a.txt");
    EXPECT_EQ(path.resolve("x", "none.txt"), oz_unknown);
    EXPECT_FALSE(path.is_resolved());
    EXPECT_STREQ(path.text(), "");
}

TEST(Reader, NamesMustStayInsideTheRoots) {
    ozTestDirectory dir;
    ozTestLog log;
    dir.write("secret.txt", "secret: 1\n");
    dir.write("data/secret.txt", "secret: 1\n");
    dir.write("data/public/mission/facility/f.txt", "f: 1\n");
    dir.write("data/public/main.txt", "a: 1\n@include ..\\..\\secret.txt\nb: 1\n");
    ozHandle handle("", "main.txt", "r");
    EXPECT_EQ(read_all(handle), Lines{"a: 1\n"});
    EXPECT_TRUE(log.has("パス()のファイル(..\\..\\secret.txt)をモード(r)で開けません。"));
    EXPECT_TRUE(log.has("ファイル(..\\..\\secret.txt)のインクルード失敗"));
    const std::string absolute = dir.path() + "/secret.txt";
    // Path and file as the name is composed of them: a ".." may step back
    // within the root, not above it.
    const struct {
        const char* path;
        const char* file;
        bool inside;
    } cases[] = {
        {"mission\\hill\\", "..\\facility\\f.txt", true},
        {"mission", "hill\\..\\facility\\f.txt", true},  // through a folder that does not exist
        {"", "mission\\.\\facility\\f.txt", true},
        {"", "..\\secret.txt", false},  // one level up
        {"mission", "..\\..\\secret.txt", false},
        {"mission\\facility", "..\\..\\..\\secret.txt", false},
        {"", "mission\\..\\..\\secret.txt", false},  // back out through a deeper path
        {"..\\public\\mission", "facility\\f.txt", false},
        {"", absolute.c_str(), false},
        {"/tmp", "x.txt", false},
        {"mission", "\\facility\\f.txt", false},
        {"C:", "x.txt", false},
        {"", "c:\\secret.txt", false},
        {"mission/hill\\", "../facility\\f.txt", true},  // both separators
        {"mission\\hill/", "..\\../..\\secret.txt", false},
    };
    for (const auto& c : cases) {
        ozHandle opened(c.path, c.file, "r");
        EXPECT_EQ(c.inside, opened.is_open()) << c.path << " " << c.file;
        ozFullPath full;
        EXPECT_EQ(c.inside ? oz_ok : oz_unknown, full.resolve(c.path, c.file)) << c.path << " " << c.file;
        if (c.inside) {
            EXPECT_EQ(read_all(opened), Lines{"f: 1\n"}) << c.path << " " << c.file;
        }
    }
    EXPECT_FALSE(ozHandle(g_root.public_root(), "..\\..", "secret.txt", "r").is_open());
    EXPECT_TRUE(ozHandle(g_root.public_root(), "mission\\hill", "..\\facility\\f.txt", "r").is_open());
    // Writing follows the same rule under the private root.
    std::filesystem::create_directories("data/private/mission/facility");
    {
        ozSaveHandle save("mission\\hill", "..\\facility\\w.txt");
        ASSERT_TRUE(save.is_open());
        EXPECT_EQ(oz_ok, save.write_text("w: 1\n"));
        EXPECT_EQ(oz_ok, save.close());
    }
    EXPECT_EQ("w: 1\n", dir.read("data/private/mission/facility/w.txt"));
    ozSaveHandle refused("mission", "..\\..\\w.txt");
    EXPECT_FALSE(refused.is_open());
    EXPECT_FALSE(std::filesystem::exists("data/w.txt"));
    // The name as given is the caller's: not confined.
    EXPECT_TRUE(ozHandle("secret.txt", "r").is_open());
}

TEST(Reader, TheConfinementOfANameOnItsOwn) {
    // The names the game writes beside itself (logs, the select and the
    // record file) are judged alone, against the folder the game runs from.
    const struct {
        const char* name;
        bool confined;
    } cases[] = {
        {"game.log", true},
        {"logs\\..\\game.log", true},
        {"a/./b/../c.txt", true},
        {"..\\game.log", false},
        {"logs/../../game.log", false},
        {"logs\\..\\..\\x", false},
        {"/tmp/game.log", false},
        {"\\game.log", false},
        {"D:game.log", false},
        {"logs\\../..//x", false},
        {"...\\x", true},
        {"", true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.confined, ozSysFile::is_confined(c.name)) << c.name;
}

TEST(Reader, ADirectoryIsNotAFile) {
    ozTestDirectory dir;
    ozTestLog log;
    std::filesystem::create_directories("data/public/folder.txt");
    ozHandle handle("", "folder.txt", "r");
    EXPECT_FALSE(handle.is_open());
    EXPECT_TRUE(log.has("パス()のファイル(folder.txt)をモード(r)で開けません。"));
    EXPECT_EQ(handle.read(), oz_unknown);
    EXPECT_EQ(handle.write_text("x"), oz_unknown);
    ozSaveHandle save("", "folder.txt");
    std::filesystem::create_directories("data/private/folder.txt");
    ozSaveHandle onto("", "folder.txt");
    ASSERT_TRUE(onto.is_open());
    EXPECT_EQ(onto.write_text("a: 1\n"), oz_ok);
    EXPECT_EQ(onto.close(), oz_ng);  // the directory stays, the text is dropped
    EXPECT_TRUE(std::filesystem::is_directory("data/private/folder.txt"));
    EXPECT_FALSE(std::filesystem::exists("data/private/folder.txt.~oz"));
}

// Reports made while a file is read say where: "ファイル<file>(<line>):"
// before their text, in the log and in the box alike.
TEST(Place, ReportsNameTheFileAndLineBeingRead) {
    ozTestDirectory dir;
    ozTestLog log;
    ozTestDialog dialog;
    ozTestDevelop on;
    dir.write("data/public/main.txt", "one: 1\n# note\n@include inner.txt\ntwo: 2\n");
    dir.write("data/public/inner.txt", "in: 1\n");
    ozHandle handle("", "main.txt", "r");
    const struct {
        const char* reported;  // after reading one more line
        bool read;
    } steps[] = {
        {"[ozTest:1]before", false},
        {"[ozTest:2]ファイルdata\\public\\main.txt(1):text", true},
        {"[ozTest:3]ファイルdata\\public\\inner.txt(1):text", true},
        {"[ozTest:4]ファイルdata\\public\\main.txt(4):text", true},
        // Read to its end, the file alone.
        {"[ozTest:5]ファイルdata\\public\\main.txt:text", true},
    };
    int line = 1;
    for (const auto& step : steps) {
        if (step.read) handle.read();
        report_error("src\\ozTest", line, line == 1 ? "before" : "text");
        ASSERT_FALSE(dialog.boxes.empty());
        EXPECT_EQ(dialog.boxes.back().text, step.reported);
        EXPECT_EQ(log.lines().back(), std::string("#") + step.reported);
        ++line;
    }
    // A closed file is no place.
    handle.close();
    report_error("src\\ozTest", 6, "closed");
    EXPECT_EQ(log.lines().back(), "#[ozTest:6]closed");
}

TEST(Place, ATextThatNamesTheFileIsNotPlacedTwiceAndALongTextKeepsThePlace) {
    ozTestDirectory dir;
    ozTestLog log;
    dir.write("data/public/jet.txt", "value: inf\n");
    ozHandle handle("", "jet.txt", "r");
    ASSERT_EQ(handle.read(), oz_ok);
    const struct {
        const char* text;
        const char* logged;
    } cases[] = {
        {"ファイル(data\\public\\jet.txt)の異常", "#[ozTest:1]ファイル(data\\public\\jet.txt)の異常"},
        {"ozPart(jet.txt):name:の行がありません", "#[ozTest:1]ozPart(jet.txt):name:の行がありません"},
        // Another file whose name ends the same is another file.
        {"ozPart(big_jet.txt)の異常", "#[ozTest:1]ファイルdata\\public\\jet.txt(1):ozPart(big_jet.txt)の異常"},
        {"ozPart(jet.txt2)の異常", "#[ozTest:1]ファイルdata\\public\\jet.txt(1):ozPart(jet.txt2)の異常"},
    };
    for (const auto& c : cases) {
        report_error("src\\ozTest", 1, c.text);
        EXPECT_EQ(log.lines().back(), c.logged);
    }
    // The reader's own report of a number that is not finite says it once.
    float value = 0.0f;
    scan_fields(ozHandle::line_buffer(), "value: %f", value);
    const std::string said = log.lines().back();
    EXPECT_NE(said.find("]ファイルdata\\public\\jet.txt(1):数値(inf)は有限の値ではないため読めません"), std::string::npos)
        << said;
    EXPECT_EQ(said.find("ファイル"), said.rfind("ファイル")) << said;
    // A text as long as the report can hold loses its end, not the place.
    report_error("src\\ozTest", 2, std::string(300, 'x').c_str());
    const std::string logged = log.lines().back();
    EXPECT_EQ(logged.size(), 1 + 255u);
    EXPECT_EQ(logged.rfind("#[ozTest:2]ファイルdata\\public\\jet.txt(1):xxx", 0), 0u) << logged;
}

TEST(Place, ANamedPlaceLastsForItsScopeAndTheInnermostPlaceWins) {
    ozTestDirectory dir;
    ozTestLog log;
    dir.write("data/public/mission.txt", "a: 1\nb: 2\n");
    dir.write("data/public/part.txt", "p: 1\n");
    auto placed = [&]() {
        report_error("src\\ozTest", 1, "x");
        return log.lines().back();
    };
    ozHandle mission("", "mission.txt", "r");
    ASSERT_EQ(mission.read(), oz_ok);
    {
        const ozReportPlace object("data\\public\\jet.txt");
        EXPECT_EQ(placed(), "#[ozTest:1]ファイルdata\\public\\jet.txt:x");
        {
            ozHandle part("", "part.txt", "r");
            ASSERT_EQ(part.read(), oz_ok);
            EXPECT_EQ(placed(), "#[ozTest:1]ファイルdata\\public\\part.txt(1):x");
            // A null or empty name places nothing.
            const ozReportPlace none(nullptr);
            const ozReportPlace empty("");
            EXPECT_EQ(placed(), "#[ozTest:1]ファイルdata\\public\\part.txt(1):x");
        }
        EXPECT_EQ(placed(), "#[ozTest:1]ファイルdata\\public\\jet.txt:x");
    }
    EXPECT_EQ(placed(), "#[ozTest:1]ファイルdata\\public\\mission.txt(1):x");

    // Files that close out of order each leave the chain where they stand.
    {
        auto inner = std::make_unique<ozHandle>("", "part.txt", "r");
        ASSERT_EQ(inner->read(), oz_ok);
        ASSERT_EQ(mission.read(), oz_ok);  // the mission reads on, over the part
        EXPECT_EQ(placed(), "#[ozTest:1]ファイルdata\\public\\mission.txt(2):x");
        inner.reset();
        EXPECT_EQ(placed(), "#[ozTest:1]ファイルdata\\public\\mission.txt(2):x");
    }
    mission.close();
    EXPECT_EQ(placed(), "#[ozTest:1]x");
}

TEST(Paths, Composition) {
    ozFullPath path;
    EXPECT_TRUE(path.compose("data\\public\\", "maps", "a.txt"));
    EXPECT_STREQ(path.text(), "data\\public\\maps\\a.txt");
    EXPECT_STREQ(path.directory(), "maps\\");
    EXPECT_STREQ(path.file(), "a.txt");
    EXPECT_STREQ(path.relative(), "maps\\a.txt");
    EXPECT_TRUE(path.compose(nullptr, nullptr, "a.txt"));
    EXPECT_STREQ(path.text(), "a.txt");
    EXPECT_TRUE(path.compose("", "", "a.txt"));
    EXPECT_STREQ(path.text(), "a.txt");
    EXPECT_TRUE(path.compose("root", nullptr, nullptr));
    EXPECT_STREQ(path.text(), "root\\");
    // Cut parts are answered: a cut name names another file.
    const std::string long_file(64, 'f');
    EXPECT_FALSE(path.compose("data\\public\\", "", long_file.c_str()));
    EXPECT_TRUE(path.compose("data\\public\\", "", long_file.substr(1).c_str()));
    const std::string long_dir(63, 'd');
    EXPECT_TRUE(path.compose("r", long_dir.c_str(), "f"));
    EXPECT_EQ(std::string(path.text()), "r\\" + long_dir + "\\f");
    EXPECT_FALSE(path.compose("r", (long_dir + "d").c_str(), "f"));
    const std::string long_root(120, 'r');
    EXPECT_FALSE(path.compose(long_root.c_str(), "dir", "file.txt"));
    EXPECT_EQ(string_length(path.text()), 127u);
    path.clear();
    EXPECT_STREQ(path.text(), "");
    EXPECT_STREQ(ozFullPath::format(0), "fullpath:\t%s\n");
}

TEST(Paths, DirectoryTexts) {
    ozNonStoreablePath dir;
    EXPECT_TRUE(dir.set("maps"));
    EXPECT_STREQ(dir.text(), "maps\\");
    EXPECT_TRUE(dir.set(nullptr));
    EXPECT_STREQ(dir.text(), "maps\\");
    EXPECT_TRUE(dir.set("a\\"));
    EXPECT_STREQ(dir.text(), "a\\");
    const std::string full(63, 'x');
    EXPECT_TRUE(dir.set(full.c_str()));
    EXPECT_EQ(std::string(dir.text()), full);  // no room for the backslash
    EXPECT_FALSE(dir.set((full + "y").c_str()));
    char text[8] = "abc";
    ozSeparator::append(sizeof text, text);
    EXPECT_STREQ(text, "abc\\");
    ozSeparator::append(sizeof text, text);
    EXPECT_STREQ(text, "abc\\");
    char empty[4] = "";
    ozSeparator::append(sizeof empty, empty);
    EXPECT_STREQ(empty, "");
    ozNonStoreableFile file;
    EXPECT_TRUE(file.set("a.txt"));
    EXPECT_FALSE(file.set(std::string(64, 'f').c_str()));
    EXPECT_EQ(string_length(file.text()), 63u);
}

TEST(Paths, ThePathRecord) {
    ozTestDirectory dir;
    std::filesystem::create_directories("data/private");
    ozPath path("maps");
    EXPECT_EQ(path.kind(), ozk_path);
    EXPECT_STREQ(path.text(), "maps\\");
    EXPECT_EQ(path.try_scan("path:\tother\\dir\n"), oz_ok);
    EXPECT_STREQ(path.text(), "other\\dir");  // stored as read: no backslash added
    EXPECT_EQ(path.try_scan("path:\n"), oz_ng);
    EXPECT_EQ(path.try_scan("path: a b\n"), oz_ok);
    EXPECT_STREQ(path.text(), "a");
    EXPECT_EQ(path.try_scan("paths: x\n"), oz_unknown);
    {
        ozTestLog log;
        EXPECT_EQ(path.try_scan(("path:\t" + std::string(64, 'p') + "\n").c_str()), oz_ng);
        EXPECT_STREQ(path.text(), "a");
    }
    ozPath copy = path;
    EXPECT_EQ(copy.kind(), ozk_copy);  // a copy is counted as "@copy"
    EXPECT_STREQ(copy.text(), "a");
    {
        ozSaveHandle out("", "path.txt");
        ASSERT_TRUE(out.is_open());
        EXPECT_EQ(path.save(out), oz_ok);
        ozPath unset;
        EXPECT_EQ(unset.save(out), oz_ok);  // writes nothing
        EXPECT_EQ(out.close(), oz_ok);
    }
    EXPECT_EQ(dir.read("data/private/path.txt"), "path:\ta\n");
    ozHandle in("", "path.txt", "r");
    ozPath back;
    EXPECT_EQ(back.load(in), oz_ok);
    EXPECT_STREQ(back.text(), "a");
    EXPECT_EQ(back.load(in), oz_ng);
}

TEST(Writer, TrimsEveryWrittenText) {
    ozTestDirectory dir;
    std::filesystem::create_directories("data/private/out");
    {
        ozSaveHandle out("out", "trim.txt");
        ASSERT_TRUE(out.is_open());
        EXPECT_STREQ(out.text(), "data\\private\\out\\trim.txt");
        EXPECT_EQ(out.write_fields("position:\t%f %f %f\t\t%f %f %f\n", 1.5f, 2.0f, 0.0f, -0.25f, 10.0f, 3.0001),
                  oz_ok);
        EXPECT_EQ(out.write_text("ver1.0\n"), oz_ok);
        EXPECT_EQ(out.write_text("tail 2.50"), oz_ok);
        // Nothing is in place until the close.
        EXPECT_FALSE(std::filesystem::exists("data/private/out/trim.txt"));
        EXPECT_EQ(out.close(), oz_ok);
        EXPECT_EQ(out.close(), oz_ok);
    }
    EXPECT_EQ(dir.read("data/private/out/trim.txt"), "position:\t1.5 2 0\t\t-0.25 10 3.0001\nver1\ntail 2.50");
    EXPECT_FALSE(std::filesystem::exists("data/private/out/trim.txt.~oz"));
}

TEST(Writer, FailuresAreAnsweredAndLeaveTheOldFile) {
    ozTestDirectory dir;
    ozTestLog log;
    // A folder that does not exist: the open fails with the open-failure report.
    {
        ozSaveHandle out("nowhere", "x.txt");
        EXPECT_FALSE(out.is_open());
        EXPECT_EQ(out.write_text("x"), oz_unknown);
        EXPECT_EQ(out.write_fields("x: %d\n", 1), oz_ng);
        EXPECT_EQ(out.close(), oz_ng);
    }
    // The report names the folder the file would lie in.
    EXPECT_TRUE(log.has("パス(data\\private\\nowhere\\)のファイル(x.txt)をモード(w)で開けません。"));
    // Names that leave the private root are refused.
    for (auto [path, file] : {std::pair<const char*, const char*>{"..", "x.txt"}, {"", "..\\x.txt"}, {"/tmp", "x"},
                              {"", ""}}) {
        ozSaveHandle out(path, file);
        EXPECT_FALSE(out.is_open()) << path << file;
    }
    // A write that fails (past the largest file the process may write): the
    // old file is kept.
    dir.write("data/private/keep.txt", "old: 1\n");
    {
        ozSaveHandle out("", "keep.txt");
        ASSERT_TRUE(out.is_open());
        const std::string big(1 << 17, 'x');
        {
            FileSizeLimit limit(4096);
            EXPECT_EQ(out.write_text(big.c_str()), oz_ng);
            EXPECT_EQ(out.close(), oz_ng);
        }
    }
    EXPECT_TRUE(log.has("ファイル(data\\private\\keep.txt)への書き込みに失敗しました"));
    EXPECT_EQ(dir.read("data/private/keep.txt"), "old: 1\n");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("data/private/keep.txt.~oz")));
    // Directly on a device that is full: a large write fails at once.
    if (std::filesystem::exists("/dev/full")) {
        ozHandle full("/dev/full", "w");
        ASSERT_TRUE(full.is_open());
        const std::string big(1 << 17, 'x');
        EXPECT_EQ(full.write_text(big.c_str()), oz_ng);
        EXPECT_EQ(full.close(), oz_ng);
    }
}

TEST(Writer, TheTemporaryIsMadeAnewWhateverStandsThere) {
    ozTestDirectory dir;
    char pattern[] = "/tmp/oz_outside_XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::string outside = std::string(pattern) + "/victim.txt";
    const auto written = [&](const char* path, const char* file, const std::string& text) {
        ozSaveHandle out(path, file);
        return out.is_open() && out.write_text(text.c_str()) == oz_ok && out.close() == oz_ok;
    };
    // A link planted at the temporary's name, one left by a killed run, and
    // a file in place of a private copy's folder.
    std::filesystem::create_directories("data/private/mission");
    dir.write(outside, "the player's own file\n");
    std::filesystem::create_symlink(outside, "data/private/mission/copy.txt.~oz");
    EXPECT_TRUE(written("mission", "copy.txt", "name: COPY\n"));
    dir.write("data/private/stale.txt.~oz", "half of a killed run's file");
    EXPECT_TRUE(written("", "stale.txt", "name: STALE\n"));
    // A hard link there shares the file outside: that file is not written.
    std::filesystem::create_hard_link(outside, "data/private/hard.txt.~oz");
    EXPECT_TRUE(written("", "hard.txt", "name: HARD\n"));
    EXPECT_EQ(dir.read("data/private/hard.txt"), "name: HARD\n");
    EXPECT_EQ(dir.read(outside), "the player's own file\n");
    EXPECT_EQ(dir.read("data/private/mission/copy.txt"), "name: COPY\n");
    EXPECT_EQ(dir.read("data/private/stale.txt"), "name: STALE\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status("data/private/mission/copy.txt")));
    for (const char* left : {"data/private/mission/copy.txt.~oz", "data/private/stale.txt.~oz", "data/private/hard.txt.~oz"})
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(left))) << left;
    // A folder that cannot be written into, for root as well: a file stands
    // where the folder should.
    ozTestLog log;
    dir.write("data/private/plain", "x");
    EXPECT_FALSE(written("plain", "copy.txt", "name: COPY\n"));
    EXPECT_TRUE(log.has("パス(data\\private\\plain\\)のファイル(copy.txt)をモード(w)で開けません。"));
    // A folder at the temporary's name: the name that failed is told.
    std::filesystem::create_directories("data/private/held.txt.~oz");
    EXPECT_FALSE(written("", "held.txt", "name: HELD\n"));
    EXPECT_TRUE(log.has("パス(data\\private\\)のファイル(held.txt.~oz)をモード(w)で開けません。"));
    EXPECT_FALSE(log.has("ファイル(held.txt)をモード"));
    std::filesystem::remove_all(pattern);
}

// The process's end at once (a signal that comes when the quit path
// hangs) waits for the save under way: its file is put in place whole and
// no temporary is left; with no save under way it comes at once.
TEST(Writer, AnEndAtOnceWaitsForTheSaveUnderWay) {
    ozTestDirectory dir;
    std::filesystem::create_directories("data/private");
    EXPECT_EXIT(
        {
            ozSaveHandle out("", "held.txt");
            if (out.write_text("first\n") != oz_ok) std::_Exit(2);
            oz_sys_end_after_saves(SIGTERM);
            if (out.write_text("second\n") != oz_ok) std::_Exit(3);
            out.close();
            std::_Exit(4);
        },
        testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(dir.read("data/private/held.txt"), "first\nsecond\n");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("data/private/held.txt.~oz")));
    EXPECT_EXIT(
        {
            oz_sys_end_after_saves(SIGHUP);
            std::_Exit(5);
        },
        testing::KilledBySignal(SIGHUP), "");
}

TEST(Handle, RewindAndBinaryFiles) {
    ozTestDirectory dir;
    dir.write("data/public/r.txt", "a: 1\n@include r2.txt\nb: 2\n");
    dir.write("data/public/r2.txt", "in: 1\n");
    ozHandle handle("", "r.txt", "r");
    EXPECT_EQ(handle.read(), oz_ok);
    EXPECT_EQ(handle.read(), oz_ok);
    EXPECT_STREQ(ozHandle::line_buffer(), "in: 1\n");
    handle.rewind();
    EXPECT_EQ(read_all(handle), (Lines{"a: 1\n", "in: 1\n", "b: 2\n"}));

    std::filesystem::create_directories("data/private");
    const unsigned char bytes[6] = {0, 1, '\r', '\n', 0xff, '.'};
    {
        ozHandle out(g_root.private_root(), "", "h.bin", "wb");
        ASSERT_TRUE(out.is_open());
        EXPECT_EQ(out.write_bytes(bytes, sizeof bytes), sizeof bytes);
        EXPECT_EQ(out.close(), oz_ok);
    }
    ozHandle in("", "h.bin", "rb");
    unsigned char back[8] = {};
    EXPECT_EQ(in.read_bytes(back, sizeof back), sizeof bytes);
    EXPECT_EQ(std::memcmp(back, bytes, sizeof bytes), 0);
    in.rewind();
    EXPECT_EQ(in.read_bytes(back, 2), 2u);
    EXPECT_EQ(ozHandle("", "missing.bin", "rb").read_bytes(back, 2), 0u);
}

TEST(Handle, AHolderReopensOnAnotherName) {
    ozTestDirectory dir;
    dir.write("a.txt", "a: 1\n");
    ozFileHolder holder;
    ASSERT_TRUE(holder.open("a.txt", "r"));
    // Without a name or a mode the held stream stays.
    EXPECT_FALSE(holder.reopen(nullptr, "w"));
    EXPECT_FALSE(holder.reopen("c.txt", nullptr));
    EXPECT_TRUE(holder.is_open());
    ASSERT_TRUE(holder.reopen("c.txt", "w"));
    EXPECT_EQ(oz_ok, holder.write("c: 1.500\n"));
    EXPECT_EQ(oz_ok, holder.close());
    EXPECT_EQ("c: 1.5\n", dir.read("c.txt"));
    EXPECT_EQ("a: 1\n", dir.read("a.txt"));
    ASSERT_TRUE(holder.open("a.txt", "r"));
    EXPECT_FALSE(holder.reopen("missing.txt", "r"));
    EXPECT_FALSE(holder.is_open());
}

TEST(Handle, Kinds) {
    ozTestDirectory dir;
    dir.write("data/public/k.txt", "k: 1\n");
    ozHandle handle("", "k.txt", "r");
    EXPECT_EQ(handle.kind(), ozk_handle);
    std::filesystem::create_directories("data/private");
    ozSaveHandle save("", "k.txt");
    EXPECT_EQ(save.kind(), ozk_save_handle);
    ozFullPath full;
    EXPECT_EQ(full.kind(), ozk_full_path);
    ozNonStoreableFile file;
    EXPECT_EQ(file.kind(), ozk_non_storeable_file);
    ozSeparator separator;
    EXPECT_EQ(separator.kind(), ozk_separator);
}
