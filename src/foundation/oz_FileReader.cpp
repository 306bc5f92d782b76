// Paths, data roots, the file handle with its line reader and writer, and
// the save handle.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "foundation/oz_File.h"
#include "foundation/ozGlobal.h"
#include "platform/ozSysFile.h"

namespace {

// Joins directory and file names under the data roots, reads record lines through nested includes,
// and saves through a temporary. A name is checked for staying inside its root, then composed with
// each root in turn until one opens. An open handle hands out the lines of its innermost include
// first; the caller asks afterwards whether all was read. From its first read until it closes, a
// handle stands in a shared chain of places that tells reports where they arose. A save takes its
// target's name only after the temporary has closed well.
const char kSource[] = "src\\oz";
// What a save's temporary adds to the file's name.
constexpr char kTemporarySuffix[] = ".~oz";

// The shared line buffer every record line is read into and printed into.
char g_line_buffer[oz_line_size];

// Path and file of a data file, joined as they are composed, must stay
// inside the data root they are taken under: a ".." may step back out of
// the path ("mission\hill\" and "..\facility\x.txt"), never above the
// root. An absolute file name is refused whatever the path.
bool is_inside(const char* path, const char* file) {
    if (ozSysFile::is_absolute(file)) return false;
    std::string joined = path ? path : "";
    // An empty path gets no separator: with one, "a.txt" would become "\a.txt" and no longer be a
    // relative name.
    if (!joined.empty() && joined.back() != '\\' && joined.back() != '/') joined += '\\';
    joined += file ? file : "";
    return ozSysFile::is_confined(joined.c_str());
}

void report_open_failure(const char* path, const char* file, const char* mode) {
    report_errorf(kSource, __LINE__, "パス(%s)のファイル(%s)をモード(%s)で開けません。", oz_text(path), oz_text(file),
                  oz_text(mode));
}

// A save lands below the private root: its report names that folder with
// the path, so that an empty path does not read as the game's own folder.
void report_save_failure(const char* path, const char* file) {
    // The null file leaves the composed text at the folder alone; the file's name goes to the
    // report separately.
    ozFullPath folder;
    folder.compose(g_root.private_root(), path, nullptr);
    report_open_failure(folder.text(), file, "w");
}

void report_include_failure(const char* name) {
    report_errorf(kSource, __LINE__, "ファイル(%s)のインクルード失敗", oz_text(name));
}

// The file an include line names: its token 1, which the separators end,
// the colon among them ("@include a.txt:b" opens "a.txt"; a quoted name is
// taken as it stands). `word` gets the whole word the line gives there, up
// to the next blank, which the reports show. False when the line names none.
bool include_name(const char* line, char* name, size_t name_size, char* word, size_t word_size) {
    if (word_size) word[0] = 0;
    if (get_token(line, 1, name_size, name) != oz_ok || name[0] == 0) return false;
    // The token is the fallback for the word, kept when the name is quoted or when the scan below
    // does not land on the same text.
    string_copy(word, name, word_size);
    // Where the token starts: past token 0 and the separators after it.
    const char* p = line;
    while (*p && !is_separator(static_cast<unsigned char>(*p)) && !is_quote(static_cast<unsigned char>(*p))) ++p;
    while (*p && is_separator(static_cast<unsigned char>(*p))) ++p;
    const size_t length = string_length(name);
    if (is_quote(static_cast<unsigned char>(*p)) || std::strncmp(p, name, length) != 0) return true;
    // The token stopped at a colon, or at a blank: the word goes on to the
    // next blank.
    size_t n = 0;
    // For "@include a.txt:b" the name is "a.txt" and this loop, starting at the same "a", copies
    // "a.txt:b" into the word.
    for (; *p && *p != '\t' && *p != '\n' && *p != ' ' && !is_quote(static_cast<unsigned char>(*p)) &&
           n + 1 < word_size;
         ++p)
        word[n++] = *p;
    if (word_size) word[n] = 0;
    return true;
}

// Bridges the number trimmer to a stream, which travels as the untyped context. A short write
// counts as a failure.
bool sink_to_stream(void* context, const char* bytes, size_t count) {
    return static_cast<ozSysFile*>(context)->write(bytes, count) == count;
}

}  // namespace

// ---- directory and file texts ----

