// Judge entries of visibles: for each visible of a list, the box of its mesh
// in the visible's placement, the inverse of the visible's matrix (world
// points into the mesh's frame) and a block of one byte per triangle. The
// hit code keeps one set per obstacle that asks for it.
//
//   ozJudgeVisibles judge(body, shaft);
//   if (judge.alloc(&visibles) == oz_ok) ...   // one entry per visible
//   judge.release();                           // before the set goes
#pragma once
#include <cstdint>

#include "foundation/ozGeom.h"
#include "graphics/ozVisi.h"

class ozJudgeVisible : public ozDrawMatrix {
public:
    ozJudgeVisible() : ozClass(ozk_judge_visible) { set_identity(); }
    ~ozJudgeVisible() { release(); }
    ozJudgeVisible(const ozJudgeVisible&) = delete;
    ozJudgeVisible& operator=(const ozJudgeVisible&) = delete;

    ozResult enter(const ozVisible& visible);
    ozResult release();
    bool is_entered() const { return block_ != nullptr; }
    int32_t triangles() const { return triangles_; }
    // The byte of triangle i the mesh judge keeps between calls, or none.
    uint8_t* cache(int32_t i) const { return block_ && i >= 0 && i < triangles_ ? block_ + i : nullptr; }

    ozArea area;

private:
    uint8_t* block_ = nullptr;
    int32_t triangles_ = 0;
};

class ozJudgeVisibles : public virtual ozClass {
public:
    // The two owner words are kept for the owner.
    ozJudgeVisibles(const void* owner, const void* shaft) : ozClass(ozk_judge_visibles), owner_(owner), shaft_(shaft) {}
    ~ozJudgeVisibles();
    ozJudgeVisibles(const ozJudgeVisibles&) = delete;
    ozJudgeVisibles& operator=(const ozJudgeVisibles&) = delete;

    ozResult alloc(ozVisibleLink* list);
    ozResult release();
    bool is_allocated() const { return entries_ != nullptr; }
    int32_t count() const { return count_; }
    const ozJudgeVisible* entry(int32_t i) const { return i >= 0 && i < count_ ? entries_ + i : nullptr; }
    const void* owner() const { return owner_; }
    const void* shaft() const { return shaft_; }
    // The visible list the entries were made from (entry i: its i-th).
    ozVisibleLink* list() const { return list_; }

private:
    const void* owner_;
    const void* shaft_;
    ozVisibleLink* list_ = nullptr;
    ozJudgeVisible* entries_ = nullptr;
    int32_t count_ = 0;
};
