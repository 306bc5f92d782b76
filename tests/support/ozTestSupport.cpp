/*
 * Ties process-wide state to object lifetimes: constructors redirect the log, set the development
 * flag or move the working directory, and destructors close, restore or move back. Log queries all
 * go through text(), which rereads the temporary file on each call.
 */
#include "support/ozTestSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/ozGlobal.h"

ozTestLog::ozTestLog() {
    char pattern[] = "/tmp/oz_test_log_XXXXXX";
    int fd = mkstemp(pattern);
    // mkstemp has already created the file and filled in the name; the log opens it again by that
    // name.
    if (fd >= 0) close(fd);
    name_ = pattern;
    g_registry.log.open_stream(name_.c_str(), "w");
}

ozTestLog::~ozTestLog() {
    g_registry.log.close();
    std::remove(name_.c_str());
}

std::string ozTestLog::text() {
    // Buffered output must reach the file first, because the reader below opens it separately.
    g_registry.log.flush();
    std::ifstream in(name_, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::vector<std::string> ozTestLog::lines() {
    std::vector<std::string> out;
    std::stringstream all(text());
    std::string line;
    while (std::getline(all, line)) out.push_back(line);
    return out;
}

// Searches the text as a whole, so a part containing a line feed can match across lines.
bool ozTestLog::has(const std::string& part) { return text().find(part) != std::string::npos; }

ozTestDevelop::ozTestDevelop(bool on) : saved_(g_flag_develop.get()) {
    g_flag_develop.set_all(on ? 0x80000000u : 0u);
}

ozTestDevelop::~ozTestDevelop() { g_flag_develop.set_all(saved_); }

ozTestDirectory::ozTestDirectory() {
    char pattern[] = "/tmp/oz_test_dir_XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made ? made : "/tmp";
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

ozTestDirectory::~ozTestDirectory() {
    std::error_code error;
    // Leaves the directory before deleting it; the error_code overloads report failures without
    // throwing from the destructor.
    std::filesystem::current_path(previous_, error);
    std::filesystem::remove_all(path_, error);
}

void ozTestDirectory::write(const std::string& name, const std::string& text) {
    std::filesystem::path full = std::filesystem::path(path_) / name;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << text;
}

// A file that cannot be opened reads as an empty string.
std::string ozTestDirectory::read(const std::string& name) {
    std::ifstream in(std::filesystem::path(path_) / name, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}