void ozSeparator::append(size_t size, char* text) {
    if (!text || size == 0) return;
    const size_t length = string_length(text);
    // An empty text stays empty, so "no directory" does not turn into the root. With size 8, a
    // text of 6 characters still gets its separator (7 and the terminator), while one of 7 is left
    // as it is.
    if (length == 0 || text[length - 1] == '\\' || length + 1 > size - 1) return;
    text[length] = '\\';
    text[length + 1] = 0;
}

ozNonStoreablePath::ozNonStoreablePath(const ozNonStoreablePath& other) : ozClass(other), ozSeparator(other) {
    string_copy(text_, other.text_, sizeof text_);
}

ozNonStoreablePath& ozNonStoreablePath::operator=(const ozNonStoreablePath& other) {
    string_copy(text_, other.text_, sizeof text_);
    return *this;
}

// A null directory leaves the earlier text and counts as success. A directory that is too long is
// stored cut and answered with false, so the answer has to be looked at before the text is used.
bool ozNonStoreablePath::set(const char* directory) {
    if (!directory) return true;
    const bool whole = string_length(directory, sizeof text_) < sizeof text_;
    string_copy(text_, directory, sizeof text_);
    append(sizeof text_, text_);
    return whole;
}

ozNonStoreableFile::ozNonStoreableFile(const ozNonStoreableFile& other) : ozClass(other) {
    string_copy(text_, other.text_, sizeof text_);
}

ozNonStoreableFile& ozNonStoreableFile::operator=(const ozNonStoreableFile& other) {
    string_copy(text_, other.text_, sizeof text_);
    return *this;
}

bool ozNonStoreableFile::set(const char* file) {
    if (!file) return true;
    string_copy(text_, file, sizeof text_);
    return string_length(file, sizeof text_) < sizeof text_;
}

// ---- the path record ----

const char* ozPath::format(int) { return "path:\t%s\n"; }

ozResult ozPath::scan(const char* line) {
    // The token is as large as text_, so whatever the scan accepts also fits the member. Scanning
    // into a local keeps the earlier path when the line does not match.
    char token[sizeof text_];
    if (scan_fields(line, format(0), token) != 1) return oz_ng;
    string_copy(text_, token, sizeof text_);
    return oz_ok;
}

// The size is not passed in: `out` must have room for oz_line_size bytes.
ozResult ozPath::print(char* out) { return print_fields(out, oz_line_size, format(0), text_); }

ozResult ozPath::save(ozHandle& handle) {
    // A path that was not set writes no line at all, and that is a success.
    if (!is_set()) return oz_ok;
    return handle.write_fields(format(0), text_);
}

// ---- full paths ----

ozFullPath::ozFullPath(const ozFullPath& other)
    : ozClass(other), directory_(other.directory_), file_(other.file_), resolved_(other.resolved_) {
    string_copy(composed_, other.composed_, sizeof composed_);
}

// relative_ is left out here and in the copy constructor, because relative() builds it anew at
// each call.
ozFullPath& ozFullPath::operator=(const ozFullPath& other) {
    directory_ = other.directory_;
    file_ = other.file_;
    string_copy(composed_, other.composed_, sizeof composed_);
    resolved_ = other.resolved_;
    return *this;
}

const char* ozFullPath::format(int) { return "fullpath:\t%s\n"; }

void ozFullPath::clear() {
    directory_.clear();
    file_.clear();
    composed_[0] = 0;
    resolved_ = false;
}

// Null parts are skipped, and the parts present are joined with one backslash between them:
// "data", "maps" and "a.txt" give "data\maps\a.txt". False means that some part was cut. The cut
// text stays in composed_, so a caller must not open it after a false answer.
bool ozFullPath::compose(const char* root, const char* path, const char* file) {
    clear();
    bool whole = true;
    if (root) {
        if (string_length(root, sizeof composed_) >= sizeof composed_) whole = false;
        string_copy(composed_, root, sizeof composed_);
        const size_t length = string_length(composed_);
        if (length && composed_[length - 1] != '\\') {
            if (length + 1 >= sizeof composed_) whole = false;
            string_append(composed_, "\\", sizeof composed_);
        }
    }
    if (path) {
        if (!directory_.set(path)) whole = false;
        const size_t before = string_length(composed_);
        // string_append answers the length it reached; anything short of the sum of both lengths
        // means the directory was cut.
        if (string_append(composed_, directory_.text(), sizeof composed_) != before + string_length(directory_.text()))
            whole = false;
        const size_t length = string_length(composed_);
        // This catches a directory that filled its own buffer and so got no separator from set.
        // When composed_ is still empty nothing is added, which keeps a bare file name relative.
        if (length && composed_[length - 1] != '\\') {
            if (length + 1 >= sizeof composed_) whole = false;
            string_append(composed_, "\\", sizeof composed_);
        }
    }
    if (file) {
        if (!file_.set(file)) whole = false;
        const size_t before = string_length(composed_);
        if (string_append(composed_, file_.text(), sizeof composed_) != before + string_length(file_.text()))
            whole = false;
    }
    return whole;
}

