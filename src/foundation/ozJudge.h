// The geometric judges every hit test goes through. A query (ozCrossVector)
// is a point, a ray or a segment whose form word says which of its points
// are given; the answer (ozCrossAnswer) carries the result code, the
// barycentric weights, the segment parameter and the point found.
//
//   float from[3] = {0, 10, 0}, down[3] = {0, -20, 0};
//   ozCrossVector query(oz_cross_start, nullptr, from, down);   // start + vector
//   ozCrossAnswer answer(query, 0.0f);
//   if (ozJudge::cross_triangle(query, t0, t1, t2, answer) == oz_hit) ... answer.point
//
// Floats are compared exactly: weights and segment parameters against 0.0
// and 1.0 only. The judges allocate nothing.
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/ozGeom.h"
#include "foundation/oz_File.h"

// Bits of a query's flag word.
constexpr uint32_t oz_cross_start = 0x10000000u;         // the start point is given
constexpr uint32_t oz_cross_end = 0x20000000u;           // the end point is given
constexpr uint32_t oz_cross_point = 0x00200000u;         // no extent: the vector is zero
constexpr uint32_t oz_cross_exclude_self = 0x00400000u;  // a self must be given
constexpr uint32_t oz_cross_all_faces = 0x02000000u;     // box: the nearest of all crossings
constexpr uint32_t oz_cross_form_mask = 0x30200000u;
constexpr uint32_t oz_cross_box_segment = 0x00001000u;  // box test: segment forms as segments

// A query: a form word, start point, vector, end point and the subject whose
// own shapes it may exclude. Bits of the word outside the form and options
// belong to the hit code and are carried unchanged.
class ozCrossVector : public virtual ozClass {
public:
    ozCrossVector() : ozClass(ozk_cross_vector) {}
    // The first point is the start (bit 28) or the end (bit 29 alone); the
    // second is the end (bits 28 and 29) or else the vector, which only a
    // point query (bit 21) may leave out. A broken rule is reported and
    // leaves the query as far as it got.
    ozCrossVector(uint32_t flag, const ozClass* self, const float* first, const float* second);
    ozCrossVector(uint32_t flag, const ozClass* self, const ozXyz* first, const ozXyz* second);
    ozCrossVector(const ozCrossVector& other) = default;
    ozCrossVector& operator=(const ozCrossVector& other) = default;
    virtual ~ozCrossVector() = default;

    uint32_t form() const { return flag & oz_cross_form_mask; }
    bool has_point() const { return (flag & (oz_cross_start | oz_cross_end)) != 0; }
    void clear();
    // Start, vector and end by the form (any output may be null); answers
    // the flag word. An unknown form is reported and gives zeros.
    uint32_t segment(ozXyz* start, ozXyz* vector, ozXyz* end) const;
    // The reference point: the end when bit 29 is set, else the start; with
    // neither, reported and the output unchanged (false).
    bool point(ozXyz& out) const;
    // The query's moving point becomes the point: its start when it has
    // one, else its end. "@hit", or "@ng" when it has neither.
    ozResult take_answer(const ozXyz& point);
    // The offset added to the start point and to the end point, each when
    // the query has it.
    void shift(const ozXyz& offset);
    // "@hit" when the end point lies below the height, else "@holiday".
    ozResult below(float height) const { return end.y < height ? oz_hit : oz_holiday; }
    // Is the object the query's own (the one it excludes)?
    bool is_self(const ozClass* object) const { return self == object; }

    uint32_t flag = 0;
    ozXyz start;
    ozXyz vector;
    ozXyz end;
    const ozClass* self = nullptr;

protected:
    // A query word without its points (the projected triangle).
    struct ozWordOnly {};
    ozCrossVector(ozWordOnly, uint32_t word) : ozClass(ozk_cross_vector), flag(word) {}

private:
    void build(uint32_t word, const ozClass* owner, const ozXyz* first, const ozXyz* second);
};

// The answer of a judge.
class ozCrossAnswer : public virtual ozClass {
public:
    ozCrossAnswer() : ozClass(ozk_cross_answer) {}
    // Cleared, at the query's reference point with y = height.
    ozCrossAnswer(const ozCrossVector& query, float height);
    ozCrossAnswer(const ozCrossAnswer& other) = default;
    ozCrossAnswer& operator=(const ozCrossAnswer& other) = default;
    virtual ~ozCrossAnswer() = default;

