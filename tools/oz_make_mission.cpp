// Runs a mission's make script through the world maker and puts the files it
// writes into the public data, where a player's game finds them. The maker
// writes under the private root only, so the script runs in a scratch
// folder whose public root is the data set's own public folder. The
// scratch folder in the temporary folder is named after the mission folder
// it makes (oz_make_mission_ and a hash of the folder's full name): a run
// that is killed leaves it behind, and the next run for the same folder
// clears it before it starts its own. Each run holds a lock beside it (the
// same name and ".lock") from its start to its end, so a second run for the
// same folder waits for the first instead of clearing its scratch. What the
// maker wrote into the mission's folder there then replaces that folder
// under data/public, whole or not at all: the new files are written beside
// it and swapped in once every one is in place; the facility files it wrote
// into the folder facility beside it (shared by the landforms around it)
// join those under data/public first. A script whose commands report
// anything (a line that names no command or does not parse, a landform that
// fails its checks, a file that cannot be written) changes nothing; a folder
// that cannot take the new files is left as it was (cubes already shared
// stay, as a cube's name says its whole geometry).
//
// The swap is two renames: the old folder goes aside as ".<name>.old", then
// the new one ".<name>.new" takes its place. A run killed between them
// leaves the folder missing; the next run mends that before anything else:
// an ".old" beside the missing folder is the previous folder, whole, and is
// put back; else a ".new" that holds the mark written last, once every copy
// was checked, is whole, and the swap is finished. A ".new" without the
// mark is half written and goes. The run then does its normal work.
//   oz_make_mission <data folder> <make script> <mission folder>
// for example
//   oz_make_mission data mission\campaign2_make.txt mission\campaign2
// For tests, OZ_MAKE_MISSION_STOP=written stops the tool once the new
// folder is complete and marked, =aside once the old one was moved aside,
// as a kill at those points would; OZ_MAKE_MISSION_HOLD=<file> holds a run
// once its scratch folder is ready: it writes <file>.held, then waits (a
// minute at most) until <file> exists.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include "foundation/ozGlobal.h"
#include "maker/ozMake.h"

namespace fs = std::filesystem;

