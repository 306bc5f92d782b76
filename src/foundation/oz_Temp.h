// Container templates of the engine: counted arrays of records, intrusive
// linked lists with a saved cursor, the ring joints of relation chains, and
// the one-word pointer holder.
#pragma once
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "foundation/oz.h"
#include "foundation/oz_File.h"

// Shows the null-reference stop box; used by ozPointer::checked_get.
void report_null_reference(const char* file, int line);

// The bytes of every array's element block.
extern ozCounter g_array_counter;

namespace oz_temp_detail {
inline constexpr char kSource[] = "inc\\oz_Temp";
}

// One word holding an object's address, or none.
template <class T>
class ozPointer {
public:
    ozPointer() = default;
    T* get() const { return pointer_; }
    void set(T* pointer) { pointer_ = pointer; }
    void clear() { pointer_ = nullptr; }
    bool is_set() const { return pointer_ != nullptr; }
    // The address; a stop box first when none is held.
    T* checked_get(const char* file = "?", int line = 0) const {
        if (!pointer_) report_null_reference(file, line);
        return pointer_;
    }

private:
    T* pointer_ = nullptr;
};

// The empty base of classes that are referred to.
class ozRefer : public virtual ozClass {
public:
    ozRefer() : ozClass(ozk_refer) {}
};

// ---------------------------------------------------------------------------
// Counted arrays

// A fixed-size table of records of class T: one block of count elements,
// read and written as a header line carrying the count followed by one line
// per element. Each array class gives the kind and its header format; the
// block's bytes are counted in "array".
template <class T>
class ozArray : public ozStoreable, public virtual ozClass {
public:
    // The most-derived array class builds the virtual base with its kind.
    ozArray() : ozClass(ozk_default) {}
    ozArray(const ozArray& other) : ozClass(other), ozStoreable(other) { assign(other); }
    ozArray(ozArray&& other) noexcept : ozClass(other), ozStoreable(other) { take(other); }
    ozArray& operator=(const ozArray& other) {
        assign(other);
        return *this;
    }
    // Moving hands the block over; the source is left empty.
    ozArray& operator=(ozArray&& other) noexcept {
        if (this != &other) {
            free();
            take(other);
        }
        return *this;
    }
    ~ozArray() override { free(); }

    const char* format(int) override { return "array:\t%d\n"; }
    using ozStoreable::print;
    using ozStoreable::scan;

    // The header's count: exactly one converted field gives "@ok", any
    // other number "@unknown" (the count unchanged). While a block is held
    // the count stays the block's and the header is refused with "@ng".
    virtual ozResult scan_header(const char* line);
    // The header with the count into the buffer, always ending in a line
    // feed; "@ng" when it does not fit.
    virtual ozResult print_header(char* buffer);
    // Reads the next line as the header ("@ng" at the end of the file), then
    // "@ok" whatever the header held.
    virtual ozResult load_header(ozHandle& handle);
    virtual ozResult save_header(ozHandle& handle);

    // Forgets the block without releasing it.
    void reset() {
        count_ = 0;
        elements_ = nullptr;
    }
    // Takes a block of count elements obtained with new T[count].
    void attach(int32_t count, T* block) {
        reset();
        if (!block || count < 0) return;
        count_ = count;
        elements_ = block;
        g_array_counter.inc(block_bytes(count));
    }
    // A block of count default elements; a second allocation is reported and
    // refused, keeping the first ("@ok"). "@ng" when no block is held after.
    ozResult alloc(int32_t count) {
        if (elements_) {
            report_errorf(oz_temp_detail::kSource, 757, "ozArray::領域(%" PRIxPTR ")に多重確保しようとしました",
                          uintptr_t(elements_));
            return oz_ok;
        }
        count_ = 0;
        if (count < 0 || size_t(count) > size_t(INT32_MAX) / sizeof(T)) return oz_ng;
        T* block = new (std::nothrow) T[size_t(count)];
        if (!block) return oz_ng;
        attach(count, block);
        return oz_ok;
    }
    // Destroys every element and releases the block; harmless when empty.
    void free() {
        if (elements_) {
            delete[] elements_;
            g_array_counter.dec(block_bytes(count_));
        }
        reset();
    }

