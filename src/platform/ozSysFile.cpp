#include "platform/ozSysFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool is_regular(const std::string& host) {
    struct stat info{};
    return ::stat(host.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool exists(const std::string& host) {
    struct stat info{};
    return ::stat(host.c_str(), &info) == 0;
}

std::string slashes(const char* name) {
    std::string host(name ? name : "");
    for (char& c : host)
        if (c == '\\') c = '/';
    return host;
}

// "." components dropped and each ".." taken back with the component before
// it, as the name reads: the file opened is the one the name's text says,
// whatever links or missing folders stand on the way ("a/../b" is "b").
// What leaves the start of a relative name stays as "..".
std::string resolved(const std::string& name, char separator) {
    const std::string dot = std::string(1, separator) + ".";
    if (name.find(dot) == std::string::npos && name.rfind(std::string(".") + separator, 0) != 0 &&
        name.rfind("..", 0) != 0)
        return name;
    const bool absolute = !name.empty() && name[0] == separator;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find(separator, start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
        } else if (part != ".." || !absolute) {
            parts.push_back(part);
        }
    }
    std::string out = absolute ? std::string(1, separator) : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    // A name ending in a separator keeps it (a folder).
    if (name.size() > 1 && name.back() == separator && !parts.empty()) out += separator;
    return out.empty() ? std::string(".") : out;
}

// Finds each missing component of the name again, ignoring case.
std::string case_fallback(const std::string& host) {
    if (host.empty() || exists(host)) return host;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= host.size()) {
        size_t slash = host.find('/', start);
        if (slash == std::string::npos) slash = host.size();
        parts.push_back(host.substr(start, slash - start));
        start = slash + 1;
    }
    std::string built = host[0] == '/' ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty()) continue;
        std::string candidate = built + part;
        if (!exists(candidate) && part != "." && part != "..") {
            DIR* dir = ::opendir(built.empty() ? "." : built.c_str());
            if (dir) {
                while (dirent* entry = ::readdir(dir)) {
                    if (::strcasecmp(entry->d_name, part.c_str()) == 0) {
                        candidate = built + entry->d_name;
                        break;
                    }
                }
                ::closedir(dir);
            }
        }
        built = candidate;
        if (i + 1 < parts.size()) built += '/';
    }
    return built;
}

}  // namespace

ozSysFile::ozSysFile(FILE* stream, std::string host_name, bool binary)
    : stream_(stream), host_name_(std::move(host_name)), binary_(binary) {}

ozSysFile::~ozSysFile() { close(); }

std::string ozSysFile::host_path(const char* name, bool for_reading) {
    std::string host = resolved(slashes(name), '/');
    return for_reading ? case_fallback(host) : host;
}

std::unique_ptr<ozSysFile> ozSysFile::open(const char* name, const char* mode) {
    if (!name || !*name || !mode) {
        errno = ENOENT;
        return nullptr;
    }
    const bool reading = mode[0] == 'r';
    const bool binary = std::strchr(mode, 'b') != nullptr;
    std::string host = host_path(name, reading);
    if (reading && !is_regular(host)) {
        errno = exists(host) ? EISDIR : ENOENT;
        return nullptr;
    }
    // Always open in binary: line ends are handled here.
    char host_mode[4] = {mode[0], 'b', 0, 0};
    if (std::strchr(mode, '+')) host_mode[2] = '+';
    FILE* stream = std::fopen(host.c_str(), host_mode);
    if (!stream) return nullptr;
    return std::unique_ptr<ozSysFile>(new ozSysFile(stream, std::move(host), binary));
}

std::unique_ptr<ozSysFile> ozSysFile::create_new(const char* name) {
    if (!name || !*name) {
        errno = ENOENT;
        return nullptr;
    }
    std::string host = host_path(name, false);
    FILE* stream = create_new_host(host, 0666);
    if (!stream) return nullptr;
    return std::unique_ptr<ozSysFile>(new ozSysFile(stream, std::move(host), false));
}

