// Files of the engine. Names keep the engine's backslashes; only this layer
// turns them into the host's slashes. Reading strips a CR before LF, and a
// name that is missing as written is looked up again without regard to case,
// one path component at a time. Writing uses the name as given and creates
// no folder.
#pragma once
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

class ozSysFile {
public:
    ~ozSysFile();
    ozSysFile(const ozSysFile&) = delete;
    ozSysFile& operator=(const ozSysFile&) = delete;

    // Opens with an fopen mode ("r", "w", "a", "rb", "wb"). Null on failure,
    // with the error number kept for ozSysDialog::last_error. A name is
    // opened for reading only when it is a regular file.
    static std::unique_ptr<ozSysFile> open(const char* name, const char* mode);
    // Makes the file anew for writing, as the only one who writes it: the
    // temporary a save writes before it is renamed over its file. What
    // stands under the name (left by a run that was killed, or planted) is
    // removed first, a link itself and never what it leads to; then the
    // file is created so that no link is followed and no file that stands
    // is opened. A folder under the name, or a file made there again
    // between the two steps, is a failure: null, with the error number
    // kept.
    static std::unique_ptr<ozSysFile> create_new(const char* name);
    // The same for a host name (slashes, taken as it stands), as a stream of
    // the C library, the file made with the permissions given (before the
    // umask); null on failure, with errno set.
    static FILE* create_new_host(const std::string& host, unsigned permissions);
    // Opens a log for writing, by its name as given. Made anew (`append`
    // false), a plain file that stands under the name is removed first and
    // the log created in its place, as for a save's temporary; appended to,
    // the plain file that stands is opened, or one is made. Neither follows
    // a link nor waits for a reader: a name under which stands anything but
    // a plain file (a link, dangling or not, a named pipe, a folder, a
    // device) is refused, null with the error number kept, and nothing is
    // written there or where it leads. Appended to, a file that has another
    // name as well (a hard link put there, maybe to a file outside the
    // game's folder) is refused too.
    static std::unique_ptr<ozSysFile> open_log(const char* name, bool append);

    // Reads one line like fgets: at most size-1 bytes, the LF kept; a CR
    // before LF is dropped. False at the end of the file (buffer untouched).
    // With `cut`, a line of exactly size-1 bytes before its LF (or the end)
    // is taken whole, its LF consumed, and *cut tells whether more bytes of
    // the same line are still to come (embedded NUL bytes included).
    bool read_line(char* buffer, size_t size, bool* cut = nullptr);
    // Drops the rest of the current line, its LF included.
    void skip_line();
    // The bytes between the read position and the end of the file; -1 when
    // that cannot be told.
    long long remaining_bytes() const;
    // Binary reads and writes; the count done.
    size_t read(void* buffer, size_t bytes);
    size_t write(const void* buffer, size_t bytes);
    // Writes a NUL-terminated text; false when the write failed.
    bool write_text(const char* text);
    void rewind();
    bool at_end() const;
    // True once any write or read failed.
    bool failed() const;
    bool flush();
    // Closes; false when a write failed or the close did. Safe to call twice.
    bool close();
    const std::string& host_name() const { return host_name_; }

    static bool is_regular_file(const char* name);
    // Something stands under the name (a file, a folder, a link even to
    // nothing).
    static bool stands(const char* name);
    static bool remove(const char* name);
    static bool rename(const char* from, const char* to);
    // False for names that leave the folder they are taken under: absolute
    // names, drive letters, and names whose ".." components, resolved, climb
    // above their start ("a\..\b" stays, "a\..\..\b" leaves), with either
    // kind of separator.
    static bool is_confined(const char* name);
    // An absolute name or one with a drive letter.
    static bool is_absolute(const char* name);
    // A data name as it reads: slashes become backslashes, "." components
    // go and each ".." takes back the component before it
    // ("mission\hill\..\facility\x.txt" is "mission\facility\x.txt").
    static std::string plain_name(const char* name);
    // The host name a data name maps to: backslashes become slashes and
    // ".." components are resolved against the text before them; when
    // reading, a missing name is matched again case-insensitively.
    static std::string host_path(const char* name, bool for_reading);

private:
    ozSysFile(FILE* stream, std::string host_name, bool binary);
    FILE* stream_;
    std::string host_name_;
    bool binary_;
    bool failed_ = false;
};

// A save under way: from just before its temporary is made until its file
// is in place or the temporary is removed. The process's end at once (a
// signal that comes when the game was asked to end long before and has not
// ended, see oz_sys_end_after_saves) waits until no save is under way, so
// that it leaves no temporary behind and no file half written. A save that
// would begin once that end is decided does not begin: the process ends
// there. Each begin is ended once; any thread may save.
void oz_sys_save_begins();
void oz_sys_save_ends();
// Ends the process by the signal, as its default action does (killed by
// it), as soon as no save is under way: at once when none is, else as the
// last one ends. Safe in a signal handler; the first call's signal is the
// one the process ends by.
void oz_sys_end_after_saves(int signal_number);