    int32_t count() const { return count_; }
    bool is_held() const { return elements_ != nullptr; }
    T* elements() { return elements_; }
    const T* elements() const { return elements_; }
    // Element i, or none outside 0 .. count - 1.
    T* at(int32_t i) { return elements_ && i >= 0 && i < count_ ? elements_ + i : nullptr; }
    const T* at(int32_t i) const { return elements_ && i >= 0 && i < count_ ? elements_ + i : nullptr; }

    // Makes this a copy of the other array, element by element. A source
    // without elements leaves this empty; onto a held block the second
    // allocation is reported and only the elements that fit are copied.
    ozResult assign(const ozArray& other) {
        if (&other == this) return oz_ok;
        if (other.count_ < 1 || !other.elements_) {
            free();
            return oz_ok;
        }
        const ozResult allocated = alloc(other.count_);
        if (oz_failed(allocated)) return allocated;
        const int32_t n = count_ < other.count_ ? count_ : other.count_;
        for (int32_t k = 0; k < n; ++k) elements_[k] = other.elements_[k];
        return oz_ok;
    }

    // Reads the array whose header is the handle's current line and whose
    // elements are the lines after it: "@unknown" (nothing changed) for the
    // header of another record; "@ng" for a bad header, a block that cannot
    // be had, a count below 0, or a file that ends, or a line of another
    // record that comes, before the count is reached (the elements read
    // stay, the others keep their defaults; that line stays the handle's
    // current one); an element line its class refuses ends the scan with
    // that class's answer. A count below 0, a count the lines do not reach
    // and a line that is no element (refused "@unknown" without a report of
    // the class's own) are reported with the file and the line (the
    // header's line once the file has ended). An array that already holds
    // a block is not read again: the second allocation is reported, "@ng".
    ozResult scan(ozHandle& handle);
    // Is the line one of another record, which no element line can be? An
    // array whose file holds other records says so; by default every line
    // after the header is an element's.
    virtual bool is_other_record(const char* line) {
        (void)line;
        return false;
    }
    // Reads the next line, then scans from it.
    ozResult load(ozHandle& handle);
    // The header, then one line per element. An element that cannot be
    // printed ends the output with its failure ("@ng" for an answer without
    // the failure bit): a cut array is never reported as written.
    ozResult print(ozHandle& handle);
    ozResult save(ozHandle& handle);

protected:
    static int32_t block_bytes(int32_t count) { return int32_t(int64_t(count) * int64_t(sizeof(T))); }

    int32_t count_ = 0;
    T* elements_ = nullptr;

private:
    void take(ozArray& other) {
        count_ = other.count_;
        elements_ = other.elements_;
        other.reset();
    }
};

template <class T>
ozResult ozArray<T>::scan_header(const char* line) {
    if (elements_) return oz_ng;
    int32_t count = 0;
    if (scan_fields(line, format(0), count) != 1) return oz_unknown;
    count_ = count;
    return oz_ok;
}

template <class T>
ozResult ozArray<T>::print_header(char* buffer) {
    const ozResult printed = print_fields(buffer, oz_line_size, format(0), count_);
    if (printed != oz_ok) return oz_ng;
    // Headers whose format has no line feed get one, so that the first
    // element starts a line of its own.
    const size_t length = string_length(buffer);
    if (length == 0 || buffer[length - 1] != '\n') {
        if (length + 1 >= oz_line_size) {
            buffer[0] = 0;
            return oz_ng;
        }
        buffer[length] = '\n';
        buffer[length + 1] = 0;
    }
    return oz_ok;
}

template <class T>
ozResult ozArray<T>::load_header(ozHandle& handle) {
    if (handle.read() != oz_ok) return oz_ng;
    scan_header(ozHandle::line_buffer());
    return oz_ok;
}

template <class T>
ozResult ozArray<T>::save_header(ozHandle& handle) {
    if (print_header(ozHandle::line_buffer()) != oz_ok) return oz_ng;
    return handle.write_line();
}

namespace oz_temp_detail {
// The report of a count the lines do not reach: the element that has no
// line (from 0), the count and the line buffer, placed at `place` when one
// is given ("file(line)", as reading_place gives it), else where the file
// is read now. Answers "@ng".
inline ozResult report_short_array(int32_t missing, int32_t count, const char* place) {
    const ozReportPlace at(place);
    format_message("配列[%d/%d]の書式異常:%s", int(missing), int(count), ozHandle::line_buffer());
    report_error(kSource, 660, message_buffer());
    return oz_ng;
}

// An element line its class refused (the line buffer), `answer` the
// class's answer: a line that is no element ("@unknown") is reported as
// the count the lines do not reach is, where the file is read now, unless
// the class reported it itself (the reports before its scan were
// `reports`). Answers `answer`.
inline ozResult report_refused_element(ozResult answer, int32_t index, int32_t count, int reports) {
    if (answer == oz_unknown && report_count() == reports) report_short_array(index, count, nullptr);
    return answer;
}
}  // namespace oz_temp_detail