    // "@holiday" and every other field zero.
    void clear();
    void set_weights(float a, float b);
    // "@beyond_u0", "@beyond_v0", "@beyond_w0" for the first negative weight
    // (a weight that is not a number is not inside either), else "@hit".
    ozResult check_weights() const;
    // t against the segment: "@beyond_t0" before, "@beyond_t1" after, else
    // "@hit".
    ozResult check_t() const;

    ozResult code = oz_holiday;
    float u = 0.0f;
    float v = 0.0f;
    float w = 0.0f;
    float t = 0.0f;
    ozXyz point;
    uint32_t box_tests = 0;
    uint32_t box_crossings = 0;
};

// A triangle and a point in two coordinates, as the space-triangle judge
// projects them.
class ozCrossTriangle : public ozCrossVector {
public:
    ozCrossTriangle() : ozClass(ozk_cross_triangle), ozCrossVector(ozWordOnly{}, 0x20b00000u) {}

    // The weights (a, b) of corners 0 and 1 of the point, relative to corner 2.
    void barycentric(float& a, float& b) const;
    static void barycentric(const float* c0, const float* c1, const float* c2, const float* x, float& a, float& b);

    float corner0[2] = {0.0f, 0.0f};
    float corner1[2] = {0.0f, 0.0f};
    float corner2[2] = {0.0f, 0.0f};
    float target[2] = {0.0f, 0.0f};
};

class ozJudge : public virtual ozClass {
public:
    ozJudge() : ozClass(ozk_judge) {}

    // In the x-z plane: P = T0 + u (T1 - T0) + v (T2 - T0). Inside: the
    // answer point is P at the triangle's height, "@hit"; outside, the code
    // of the largest weight.
    static ozResult point_in_triangle(const float* p, const float* t0, const float* t1, const float* t2,
                                      ozCrossAnswer& answer);
    // A query with a start point as a segment through the triangle; any
    // other as a point over it ("@beyond_y1" when on or above the surface).
    static ozResult cross_triangle(const ozCrossVector& query, const float* t0, const float* t1, const float* t2,
                                   ozCrossAnswer& answer);
    // A query against an axis-aligned box.
    static ozResult segment_area(const ozCrossVector& query, const ozArea& area, ozCrossAnswer& answer);

    // The steps.
    static ozResult segment_triangle(const ozXyz& s, const ozXyz& v, const float* t0, const float* t1, const float* t2,
                                     ozCrossAnswer& answer);
    // Where the line s + k v meets the plane of a, b, c: "@holiday" when it
    // runs parallel to it (x untouched), else 0.
    static ozResult line_plane_intersection(const ozXyz& s, const ozXyz& v, const ozXyz& a, const ozXyz& b,
                                            const ozXyz& c, ozXyz& x);
    // The weights (a, b) of x in the triangle p0, p1, p2, seen along one axis.
    static void plane_weights(const ozXyz& p0, const ozXyz& p1, const ozXyz& p2, const ozXyz& x, float& a, float& b);
    static ozResult segment_box(uint32_t flag, const ozXyz& s, const ozXyz& e, const ozArea& area,
                                ozCrossAnswer& answer);

    // Folds one judge result into the query being judged: a hit moves the
    // query's moving point onto the point (for a point query only when the
    // point lies above it). "@hit" or "@holiday"; a result without the
    // notice bit is reported, "@ng".
    static ozResult dispatch(ozCrossVector& query, const ozXyz& point, ozResult result);
};

// The side of the box a point lies beyond ("@beyond_x0" ... tested x, z,
// then y, strictly), or "@hit" inside or on a face.
ozResult judge_range(const ozXyz& lower, const ozXyz& point, const ozXyz& upper);
// The form the box test reads a query by.
uint32_t box_form(const ozCrossVector& query);
// The quick box test of a query between the two corners: "@hit" when it may
// meet the box, else the side it lies beyond. With heights only a point is
// tested against the y range alone and a segment only above and below.
ozResult judge_box(const ozCrossVector& query, const ozXyz& lower, const ozXyz& upper, int heights_only);