// The text lives in this object and is overwritten by the next call.
const char* ozFullPath::relative() {
    string_copy(relative_, directory_.text(), sizeof relative_);
    string_append(relative_, file_.text(), sizeof relative_);
    return relative_;
}

ozResult ozFullPath::resolve(const char* path, const char* file) {
    if (is_inside(path, file)) {
        // The order is the precedence: a file in the private root hides one of the same name in
        // the public root, and that one hides the protected one.
        const char* roots[3] = {g_root.private_root(), g_root.public_root(), g_root.protected_root()};
        for (const char* root : roots) {
            // A root under which the name would be cut is passed over, so a shortened name is not
            // mistaken for the file asked for.
            if (!compose(root, path, file)) continue;
            // The file is opened only to learn whether it can be read; the stream is not kept.
            if (ozSysFile::open(composed_, "r")) {
                resolved_ = true;
                return oz_ok;
            }
        }
    }
    clear();
    return oz_unknown;
}

// ---- the stream holder ----

ozFileHolder::ozFileHolder() = default;
ozFileHolder::~ozFileHolder() { close(); }

// A null argument is refused before the old stream is touched. Otherwise the old stream is closed
// first, even if the new one then fails to open.
bool ozFileHolder::open(const char* name, const char* mode) {
    if (!name || !mode) return false;
    close();
    stream_ = ozSysFile::open(name, mode);
    return stream_ != nullptr;
}

bool ozFileHolder::create_new(const char* name) {
    if (!name) return false;
    close();
    stream_ = ozSysFile::create_new(name);
    return stream_ != nullptr;
}

ozResult ozFileHolder::write(const char* text) {
    if (!stream_) return oz_unknown;
    // Text goes out through the number trimmer, so "1.500\n" reaches the file as "1.5\n". No
    // stream gives oz_unknown and a failed write oz_ng; the callers report only the latter.
    return trim_numbers_to(text, sink_to_stream, stream_.get()) ? oz_ok : oz_ng;
}

ozResult ozFileHolder::close() {
    if (!stream_) return oz_unknown;
    const bool ok = stream_->close();
    // The stream is released even when closing failed, so a second close answers oz_unknown and
    // does not repeat the failure.
    stream_.reset();
    return ok ? oz_ok : oz_ng;
}

// ---- handles ----

char* ozHandle::line_buffer() { return g_line_buffer; }

ozHandle::ozHandle(const char* path, const char* file, const char* mode) : ozClass(ozk_handle) {
    if (is_inside(path, file)) {
        const char* roots[3] = {g_root.private_root(), g_root.public_root(), g_root.protected_root()};
        for (const char* root : roots) {
            // The same order of roots as in resolve, but with the caller's mode. One root failing
            // is not yet an error; the report comes once, after the last.
            if (compose(root, path, file) && holder_.open(composed_, mode)) {
                resolved_ = true;
                return;
            }
        }
    }
    report_open_failure(path, file, mode);
}

ozHandle::ozHandle(const char* name, const char* mode) : ozClass(ozk_handle) {
    compose(nullptr, nullptr, name);
    // compose passes the name through file_, which has its own size limit. Copying it again lets
    // composed_ hold as much of the name as its own size allows.
    string_copy(composed_, name, sizeof composed_);
    holder_.open(name, mode);
}

ozHandle::ozHandle(const char* root, const char* path, const char* file, const char* mode) : ozClass(ozk_handle) {
    // Only the root given is tried. A failure is silent here, so the caller has to ask whether the
    // handle is open.
    if (is_inside(path, file) && compose(root, path, file)) holder_.open(composed_, mode);
}