// The report of an array's header line that cannot be read (its count no
// number, or a field after it missing), with the line (its line feed left
// out), made where the file is read now. Answers "@ng".
ozResult report_bad_array_header(const char* line);
// A header line that holds more after its fields ("input_assigns:\t16 zz")
// is reported with that text, where the file is read now; its fields are
// taken.
void report_array_header_rest(const char* format, const char* line);

template <class T>
ozResult ozArray<T>::scan(ozHandle& handle) {
    using oz_temp_detail::report_refused_element;
    using oz_temp_detail::report_short_array;
    char* line = ozHandle::line_buffer();
    if (match(line) != oz_ok) return oz_unknown;
    if (elements_) {
        report_errorf(oz_temp_detail::kSource, 757, "ozArray::領域(%" PRIxPTR ")に多重確保しようとしました",
                      uintptr_t(elements_));
        return oz_ng;
    }
    {
        // A header its class refuses with a report of its own is not
        // reported twice.
        const int reports = report_count();
        if (scan_header(line) != oz_ok) {
            if (report_count() == reports) report_bad_array_header(line);
            return oz_ng;
        }
        report_array_header_rest(format(0), line);
    }
    const int32_t wanted = count_;
    if (wanted < 0) {
        count_ = 0;
        return report_short_array(0, wanted, nullptr);
    }
    // Where the header stands, which a report names once the file has
    // ended.
    char header[oz_buffer_size];
    if (!reading_place(header, sizeof header)) header[0] = 0;
    if (size_t(wanted) <= size_t(INT32_MAX) / sizeof(T) && int64_t(wanted) <= handle.line_bound()) {
        // The file can hold the lines: one block, each line read into its
        // element as it comes.
        if (oz_failed(alloc(wanted)) || !elements_) return oz_ng;
        for (int32_t i = 0; i < count_; ++i) {
            if (handle.read() != oz_ok) return report_short_array(i, count_, header);
            if (is_other_record(line)) return report_short_array(i, count_, nullptr);
            const int reports = report_count();
            const ozResult r = elements_[i].scan(line);
            if (r != oz_ok) return report_refused_element(r, i, count_, reports);
        }
        return oz_ok;
    }
    // A header that claims more lines than the file holds (only includes
    // could still bring them), or more than any block holds: the lines are
    // gathered first and the block is sized to the lines there are, so a
    // wrong count costs no memory.
    // Each line with where it stands, which the reports of its element
    // name.
    std::vector<std::string> lines;
    std::vector<std::string> places;
    bool ended = false;
    bool interrupted = false;
    while (int64_t(lines.size()) < int64_t(wanted)) {
        if (handle.read() != oz_ok) {
            ended = true;
            break;
        }
        if (is_other_record(line)) {
            interrupted = true;
            break;
        }
        lines.emplace_back(line);
        char place[oz_buffer_size];
        places.emplace_back(reading_place(place, sizeof place) ? place : "");
    }
    char last[oz_line_size];
    string_copy(last, line, sizeof last);
    count_ = 0;
    if (lines.size() > size_t(INT32_MAX) / sizeof(T)) return oz_ng;
    if (oz_failed(alloc(int32_t(lines.size()))) || !elements_) return oz_ng;
    for (int32_t i = 0; i < count_; ++i) {
        string_copy(line, lines[size_t(i)].c_str(), oz_line_size);
        const ozReportPlace at(places[size_t(i)].c_str());
        const int reports = report_count();
        const ozResult r = elements_[i].scan(line);
        if (r != oz_ok) return report_refused_element(r, i, wanted, reports);
    }
    if (ended || interrupted) {
        string_copy(line, last, oz_line_size);
        return report_short_array(count_, wanted, ended ? header : nullptr);
    }
    return oz_ok;
}

template <class T>
ozResult ozArray<T>::load(ozHandle& handle) {
    if (handle.read() != oz_ok) return oz_ng;
    return scan(handle);
}

