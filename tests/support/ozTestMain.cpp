// The main of every test program. Before any test runs, the process gets a
// folder of its own with HOME and the XDG folders in it, so that nothing a
// test starts reads or writes the player's files: the device maps saved
// through CONFIG, the GL driver's shader cache, SDL's folders. ctest runs a
// process per test side by side, so each process makes its own (under
// TMPDIR, or /tmp); it goes when the program ends. A death test's child,
// started again from this program, keeps its parent's folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

class ozTestHome {
public:
    explicit ozTestHome(bool make) {
        if (!make) return;
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = (tmp && *tmp == '/' ? std::string(tmp) : std::string("/tmp")) + "/oz_test_home_XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("the test's home folder");
            std::exit(1);
        }
        root_ = pattern;
        const struct {
            const char* variable;
            const char* folder;
        } homes[] = {{"HOME", ""},
                     {"XDG_CONFIG_HOME", "/.config"},
                     {"XDG_CACHE_HOME", "/.cache"},
                     {"XDG_DATA_HOME", "/.local/share"}};
        for (const auto& home : homes) {
            const std::string path = root_ + home.folder;
            std::error_code error;
            std::filesystem::create_directories(path, error);
            setenv(home.variable, path.c_str(), 1);
        }
    }
    ~ozTestHome() {
        if (root_.empty()) return;
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }
    ozTestHome(const ozTestHome&) = delete;
    ozTestHome& operator=(const ozTestHome&) = delete;

private:
    std::string root_;
};

bool death_test_child(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    ozTestHome home(!death_test_child(argc, argv));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