ozHandle::ozHandle(ozNoOpen) : ozClass(ozk_handle) {}

// ---- where reports are made ----

namespace {
// The innermost place of the chain.
ozPlaceLink* g_innermost = nullptr;
}  // namespace

const ozPlaceLink* innermost_place() { return g_innermost; }

// Makes this place the innermost one. Leaving first keeps a link from standing in the chain twice,
// which would close the chain into a loop.
void ozPlaceLink::raise() {
    if (g_innermost == this) return;
    leave();
    outer_ = g_innermost;
    g_innermost = this;
    linked_ = true;
}

void ozPlaceLink::leave() {
    if (!linked_) return;
    // `at` is the address of the pointer that leads to each link, so the head needs no case of its
    // own. With C, B, A from the inside out, B leaving makes C point to A.
    for (ozPlaceLink** at = &g_innermost; *at; at = &(*at)->outer_) {
        if (*at == this) {
            *at = outer_;
            break;
        }
    }
    outer_ = nullptr;
    linked_ = false;
}

ozReportPlace::ozReportPlace(const char* file) {
    if (!file || !file[0]) return;
    // The name is copied because the link keeps only a pointer, which must stay good for as long
    // as the place is in the chain.
    string_copy(file_, file, sizeof file_);
    link_.file = file_;
    link_.raise();
}

void reading_place_or(char* out, size_t size, const char* file) {
    if (!reading_place(out, size)) string_copy(out, file, size);
}

const char* reading_file() {
    const ozPlaceLink* place = innermost_place();
    if (!place) return nullptr;
    return place->handle ? place->handle->text() : place->file;
}

bool reading_place(char* out, size_t size) {
    const ozPlaceLink* place = innermost_place();
    if (!place || !out || size == 0) return false;
    // The reporter asks: printed here without the bounded printer, whose
    // own failures are reports.
    const ozHandle* handle = place->handle;
    int n;
    // A line number is given once a line was read and until the end is met, as in "a.txt(12)".
    // Before the first read, after a rewind and at the end only the name is given.
    if (handle && !handle->at_end() && handle->line_number() > 0)
        n = std::snprintf(out, size, "%s(%d)", handle->text(), int(handle->line_number()));
    else
        n = std::snprintf(out, size, "%s", oz_text(reading_file()));
    // A place that does not fit is emptied and refused, not shown cut; reading_place_or then falls
    // back on the caller's file name.
    if (n < 0 || size_t(n) >= size) {
        out[0] = 0;
        return false;
    }
    return true;
}

ozHandle::~ozHandle() {
    // The chain holds a bare pointer to this place, so it must be out before the object goes.
    place_.leave();
    delete nested_;
    nested_ = nullptr;
    ozHandle::close();
    clear();
}

// The buffer is shared by all handles: the line must be used or copied before another one is read
// or printed into it.
ozResult ozHandle::read() { return read_line(oz_line_size, g_line_buffer); }

ozResult ozHandle::open_include(const char* name, const char* word) {
    if (depth_ >= oz_include_limit) {
        report_include_failure(word);
        return oz_unknown;
    }
    // The empty path means an include is looked up from the data roots, not from the folder of the
    // file that names it.
    ozHandle* include = new (std::nothrow) ozHandle("", name, "r");
    if (!include) return oz_ng;
    include->parent_ = this;
    include->depth_ = depth_ + 1;
    // The watcher goes along, so lines too long inside an include reach the same listener.
    include->watch_long_lines(watcher_, watch_context_);
    bool refused = !include->is_open();
    if (!refused) {
        // A file that includes itself, at any depth, is refused.
        const std::string& host = include->holder_.stream()->host_name();
        // Only the chain of open parents is compared. The same file may therefore be included
        // twice in a row, since the first one is closed before the second opens.
        for (const ozHandle* outer = this; outer && !refused; outer = outer->parent_) {
            if (outer->holder_.is_open() && outer->holder_.stream()->host_name() == host) refused = true;
        }
    }
    if (refused) {
        report_include_failure(word);
        delete include;
        return oz_unknown;
    }
    // From here this handle owns the include and deletes it at its end, at a rewind, at a close or
    // in the destructor.
    nested_ = include;
    return oz_ok;
}