template <class T>
ozResult ozArray<T>::print(ozHandle& handle) {
    if (save_header(handle) != oz_ok) return oz_ng;
    char* line = ozHandle::line_buffer();
    for (int32_t i = 0; i < count_; ++i) {
        const ozResult printed = elements_[i].print(line);
        if (printed != oz_ok) return oz_failed(printed) ? printed : oz_ng;
        if (handle.write_line() != oz_ok) return oz_ng;
    }
    return oz_ok;
}

template <class T>
ozResult ozArray<T>::save(ozHandle& handle) {
    return print(handle);
}

// ---------------------------------------------------------------------------
// Linked lists

// The link member of every element that can stand in a list: the addresses
// of the neighbouring elements themselves. A node with neither is detached.
class ozLinkNode {
public:
    ozLinkNode() = default;
    // A copy of an element is in no list.
    ozLinkNode(const ozLinkNode&) {}
    ozLinkNode& operator=(const ozLinkNode& other) {
        previous_ = other.previous_;
        next_ = other.next_;
        return *this;
    }
    // A node destroyed while joined is reported, not repaired.
    virtual ~ozLinkNode() {
        if (previous_) report_error(oz_temp_detail::kSource, 895, "previousへのjointが未解消です");
        if (next_) report_error(oz_temp_detail::kSource, 897, "nextへのjointが未解消です");
    }

    void reset() {
        previous_ = nullptr;
        next_ = nullptr;
    }
    void* previous() const { return previous_; }
    void* next() const { return next_; }
    bool is_detached() const { return !previous_ && !next_; }
    void set_previous(void* element) { previous_ = element; }
    void set_next(void* element) { next_ = element; }

private:
    void* previous_ = nullptr;
    void* next_ = nullptr;
};

// How a list finds an element's node and name; an element class with its
// node or name elsewhere specialises this.
template <class T>
struct ozLinkAccess {
    static ozLinkNode& node(T& element) { return element.link; }
    static const auto& name(const T& element) { return element.name; }
};

// An intrusive doubly linked list that owns its elements: releasing the list
// destroys them, taking one out leaves it to its owner. A saved cursor makes
// walks by rising index cheap; appends, insertions and checked removals are
// bracketed by a consistency check that reports a damaged list and refuses
// the change.
template <class T, class Access = ozLinkAccess<T>>
class ozLink : public ozStoreable, public virtual ozClass {
public:
    explicit ozLink(int32_t kind) : ozClass(kind) {}
    // Two lists never own the same elements.
    ozLink(const ozLink&) = delete;
    ozLink& operator=(const ozLink&) = delete;
    // Moving hands the elements over; the source is left empty.
    ozLink& operator=(ozLink&& other) noexcept {
        if (this != &other) {
            release_all();
            first_ = other.first_;
            last_ = other.last_;
            save_index_ = other.save_index_;
            save_ptr_ = other.save_ptr_;
            other.reset();
        }
        return *this;
    }
    ~ozLink() override { release_all(); }

    static ozLinkNode& node(T* element) { return Access::node(*element); }
    static T* next_of(T* element) { return static_cast<T*>(node(element).next()); }
    static T* previous_of(T* element) { return static_cast<T*>(node(element).previous()); }

    // Joins a before b (either may be none); an element joined to itself
    // answers "@ng" and changes nothing.
    static ozResult joint(T* a, T* b) {
        if (a) {
            if (a == b) return oz_ng;
            node(a).set_next(b);
        }
        if (b) node(b).set_previous(a);
        return oz_ok;
    }
    // Joins the element's neighbours to each other and detaches it.
    static void detach(T* element) {
        joint(previous_of(element), next_of(element));
        node(element).reset();
    }

    void reset() {
        first_ = nullptr;
        last_ = nullptr;
        reset_cursor();
    }
    void reset_cursor() {
        save_index_ = -1;
        save_ptr_ = nullptr;
    }
    T* first() const { return first_; }
    T* last() const { return last_; }
    bool is_empty() const { return first_ == nullptr; }

    ozResult append(T* element) {
        if (!check()) return oz_ng;
        if (!element) return oz_unknown;
        node(element).reset();
        if (first_) {
            joint(last_, element);
        } else {
            first_ = element;
        }
        last_ = element;
        reset_cursor();
        return check() ? oz_ok : oz_ng;
    }

    ozResult insert_after(T* anchor, T* element) {
        if (!check()) return oz_ng;
        if (!anchor || !element) return oz_unknown;
        node(element).reset();
        T* after = next_of(anchor);
        if (!after) last_ = element;
        joint(anchor, element);
        joint(element, after);
        reset_cursor();
        return check() ? oz_ok : oz_ng;
    }

