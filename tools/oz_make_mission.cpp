// Runs a mission's make script through the world maker and puts the files it
// writes into the public data, where a player's game finds them. The maker
// writes under the private root only, so the script runs in a scratch
// folder whose public root is the data set's own public folder; what the
// maker wrote into the mission's folder there then replaces the files of
// that folder under data/public. A script whose commands report anything
// (a line that names no command or does not parse, a landform that fails
// its checks, a file that cannot be written) changes nothing.
//   oz_make_mission <data folder> <make script> <mission folder>
// for example
//   oz_make_mission data mission\campaign2_make.txt mission\campaign2
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "foundation/ozGlobal.h"
#include "maker/ozMake.h"

namespace fs = std::filesystem;

namespace {

std::string slashed(std::string text) {
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

// The maker's reports in its log: every located line but the landform's
// own "landform end".
int reports_in(const fs::path& log) {
    std::ifstream in(log);
    int reports = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("#[", 0) != 0 || line.find("]landform end") != std::string::npos) continue;
        std::fprintf(stderr, "%s\n", line.c_str());
        ++reports;
    }
    return reports;
}

int fail(const std::string& text) {
    std::fprintf(stderr, "oz_make_mission: %s\n", text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return fail("usage: oz_make_mission <data folder> <make script> <mission folder>");
    std::error_code error;
    const fs::path data = fs::absolute(argv[1], error);
    const std::string folder = slashed(argv[3]);
    if (error || !fs::is_directory(data / "public")) return fail(std::string("no public folder in ") + argv[1]);
    if (folder.empty() || folder.find("..") != std::string::npos || folder[0] == '/')
        return fail("the mission folder must lie inside the public folder");

    std::string pattern = (fs::temp_directory_path() / "oz_make_mission_XXXXXX").string();
    if (!mkdtemp(pattern.data())) return fail("no scratch folder");
    const fs::path scratch = pattern;
    const fs::path written = scratch / "data" / "private" / folder;
    const fs::path link = scratch / "data" / "public";
    fs::create_directories(written, error);
    if (!error) fs::create_directory_symlink(data / "public", link, error);
    if (error) {
        fs::remove_all(scratch);
        return fail("cannot prepare the scratch folder " + scratch.string());
    }

    const fs::path here = fs::current_path();
    const fs::path log = scratch / "make.log";
    fs::current_path(scratch);
    ozResult result = oz_ok;
    g_registry.log.open_stream(log.string().c_str());
    {
        ozMakeFilename script;
        script.set(argv[2]);
        result = script.make_script("");
    }
    g_registry.log.close();
    fs::current_path(here);
    const int reports = reports_in(log);

    int copied = 0;
    const fs::path target = data / "public" / folder;
    if (result == oz_ok && reports == 0) {
        // The folder holds what this script makes and nothing else: files
        // it no longer makes go.
        fs::create_directories(target, error);
        for (const auto& entry : fs::directory_iterator(target, error))
            if (entry.is_regular_file()) fs::remove(entry.path(), error);
        for (const auto& entry : fs::directory_iterator(written, error)) {
            if (!entry.is_regular_file()) continue;
            fs::copy_file(entry.path(), target / entry.path().filename(), fs::copy_options::overwrite_existing, error);
            if (error) break;
            ++copied;
        }
    }
    fs::remove(link);
    fs::remove_all(scratch);
    if (result != oz_ok) return fail(std::string("the make script ") + argv[2] + " does not open");
    if (reports > 0) return fail("the make script reported what went wrong; nothing was changed");
    if (error) return fail("cannot copy into " + target.string() + ": " + error.message());
    if (copied == 0) return fail("the make script wrote nothing into " + folder);
    std::printf("oz_make_mission: %d files in %s\n", copied, target.string().c_str());
    return 0;
}