ozResult ozHandle::read_line(size_t size, char* buffer) {
    // Under two bytes there is no room for a character and its terminator.
    if (!buffer || size < 2) return oz_unknown;
    // From its first read until it closes, this file is where reports are
    // made (an include read from it goes inside it).
    if (holder_.is_open()) {
        place_.handle = this;
        place_.raise();
    }
    for (;;) {
        if (nested_) {
            if (nested_->read_line(size, buffer) == oz_ok) return oz_ok;
            // What the include lost is lost to this file too.
            if (!nested_->read_whole()) whole_ = false;
            // Whatever ended the include, reading goes on after its include line. If A includes B
            // and B names a missing C, B ends there, while A is read to its end but no longer
            // counts as whole.
            delete nested_;
            nested_ = nullptr;
        }
        bool cut = false;
        ozSysFile* stream = holder_.stream();
        if (!stream || !stream->read_line(buffer, size, &cut)) {
            // Both cases answer oz_unknown. Only the flags tell a regular end from a read that
            // failed, so a caller that needs all the records must ask read_whole.
            if (!stream || stream->failed()) {
                whole_ = false;
            } else {
                at_end_ = true;
            }
            return oz_unknown;
        }
        // Comments, empty lines and lines too long count as well, so the number matches the line
        // in the file. An include counts its own lines.
        ++line_number_;
        if (cut) {
            // Its pieces would each be read as a line: the whole line goes.
            const bool comment = buffer[0] == '#';
            if (!comment && watcher_) watcher_(watch_context_, buffer);
            stream->skip_line();
            // A comment carries no record, so losing a long one does not spoil the file.
            if (!comment) whole_ = false;
            report_errorf(kSource, __LINE__, "ファイル(%s)の%d行目が長すぎるため読み飛ばしました(最大%d文字)",
                          composed_, int(line_number_), int(size - 1));
            continue;
        }
        const char first = buffer[0];
        // Empty means nothing but the newline; a line of blanks goes to the caller.
        if (first == '\n' || first == '#') continue;
        if (first != '@' || !string_find(buffer, "@include")) return oz_ok;
        // A failed include ends this file, which then did not read whole.
        char name[oz_line_size];
        char word[oz_line_size];
        if (!include_name(buffer, name, sizeof name, word, sizeof word)) {
            whole_ = false;
            return oz_unknown;
        }
        // On success nothing is returned yet: the loop turns and takes its next line from the
        // include.
        const ozResult opened = open_include(name, word);
        if (opened != oz_ok) {
            whole_ = false;
            // oz_ng is kept for an include that could not be allocated; a refused or missing one
            // gives oz_unknown.
            return opened == oz_ng ? oz_ng : oz_unknown;
        }
    }
}

int64_t ozHandle::line_bound() const {
    int64_t lines = 0;
    for (const ozHandle* h = this; h; h = h->nested_) {
        if (!h->holder_.is_open()) continue;
        const long long left = h->holder_.stream()->remaining_bytes();
        if (left < 0) return INT64_MAX;
        // Empty lines are not handed out, so a line takes at least two bytes, and the last may
        // lack its newline. Five bytes, "a\nb\nc", give (5 + 1) / 2 = 3. Only streams open now are
        // counted; an include line further on adds nothing yet.
        lines += (int64_t(left) + 1) / 2;
    }
    return lines;
}

void ozHandle::report_write_failure() {
    // One report per handle, however many of its writes fail.
    if (write_reported_) return;
    write_reported_ = true;
    report_errorf(kSource, __LINE__, "ファイル(%s)への書き込みに失敗しました", composed_);
}

ozResult ozHandle::write_text(const char* text) {
    const ozResult written = holder_.write(text);
    if (written == oz_ng) report_write_failure();
    return written;
}

ozResult ozHandle::write_line() { return write_text(g_line_buffer); }

void ozHandle::rewind() {
    // The include has to go, since its line will be read again from the top and opens it anew.
    delete nested_;
    nested_ = nullptr;
    line_number_ = 0;
    at_end_ = false;
    whole_ = true;
    if (holder_.is_open()) holder_.stream()->rewind();
}