FILE* ozSysFile::create_new_host(const std::string& host, unsigned permissions) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(host.c_str(), flags, permissions);
    if (fd < 0 && errno == EEXIST) {
        // unlink takes a link or a file away and refuses a folder.
        if (::unlink(host.c_str()) != 0 && errno != ENOENT) return nullptr;
        fd = ::open(host.c_str(), flags, permissions);
    }
    if (fd < 0) return nullptr;
    FILE* stream = ::fdopen(fd, "wb");
    if (!stream) {
        const int error = errno;
        ::close(fd);
        ::unlink(host.c_str());
        errno = error;
    }
    return stream;
}

std::unique_ptr<ozSysFile> ozSysFile::open_log(const char* name, bool append) {
    if (!name || !*name) {
        errno = ENOENT;
        return nullptr;
    }
    std::string host = host_path(name, false);
    // O_NONBLOCK: a pipe with nobody reading it is refused at once rather
    // than waited on, and one with a reader is found out below.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    if (append) {
        flags |= O_APPEND;
    } else {
        struct stat standing{};
        if (::lstat(host.c_str(), &standing) == 0) {
            if (!S_ISREG(standing.st_mode)) {
                errno = S_ISLNK(standing.st_mode) ? ELOOP : S_ISDIR(standing.st_mode) ? EISDIR : EEXIST;
                return nullptr;
            }
            // The file of an earlier run goes, and a new one takes its
            // name: a hard link there keeps the file it shares unchanged.
            if (::unlink(host.c_str()) != 0 && errno != ENOENT) return nullptr;
        }
        flags |= O_EXCL;
    }
    const int fd = ::open(host.c_str(), flags, 0666);
    if (fd < 0) return nullptr;
    struct stat opened{};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        errno = EEXIST;
        return nullptr;
    }
    // The log the game made has one name: a second one is a hard link put
    // at the log's name since, which appending would write through.
    if (append && opened.st_nlink > 1) {
        ::close(fd);
        errno = EMLINK;
        return nullptr;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status != -1) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    FILE* stream = ::fdopen(fd, append ? "ab" : "wb");
    if (!stream) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    return std::unique_ptr<ozSysFile>(new ozSysFile(stream, std::move(host), false));
}

bool ozSysFile::read_line(char* buffer, size_t size, bool* cut) {
    if (cut) *cut = false;
    if (!stream_ || !buffer || size < 2) return false;
    const size_t limit = size > 0x7fffffff ? 0x7fffffff : size;
    // fgets writes its NUL into the last byte only when it filled the
    // buffer; a marker there tells a full buffer from a short line, even one
    // holding NUL bytes.
    const char kept = buffer[limit - 1];
    buffer[limit - 1] = 1;
    if (!std::fgets(buffer, int(limit), stream_)) {
        buffer[limit - 1] = kept;
        if (std::ferror(stream_)) failed_ = true;
        return false;
    }
    const bool filled = buffer[limit - 1] == 0;
    if (!filled) buffer[limit - 1] = kept;
    if (!binary_) {
        size_t length = std::strlen(buffer);
        if (length >= 2 && buffer[length - 2] == '\r' && buffer[length - 1] == '\n') {
            buffer[length - 2] = '\n';
            buffer[length - 1] = 0;
            return true;
        }
        if (length >= 1 && buffer[length - 1] == '\r') {
            // The piece ends between CR and LF: take the LF now.
            int next = std::fgetc(stream_);
            if (next == '\n') {
                buffer[length - 1] = '\n';
                return true;
            }
            if (next != EOF) std::ungetc(next, stream_);
        }
    }
    if (!cut || !filled || buffer[limit - 2] == '\n') return true;
    // A full buffer: the line is whole when its LF (or the end) comes next.
    int next = std::fgetc(stream_);
    if (next == EOF || next == '\n') return true;
    if (next == '\r' && !binary_) {
        next = std::fgetc(stream_);
        if (next == EOF || next == '\n') return true;
    }
    std::ungetc(next, stream_);
    *cut = true;
    return true;
}

void ozSysFile::skip_line() {
    if (!stream_) return;
    int c;
    while ((c = std::fgetc(stream_)) != EOF && c != '\n') {
    }
    if (c == EOF && std::ferror(stream_)) failed_ = true;
}

