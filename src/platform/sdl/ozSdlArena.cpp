/*
 * Packs vertex data into one growing buffer object per arena. A caller first reduces its vertices
 * to the distinct ones, which also numbers them from zero, then `store` copies those into a free
 * run and shifts the numbers by the run's start. `copy_` mirrors the buffer object so that growing
 * can upload everything again, and `free_` holds the unused runs, kept joined by `grow` and
 * `forget`.
 */
#include "platform/sdl/ozSdlArena.h"

#include <algorithm>
#include <cstring>

// Vertices A B A C give the indices 0 1 0 2 and the distinct bytes of A B C. Equality is bytewise,
// so padding and the sign of a zero count too.
void oz_gl_distinct_vertices(const uint8_t* vertices, uint32_t count, uint32_t stride, int colour_offset,
                             std::vector<uint8_t>* distinct, ozGlPlace* place) {
    distinct->clear();
    place->indices.assign(count, 0);
    place->one_colour = colour_offset >= 0 && count > 0;
    if (place->one_colour) std::memcpy(&place->colour, vertices + colour_offset, 4);
    // An open table of first occurrences, at most half full.
    uint32_t size = 16;
    while (size < 2 * count) size *= 2;
    // The size is a power of two, so `size - 1` masks a hash to a slot; 100 vertices get 256
    // slots. The empty slots that remain are what ends the probing below.
    std::vector<uint32_t> table(size, UINT32_MAX);
    uint32_t found_count = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* v = vertices + size_t(i) * stride;
        if (place->one_colour) {
            uint32_t c;
            std::memcpy(&c, v + colour_offset, 4);
            place->one_colour = c == place->colour;
        }
        uint64_t hash = 14695981039346656037ull;
        for (uint32_t b = 0; b < stride; ++b) hash = (hash ^ v[b]) * 1099511628211ull;
        uint32_t slot = uint32_t(hash ^ (hash >> 32)) & (size - 1);
        while (true) {
            const uint32_t first = table[slot];
            if (first == UINT32_MAX) {
                table[slot] = i;
                place->indices[i] = found_count++;
                distinct->insert(distinct->end(), v, v + stride);
                break;
            }
            // Equal slots do not prove equal vertices, so the bytes decide; a different vertex
            // moves the search one slot on, wrapping at the end.
            if (std::memcmp(vertices + size_t(first) * stride, v, stride) == 0) {
                place->indices[i] = place->indices[first];
                break;
            }
            slot = (slot + 1) & (size - 1);
        }
    }
}

void ozGlArena::release() {
    if (name_) gl_.DeleteBuffers(1, &name_);
    name_ = 0;
    capacity_ = 0;
    copy_.clear();
    free_.clear();
}

bool ozGlArena::grow(uint32_t at_least) {
    uint32_t capacity = std::max<uint32_t>(capacity_, 4096);
    while (capacity < at_least) capacity *= 2;
    if (!name_) gl_.GenBuffers(1, &name_);
    // Older errors are drained first, so that the check after the upload sees only its own.
    while (gl_.GetError() != GL_NO_ERROR) {
    }
    copy_.resize(size_t(capacity) * stride_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, name_);
    gl_.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(copy_.size()), copy_.data(), GL_STATIC_DRAW);
    if (gl_.GetError() != GL_NO_ERROR) {
        // The old contents are uploaded again at the old size, so places stored earlier keep their
        // vertices and indices.
        copy_.resize(size_t(capacity_) * stride_);
        if (capacity_) gl_.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(copy_.size()), copy_.data(), GL_STATIC_DRAW);
        return false;
    }
    // The new room joins the free run at the end, if there is one.
    uint32_t first = capacity_;
    if (!free_.empty()) {
        auto last = std::prev(free_.end());
        if (last->first + last->second == capacity_) {
            first = last->first;
            free_.erase(last);
        }
    }
    free_[first] = capacity - first;
    capacity_ = capacity;
    return true;
}

bool ozGlArena::store(const uint8_t* vertices, uint32_t count, ozGlPlace* place) {
    place->first = 0;
    place->count = 0;
    if (count == 0) return true;
    auto run = std::find_if(free_.begin(), free_.end(), [count](const auto& r) { return r.second >= count; });
    if (run == free_.end()) {
        // Asking for `capacity_ + count` makes the new room alone big enough: with 4096 full and
        // 100 wanted, capacity doubles to 8192.
        if (!grow(capacity_ + count)) {
            place->indices.clear();
            return false;
        }
        run = std::find_if(free_.begin(), free_.end(), [count](const auto& r) { return r.second >= count; });
    }
    // Both values are taken before the erase, which invalidates `run`.
    const uint32_t first = run->first, left = run->second - count;
    free_.erase(run);
    if (left) free_[first + count] = left;
    std::memcpy(copy_.data() + size_t(first) * stride_, vertices, size_t(count) * stride_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, name_);
    gl_.BufferSubData(GL_ARRAY_BUFFER, GLintptr(size_t(first) * stride_), GLsizeiptr(size_t(count) * stride_), vertices);
    place->first = first;
    place->count = count;
    for (uint32_t& index : place->indices) index += first;
    return true;
}

// With free runs 0..9 and 30..34, giving up 10..29 leaves one run of 35 from 0. Only the
// bookkeeping changes; the bytes stay until a later `store` overwrites them.
void ozGlArena::forget(ozGlPlace* place) {
    if (place->count) {
        uint32_t first = place->first, count = place->count;
        // Joined with the free runs either side.
        auto after = free_.lower_bound(first);
        if (after != free_.end() && first + count == after->first) {
            count += after->second;
            after = free_.erase(after);
        }
        if (after != free_.begin()) {
            auto before = std::prev(after);
            if (before->first + before->second == first) {
                first = before->first;
                count += before->second;
                free_.erase(before);
            }
        }
        free_[first] = count;
    }
    place->first = place->count = 0;
    place->indices.clear();
}