namespace {

// The file a new folder holds once every copy in it was checked; it is taken
// out again once the folder is in place.
const char kWholeMark[] = ".whole";

// The folders a swap of `target` uses beside it.
fs::path beside(const fs::path& target, const char* suffix) {
    return target.parent_path() / ("." + target.filename().string() + suffix);
}

// A test's stand-in for a kill at the named point of the swap.
void stop_at(const char* point) {
    const char* wanted = std::getenv("OZ_MAKE_MISSION_STOP");
    if (wanted && std::string(wanted) == point) {
        std::fprintf(stderr, "oz_make_mission: stopped (%s)\n", point);
        std::_Exit(3);
    }
}

// The scratch folder's name for a mission folder: the same in every run
// for the folder (FNV-1a of its full name), another for any other folder.
std::string scratch_name(const fs::path& target) {
    uint64_t hash = 0xcbf29ce484222325u;
    for (unsigned char c : target.string()) hash = (hash ^ c) * 0x100000001b3u;
    char name[40];
    std::snprintf(name, sizeof name, "oz_make_mission_%016llx", static_cast<unsigned long long>(hash));
    return name;
}

// A test's stand-in for a run that takes its time while it holds the lock.
void hold_here() {
    const char* wanted = std::getenv("OZ_MAKE_MISSION_HOLD");
    if (!wanted || !*wanted) return;
    const fs::path go(wanted);
    std::ofstream(go.string() + ".held").close();
    std::error_code error;
    for (int i = 0; i < 600 && !fs::exists(go, error); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// Takes the lock of the runs for one mission folder, waiting while another
// run holds it; the lock goes with the process. False, with the reason in
// `trouble`, when the lock file cannot be opened or locked.
bool hold_lock(const fs::path& lock, std::string& trouble) {
    // Read-only is enough to lock; a link planted under the name is refused.
    const int fd = ::open(lock.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        trouble = "cannot open the lock " + lock.string() + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EWOULDBLOCK) {
        std::fprintf(stderr, "oz_make_mission: waiting for the run that holds %s\n", lock.string().c_str());
        int locked;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked == 0) return true;
    }
    trouble = "cannot lock " + lock.string() + ": " + std::strerror(errno);
    ::close(fd);
    return false;
}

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

// Puts the files of `made` in place of the folder `target`: they are copied
// into a new folder beside it, each checked whole, and the new folder takes
// the old one's place only then (the old one's subfolders come along). On
// any failure the new folder goes and the old one stays as it was. Answers
// the number of files, or 0 with the reason in `trouble`; `kept` tells
// whether the target is as it was before the call.
int replace_folder(const fs::path& made, const fs::path& target, std::string& trouble, bool& kept) {
    kept = true;
    std::error_code error;
    const fs::path parent = target.parent_path();
    const fs::path fresh = beside(target, ".new");
    const fs::path old = beside(target, ".old");
    const bool had = fs::exists(target, error);
    if (had && !fs::is_directory(target, error)) {
        trouble = target.string() + " is not a folder";
        return 0;
    }
    if (!had && fs::exists(old, error)) {
        // The old folder is the only whole copy: never cleared away here.
        trouble = "the old folder " + old.string() + " lies beside the missing folder and was not put back";
        kept = false;
        return 0;
    }
    fs::create_directories(parent, error);
    // What an interrupted run left.
    fs::remove_all(fresh, error);
    fs::remove_all(old, error);
    error.clear();
    if (!fs::create_directory(fresh, error) || error) {
        trouble = "cannot make " + fresh.string() + ": " + error.message();
        return 0;
    }
    int copied = 0;
    for (const auto& entry : fs::directory_iterator(made, error)) {
        if (!entry.is_regular_file()) continue;
        const fs::path copy = fresh / entry.path().filename();
        fs::copy_file(entry.path(), copy, error);
        std::error_code sized;
        if (!error && fs::file_size(copy, sized) != fs::file_size(entry.path(), sized))
            error = std::make_error_code(std::errc::no_space_on_device);
        if (error) {
            trouble = "cannot write " + copy.string() + ": " + error.message();
            break;
        }
        ++copied;
    }
    if (trouble.empty() && !error && had) {
        for (const auto& entry : fs::directory_iterator(target, error)) {
            if (!entry.is_directory() || entry.is_symlink()) continue;
            fs::copy(entry.path(), fresh / entry.path().filename(), fs::copy_options::recursive, error);
            if (error) {
                trouble = "cannot copy " + entry.path().string() + ": " + error.message();
                break;
            }
        }
    }
    if (trouble.empty() && error) trouble = "cannot read " + made.string() + ": " + error.message();
    if (trouble.empty() && copied > 0) {
        // Written last: the new folder is whole.
        std::ofstream mark(fresh / kWholeMark);
        mark.close();
        if (!mark) trouble = "cannot write " + (fresh / kWholeMark).string();
    }
    bool old_aside = false;
    if (trouble.empty() && copied > 0) {
        stop_at("written");
        if (had) {
            fs::rename(target, old, error);
            old_aside = !error;
        }
        if (!error) stop_at("aside");
        if (!error) fs::rename(fresh, target, error);
        if (error) {
            trouble = "cannot put " + fresh.string() + " in place: " + error.message();
            std::error_code back;
            if (old_aside) fs::rename(old, target, back);
            if (old_aside && back) {
                // Both folders stay, whole: the next run puts the old one back.
                trouble += "; the old folder is " + old.string() + ", which the next run puts back";
                kept = false;
                return 0;
            }
        }
    }
    std::error_code ignored;
    fs::remove_all(fresh, ignored);
    if (trouble.empty()) {
        kept = false;
        fs::remove(target / kWholeMark, ignored);
        fs::remove_all(old, ignored);
    }
    return trouble.empty() ? copied : 0;
}

// Mends what a run killed in the middle of its swap left: the folder
// `target` missing with the old one or a whole new one beside it. Says what
// it found and did; answers false, with the reason in `trouble`, when the
// folder could not be put in place.
bool mend_swap(const fs::path& target, std::string& trouble) {
    std::error_code error;
    // Only a folder known to be missing is mended.
    if (fs::symlink_status(target, error).type() != fs::file_type::not_found) return true;
    const fs::path fresh = beside(target, ".new");
    const fs::path old = beside(target, ".old");
    const char* done = nullptr;
    const fs::path* found = nullptr;
    if (fs::is_directory(fs::symlink_status(old, error))) {
        found = &old;
        done = "put it back";
    } else if (fs::is_directory(fs::symlink_status(fresh, error)) &&
               fs::is_regular_file(fresh / kWholeMark, error)) {
        found = &fresh;
        done = "finished the swap";
    } else {
        return true;
    }
    error.clear();
    fs::rename(*found, target, error);
    if (error) {
        trouble = "found " + found->string() + " beside the missing folder " + target.string() +
                  " and cannot put it in place: " + error.message();
        return false;
    }
    std::error_code ignored;
    fs::remove(target / kWholeMark, ignored);
    // Whatever else lies beside it is left from the killed run.
    fs::remove_all(fresh, ignored);
    std::fprintf(stderr, "oz_make_mission: found %s beside the missing folder %s; %s\n", found->string().c_str(),
                 target.string().c_str(), done);
    return true;
}

// Adds the facility files of `made` to the folder `shared`, which the
// landforms of other missions share: a file of the same name is replaced
// (a cube's name says its whole geometry), none is removed. Each file is
// written beside its place and renamed in, so a reader never meets half a
// file. Answers the number of files, with the reason of a failure in
// `trouble`.
int share_facilities(const fs::path& made, const fs::path& shared, std::string& trouble) {
    std::error_code error;
    if (fs::is_empty(made, error) || error) return 0;
    fs::create_directories(shared, error);
    int copied = 0;
    for (const auto& entry : fs::directory_iterator(made, error)) {
        if (!entry.is_regular_file()) continue;
        const fs::path place = shared / entry.path().filename();
        const fs::path fresh = shared / ("." + entry.path().filename().string() + ".new");
        // Made anew: what stands under the name (a link goes, never what it
        // leads to) is removed, and the copy never opens a file that stands.
        fs::remove(fresh, error);
        if (!error) fs::copy_file(entry.path(), fresh, fs::copy_options::none, error);
        if (!error) fs::rename(fresh, place, error);
        if (error) {
            std::error_code ignored;
            fs::remove(fresh, ignored);
            trouble = "cannot write " + place.string() + ": " + error.message();
            return copied;
        }
        ++copied;
    }
    if (error) trouble = "cannot read " + made.string() + ": " + error.message();
    return copied;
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
    std::string folder = slashed(argv[3]);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (error || !fs::is_directory(data / "public")) return fail(std::string("no public folder in ") + argv[1]);
    if (folder.empty() || folder.find("..") != std::string::npos || folder[0] == '/')
        return fail("the mission folder must lie inside the public folder");
    const fs::path target = data / "public" / folder;
    const fs::path temporary = fs::temp_directory_path(error);
    if (error) return fail("no temporary folder: " + error.message());
    const fs::path named = fs::weakly_canonical(target, error);
    const fs::path scratch = temporary / scratch_name(error ? target : named);
    error.clear();
    // One run at a time for the folder, from here to the end.
    std::string trouble;
    if (!hold_lock(scratch.string() + ".lock", trouble)) return fail(trouble + "; nothing was done");
    // First what a killed run left: the script may read the folder.
    if (!mend_swap(target, trouble)) return fail(trouble + "; nothing else was done");

    // What a killed run left (a link in it goes, not what it leads to); the
    // folder is then made anew, and refused when anything still stands there.
    if (fs::remove_all(scratch, error) > 0 && !error)
        std::fprintf(stderr, "oz_make_mission: cleared %s, which a killed run left\n", scratch.string().c_str());
    if (!error && !fs::create_directory(scratch, error) && !error)
        error = std::make_error_code(std::errc::file_exists);
    if (error) return fail("cannot make the scratch folder " + scratch.string() + ": " + error.message());
    const fs::path written = scratch / "data" / "private" / folder;
    const fs::path facilities = written.parent_path() / "facility";
    const fs::path link = scratch / "data" / "public";
    fs::create_directories(written, error);
    if (!error) fs::create_directories(facilities, error);
    if (!error) fs::create_directory_symlink(data / "public", link, error);
    if (error) {
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
        return fail("cannot prepare the scratch folder " + scratch.string());
    }
    hold_here();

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
    bool kept = true;
    if (result == oz_ok && reports == 0) {
        // The facility files first: a mission's part files never name a
        // cube that is not there yet.
        share_facilities(facilities, target.parent_path() / "facility", trouble);
        if (trouble.empty()) copied = replace_folder(written, target, trouble, kept);
    }
    std::error_code ignored;
    fs::remove(link, ignored);
    fs::remove_all(scratch, ignored);
    if (result != oz_ok) return fail(std::string("the make script ") + argv[2] + " does not open");
    if (reports > 0) return fail("the make script reported what went wrong; the mission folder was not replaced");
    if (!trouble.empty() && !kept) return fail(trouble);
    if (!trouble.empty()) return fail(trouble + "; " + target.string() + " was left as it was");
    if (copied == 0) return fail("the make script wrote nothing into " + folder);
    std::printf("oz_make_mission: %d files in %s\n", copied, target.string().c_str());
    return 0;
}
