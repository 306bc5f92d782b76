// Files made anew for a save: whatever stands under the name is replaced,
// a link never written through. Logs: made anew or appended to, and
// refused when their name is no plain file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ozSysFile.h"
#include "support/ozTestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder outside the test's own, with one file in it, for links to lead
// to.
struct Outside {
    fs::path folder;
    fs::path file;
    Outside() {
        char pattern[] = "/tmp/oz_outside_XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
        file = folder / "victim.txt";
        std::ofstream(file, std::ios::binary) << "the player's own file\n";
    }
    ~Outside() {
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

TEST(CreateNew, ReplacesWhatStandsAndNeverWritesThroughALink) {
    const struct {
        const char* what;
        void (*plant)(const Outside&);
    } cases[] = {
        {"nothing", [](const Outside&) {}},
        {"a stale file", [](const Outside&) { std::ofstream("save.~oz") << "a killed run's half\n"; }},
        {"a link to a file outside", [](const Outside& o) { fs::create_symlink(o.file, "save.~oz"); }},
        {"a link to nothing", [](const Outside& o) { fs::create_symlink(o.folder / "made.txt", "save.~oz"); }},
        {"a link to a folder", [](const Outside& o) { fs::create_directory_symlink(o.folder, "save.~oz"); }},
        {"a hard link to a file outside", [](const Outside& o) { fs::create_hard_link(o.file, "save.~oz"); }},
    };
    for (const auto& c : cases) {
        ozTestDirectory dir;
        Outside outside;
        c.plant(outside);
        {
            std::unique_ptr<ozSysFile> file = ozSysFile::create_new("save.~oz");
            ASSERT_TRUE(file) << c.what;
            EXPECT_TRUE(file->write_text("new: 1\n")) << c.what;
            EXPECT_TRUE(file->close()) << c.what;
        }
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("save.~oz"))) << c.what;
        EXPECT_EQ("new: 1\n", read_text("save.~oz")) << c.what;
        EXPECT_EQ("the player's own file\n", read_text(outside.file)) << c.what;
        EXPECT_FALSE(fs::exists(outside.folder / "made.txt")) << c.what;
        EXPECT_FALSE(fs::exists(outside.folder / "save.~oz")) << c.what;
    }
}

TEST(CreateNew, AFolderUnderTheNameIsAFailure) {
    ozTestDirectory dir;
    fs::create_directories("save.~oz/inside");
    EXPECT_FALSE(ozSysFile::create_new("save.~oz"));
    EXPECT_TRUE(fs::is_directory("save.~oz/inside"));
    // A folder on the way that is a file.
    std::ofstream("plain") << "x";
    EXPECT_FALSE(ozSysFile::create_new("plain\\save.~oz"));
    EXPECT_EQ(ENOTDIR, errno);
}

TEST(CreateNew, TakesTheModeAPlainWriteGives) {
    ozTestDirectory dir;
    const mode_t saved = umask(022);
    EXPECT_TRUE(ozSysFile::create_new("made.txt"));
    umask(saved);
    struct stat info{};
    ASSERT_EQ(0, ::stat("made.txt", &info));
    EXPECT_EQ(0644u, unsigned(info.st_mode & 0777));
}

// What a log's name may hold when the game opens it: a plain file is made
// anew ("w") or appended to ("a"); anything else is refused at once, and
// nothing is written where a link leads, nor made where a dangling one
// points, nor waited on at a pipe (whether someone reads it or not). A
// hard link is replaced by a log made anew, and not appended to.
TEST(OpenLog, APlainFileOrNothing) {
    enum Answer { opens, refused };
    const struct {
        const char* what;
        void (*plant)(const Outside&);
        Answer made_anew;
        Answer appended;
    } cases[] = {
        {"nothing", [](const Outside&) {}, opens, opens},
        {"an earlier run's log", [](const Outside&) { std::ofstream("game.log") << "earlier\n"; }, opens, opens},
        {"a hard link to a file outside", [](const Outside& o) { fs::create_hard_link(o.file, "game.log"); }, opens,
         refused},
        {"a link to a file outside", [](const Outside& o) { fs::create_symlink(o.file, "game.log"); }, refused,
         refused},
        {"a link to nothing", [](const Outside& o) { fs::create_symlink(o.folder / "made.log", "game.log"); },
         refused, refused},
        {"a link to a folder", [](const Outside& o) { fs::create_directory_symlink(o.folder, "game.log"); }, refused,
         refused},
        {"a folder", [](const Outside&) { fs::create_directory("game.log"); }, refused, refused},
        {"a named pipe", [](const Outside&) { ASSERT_EQ(0, ::mkfifo("game.log", 0644)); }, refused, refused},
    };
    for (const auto& c : cases) {
        for (const bool append : {false, true}) {
            const std::string what = std::string(c.what) + (append ? ", appended" : ", made anew");
            ozTestDirectory dir;
            Outside outside;
            c.plant(outside);
            const bool earlier = fs::is_regular_file(fs::symlink_status("game.log"));
            std::unique_ptr<ozSysFile> log = ozSysFile::open_log("game.log", append);
            if ((append ? c.appended : c.made_anew) == refused) {
                EXPECT_FALSE(log) << what;
            } else {
                ASSERT_TRUE(log) << what;
                EXPECT_TRUE(log->write_text("#now\n")) << what;
                EXPECT_TRUE(log->close()) << what;
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("game.log"))) << what;
                EXPECT_EQ(append && earlier ? "earlier\n#now\n" : "#now\n", read_text("game.log")) << what;
            }
            EXPECT_EQ("the player's own file\n", read_text(outside.file)) << what;
            EXPECT_FALSE(fs::exists(outside.folder / "made.log")) << what;
            EXPECT_FALSE(fs::exists(outside.folder / "game.log")) << what;
        }
    }
}

// A pipe that someone reads is refused as well, and they read nothing.
TEST(OpenLog, APipeWithAReaderIsRefused) {
    ozTestDirectory dir;
    ASSERT_EQ(0, ::mkfifo("frame.log", 0644));
    const int reader = ::open("frame.log", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (const bool append : {false, true}) EXPECT_FALSE(ozSysFile::open_log("frame.log", append)) << append;
    char byte = 0;
    EXPECT_EQ(0, ::read(reader, &byte, 1));
    ::close(reader);
}

}  // namespace