    // Takes a member out without destroying it.
    ozResult remove_checked(T* element) {
        if (!check()) return oz_ng;
        if (index_of(element) == -1) return oz_unknown;
        unlink(element);
        reset_cursor();
        return check() ? oz_ok : oz_ng;
    }
    ozResult remove_member(T* element) { return remove_checked(element); }

    // Takes the element out without a check; the cursor is left to the
    // caller to reset.
    void unlink(T* element) {
        if (first_ == element) first_ = next_of(element);
        if (last_ == element) last_ = previous_of(element);
        detach(element);
    }

    int32_t index_of(const T* element) const {
        if (!element) return -1;
        int32_t index = 0;
        for (T* e = first_; e; e = next_of(e), ++index)
            if (e == element) return index;
        return -1;
    }
    int32_t index_of_node(const T* element) const { return index_of(element); }

    // The element at position i, or none; the cursor stays where the walk
    // stopped (and is cleared when it ran past the end).
    T* at(int32_t i) {
        if (i < 0) return nullptr;
        if (i == save_index_ && save_ptr_) return save_ptr_;
        if (!(i >= save_index_ && save_ptr_ && save_index_ != -1)) {
            save_index_ = 0;
            save_ptr_ = first_;
        }
        while (save_ptr_ && save_index_ < i) {
            save_ptr_ = next_of(save_ptr_);
            ++save_index_;
        }
        T* found = save_ptr_;
        if (!found) reset_cursor();
        return found;
    }

    int32_t count() const {
        int32_t n = 0;
        for (T* e = first_; e; e = next_of(e)) ++n;
        return n;
    }

    // The first element whose name is set and equal to the text.
    T* find(const char* text) const {
        if (!text) return nullptr;
        for (T* e = first_; e; e = next_of(e)) {
            const auto& name = Access::name(*e);
            if (name.is_set() && string_compare(name.c_str(), text) == 0) return e;
        }
        return nullptr;
    }
    // The position of the first element named by the text; an unset name is
    // reported by its reader and compares as an empty text.
    int32_t find_index(const char* text) const {
        if (!text) return -1;
        int32_t index = 0;
        for (T* e = first_; e; e = next_of(e), ++index)
            if (string_compare(Access::name(*e).c_str(), text) == 0) return index;
        return -1;
    }

    // Every element's save in order; the first non-zero answer ends it.
    ozResult save_each(ozHandle* handle) {
        if (!handle) return oz_unknown;
        for (T* e = first_; e; e = next_of(e)) {
            const ozResult r = e->save(*handle);
            if (r != oz_ok) return r;
        }
        return oz_ok;
    }

    // The per-frame passes: each element's operation in order (its next
    // taken first). "@finish" takes the element out (alive, for its owner);
    // a failure ends the pass and is answered.
    template <class A>
    ozResult exec(A argument) {
        return pass([&](T& e) { return e.exec(argument); }, 1422, false);
    }
    // The motion and hit passes over weapons in flight.
    template <class A>
    ozResult exec_motion(A argument) {
        return pass([&](T& e) { return e.exec(argument); }, 1454, false);
    }
    template <class A>
    ozResult exec_hit(A argument) {
        return pass([&](T& e) { return e.hit(argument); }, 1520, false);
    }
    // The pass over trails and smoke: a finished element is also destroyed.
    template <class A>
    ozResult exec_trails(A argument) {
        return pass([&](T& e) { return e.exec(argument); }, 1486, true);
    }

    // The sum of an element query over all elements.
    template <class A>
    uint32_t sum(A argument) const {
        uint32_t total = 0;
        for (T* e = first_; e; e = next_of(e)) total += uint32_t(e->count(argument));
        return total;
    }

    // Reads one element from the handle (a record from its current line on,
    // an array with its element lines) and appends it. The new element takes
    // over what the temporary read, so nothing is owned twice.
    ozResult scan_add(ozHandle& handle) {
        T temporary;
        ozResult r;
        if constexpr (requires(T & t, ozHandle & h) { t.scan(h); }) {
            r = temporary.scan(handle);
        } else {
            r = temporary.try_scan_lines(handle);
        }
        if (r != oz_ok) return r;
        T* element = new (std::nothrow) T;
        if (!element) return oz_ng;
        *element = std::move(temporary);
        append(element);
        return oz_ok;
    }