size_t ozHandle::read_bytes(void* buffer, size_t bytes) {
    if (!holder_.is_open() || !buffer) return 0;
    return holder_.stream()->read(buffer, bytes);
}

size_t ozHandle::write_bytes(const void* buffer, size_t bytes) {
    if (!holder_.is_open() || !buffer) return 0;
    // Raw bytes go past the number trimmer, which would alter binary data.
    const size_t done = holder_.stream()->write(buffer, bytes);
    if (done != bytes) report_write_failure();
    return done;
}

ozResult ozHandle::close() {
    place_.leave();
    delete nested_;
    nested_ = nullptr;
    const ozResult closed = holder_.close();
    if (closed == oz_ng) report_write_failure();
    return closed;
}

// ---- the save handle ----

ozSaveHandle::ozSaveHandle(const char* path, const char* file) : ozClass(ozk_save_handle), ozHandle(ozNoOpen{}) {
    // The order matters: the temporary is created only for a name that is confined, whole and not
    // empty. Saves go to the private root alone.
    if (!is_inside(path, file) || !compose(g_root.private_root(), path, file) || string_length(file) == 0 ||
        !open_temporary()) {
        if (failed_name(nullptr)) {
            // The temporary's name is the one that failed.
            char temporary[oz_line_size];
            string_copy(temporary, file, sizeof temporary);
            string_append(temporary, kTemporarySuffix, sizeof temporary);
            report_save_failure(path, temporary);
        } else {
            report_save_failure(path, file);
        }
    }
}

const char* ozSaveHandle::failed_name(const char* name) const {
    // The temporary is named only when this handle is not open and something already stands under
    // that name; otherwise the caller's own name comes back.
    if (holder_.is_open() || !temporary_[0] || !ozSysFile::stands(temporary_)) return name;
    return temporary_;
}

ozSaveHandle::ozSaveHandle(ozAsGiven, const char* name) : ozClass(ozk_save_handle), ozHandle(ozNoOpen{}) {
    // A name too long is refused, because a cut one would be another file, which the rename at
    // close would then replace.
    if (!name || !name[0] || !ozSysFile::is_confined(name) || string_length(name, sizeof composed_) >= sizeof composed_)
        return;
    compose(nullptr, nullptr, name);
    string_copy(composed_, name, sizeof composed_);
    open_temporary();
}

bool ozSaveHandle::open_temporary() {
    // For "a.txt" the temporary is "a.txt.~oz" in the same folder, so the later rename does not
    // leave that folder.
    string_copy(temporary_, composed_, sizeof temporary_);
    string_append(temporary_, kTemporarySuffix, sizeof temporary_);
    oz_sys_save_begins();
    // Notes that a begin is owed an end; each way out pays it through end_saving, which does
    // nothing the second time.
    saving_ = true;
    if (!holder_.create_new(temporary_)) {
        end_saving();
        return false;
    }
    resolved_ = true;
    answer_ = oz_ok;
    return true;
}

void ozSaveHandle::end_saving() {
    if (!saving_) return;
    saving_ = false;
    oz_sys_save_ends();
}

// Going out of scope completes the save. A caller that wants to drop what it wrote must call
// abandon first.
ozSaveHandle::~ozSaveHandle() { close(); }

void ozSaveHandle::abandon() {
    if (holder_.is_open()) {
        // Closes the holder directly, without the report ozHandle::close makes, and skips the
        // rename: the existing target stays as it was.
        holder_.close();
        ozSysFile::remove(temporary_);
    }
    end_saving();
    answer_ = oz_ng;
}

ozResult ozSaveHandle::close() {
    if (!holder_.is_open()) {
        end_saving();
        // Closing again repeats the first answer, so the destructor may follow an explicit close.
        return answer_;
    }
    answer_ = ozHandle::close();
    // The temporary is closed before it is renamed, and only a good close lets it take the
    // target's name.
    if (answer_ == oz_ok && !ozSysFile::rename(temporary_, composed_)) {
        report_write_failure();
        answer_ = oz_ng;
    }
    if (answer_ != oz_ok) {
        ozSysFile::remove(temporary_);
        // Folds any other failure into oz_ng, so after an opened save the answer is either oz_ok
        // or oz_ng.
        answer_ = oz_ng;
    }
    // Comes after the rename or the removal, so the announced save covers the whole exchange.
    end_saving();
    return answer_;
}