long long ozSysFile::remaining_bytes() const {
    if (!stream_) return 0;
    struct stat info{};
    if (::fstat(::fileno(stream_), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    const long at = std::ftell(stream_);
    if (at < 0) return -1;
    const long long left = (long long)info.st_size - at;
    return left < 0 ? 0 : left;
}

size_t ozSysFile::read(void* buffer, size_t bytes) {
    if (!stream_) return 0;
    size_t done = std::fread(buffer, 1, bytes, stream_);
    if (done < bytes && std::ferror(stream_)) failed_ = true;
    return done;
}

size_t ozSysFile::write(const void* buffer, size_t bytes) {
    if (!stream_) {
        failed_ = true;
        return 0;
    }
    size_t done = std::fwrite(buffer, 1, bytes, stream_);
    if (done < bytes) failed_ = true;
    return done;
}

bool ozSysFile::write_text(const char* text) {
    if (!text) return true;
    size_t length = std::strlen(text);
    return write(text, length) == length;
}

void ozSysFile::rewind() {
    if (stream_) std::rewind(stream_);
}

bool ozSysFile::at_end() const { return !stream_ || std::feof(stream_); }

bool ozSysFile::failed() const { return failed_ || (stream_ && std::ferror(stream_)); }

bool ozSysFile::flush() {
    if (!stream_) return false;
    if (std::fflush(stream_) != 0) failed_ = true;
    return !failed();
}

bool ozSysFile::close() {
    if (!stream_) return !failed_;
    bool ok = !failed();
    if (std::fclose(stream_) != 0) ok = false;
    stream_ = nullptr;
    if (!ok) failed_ = true;
    return ok;
}

bool ozSysFile::is_regular_file(const char* name) { return is_regular(host_path(name, true)); }

bool ozSysFile::stands(const char* name) {
    struct stat info{};
    return name && *name && ::lstat(host_path(name, false).c_str(), &info) == 0;
}

bool ozSysFile::remove(const char* name) { return ::remove(host_path(name, false).c_str()) == 0; }

bool ozSysFile::rename(const char* from, const char* to) {
    return ::rename(host_path(from, false).c_str(), host_path(to, false).c_str()) == 0;
}

std::string ozSysFile::plain_name(const char* name) {
    std::string plain(name ? name : "");
    for (char& c : plain)
        if (c == '/') c = '\\';
    return resolved(plain, '\\');
}

bool ozSysFile::is_absolute(const char* name) {
    if (!name) return false;
    if (name[0] == '/' || name[0] == '\\') return true;
    return ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z')) && name[1] == ':';
}

bool ozSysFile::is_confined(const char* name) {
    if (!name) return true;
    if (is_absolute(name)) return false;
    // Resolved, a name that climbs above its start keeps a leading "..".
    const std::string plain = plain_name(name);
    return plain != ".." && plain.rfind("..\\", 0) != 0;
}

// ---- saves under way and the end that waits for them ----

namespace {

// The saves under way, counted in the low bits; kEnding once the process
// is to end. One word, so that a save that begins and an end that is
// decided always see each other: whichever comes second knows of the first.
constexpr uint32_t kEnding = 0x80000000u;
std::atomic<uint32_t> g_saves{0};
std::atomic<int> g_end_signal{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "taken in a signal handler");

// The signal's default action, for the whole process; async-signal-safe.
[[noreturn]] void end_now() {
    const int number = g_end_signal.load();
    struct sigaction plain{};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(number, &plain, nullptr);
    // A handler of the signal holds it blocked while it runs.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
    _exit(128 + number);
}

}  // namespace

void oz_sys_save_begins() {
    if ((g_saves.fetch_add(1) & kEnding) == 0) return;
    // The end is decided: this save does not begin, and the process ends as
    // soon as the saves under way are done (one of them ends it).
    oz_sys_save_ends();
    for (;;) pause();
}

void oz_sys_save_ends() {
    const uint32_t before = g_saves.fetch_sub(1);
    if ((before & kEnding) != 0 && (before & ~kEnding) == 1) end_now();
}

void oz_sys_end_after_saves(int signal_number) {
    int none = 0;
    g_end_signal.compare_exchange_strong(none, signal_number);
    if ((g_saves.fetch_or(kEnding) & ~kEnding) == 0) end_now();
}