    // Destroys every element; the list is then empty.
    virtual void release_all() {
        T* e = first_;
        while (e) {
            T* next = next_of(e);
            unlink(e);
            delete e;
            e = next;
        }
        reset();
    }
    // Takes every element out without destroying it.
    void detach_all() {
        T* e = first_;
        while (e) {
            T* next = next_of(e);
            unlink(e);
            e = next;
        }
        reset();
    }

    // Tests the invariants, reporting the first fault found.
    bool check() const {
        using oz_temp_detail::kSource;
        if (!first_) {
            if (last_) return report_error(kSource, 994, "last_ptrが未設定です"), false;
            if (save_index_ == -1 && save_ptr_)
                return report_error(kSource, 1000, "save_indexが未設定であるにもかかわらすsave_ptrが設定されています"),
                       false;
            if (save_index_ != -1 && !save_ptr_)
                return report_error(kSource, 1005, "save_indexが設定されているにもかかわらずsave_ptrが未設定です"),
                       false;
            return true;
        }
        bool met = false;
        int32_t position = 0;
        for (T* e = first_; e; e = next_of(e), ++position) {
            if (e == save_ptr_) {
                if (position != save_index_) return report_error(kSource, 1020, "save_indexが異常です"), false;
                met = true;
            }
            if (!next_of(e) && e != last_) return report_error(kSource, 1030, "last_ptrが異常です"), false;
        }
        if (save_ptr_ && !met) return report_error(kSource, 1038, "save_ptrが異常です"), false;
        return true;
    }

    int32_t save_index() const { return save_index_; }
    T* save_ptr() const { return save_ptr_; }

private:
    template <class Op>
    ozResult pass(Op operation, int line, bool destroy_finished) {
        T* e = first_;
        while (e) {
            T* next = next_of(e);
            const ozResult r = operation(*e);
            if (r == oz_finish) {
                const ozResult removed = remove_checked(e);
                if (removed != oz_ok) {
                    report_errorf(oz_temp_detail::kSource, line, "execでのfinishに失敗しました(%x)", unsigned(removed));
                    return removed;
                }
                if (destroy_finished) delete e;
            } else if (oz_failed(r)) {
                return r;
            }
            e = next;
        }
        return oz_ok;
    }

    T* first_ = nullptr;
    T* last_ = nullptr;
    int32_t save_index_ = -1;
    T* save_ptr_ = nullptr;
};

// ---------------------------------------------------------------------------
// Ring joints of relation chains

class ozJoint;

// Three words: the joint before, a value (the owner of the joint), the
// joint after.
class ozChain {
public:
    ozChain(const ozChain&) = delete;
    ozChain& operator=(const ozChain&) = delete;
    void clear() {
        previous = nullptr;
        value = nullptr;
        next = nullptr;
    }
    // Unlinks every joint from this one along next.
    void unlink_all();

    ozJoint* previous = nullptr;
    void* value = nullptr;
    ozJoint* next = nullptr;

protected:
    // Only a joint is a chain link.
    ozChain() = default;
    ~ozChain() = default;
};

class ozJoint : public ozChain {
public:
    ozJoint() = default;
    // A copy belongs to no chain and to no owner.
    ozJoint(const ozJoint&) : ozChain() {}
    ozJoint& operator=(const ozJoint&) { return *this; }
    // Unlinks the joint; a head (no previous) unlinks its whole chain.
    ~ozJoint() {
        if (!previous) {
            unlink_all();
        } else {
            unlink();
        }
    }

    // Joins previous and next to each other and clears both.
    void unlink() {
        if (previous) previous->next = next;
        if (next) next->previous = previous;
        previous = nullptr;
        next = nullptr;
    }
    // Inserts this joint directly behind the head of a chain.
    ozResult ring(ozJoint* head) {
        if (!value) {
            report_error(oz_temp_detail::kSource, __LINE__, "ring関数がself_ptrが未設定のまま実行されました。");
            return oz_ng;
        }
        if (!head) return oz_unknown;
        previous = head;
        next = head->next;
        if (next) next->previous = this;
        head->next = this;
        return oz_ok;
    }
};

inline void ozChain::unlink_all() {
    ozJoint* joint = static_cast<ozJoint*>(this);
    while (joint) {
        ozJoint* following = joint->next;
        joint->unlink();
        joint = following;
    }
}
