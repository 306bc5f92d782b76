// The editor's operations on a part's triangle mesh, each on one edge (start
// point, the surface on its right, end point) and each giving back the new
// current edge: walking to a neighbouring edge (FWD, BCK, LFT, RGT), turning
// the diagonal of the two triangles at the edge (CLK, ACL), dividing the
// edge at its midpoint (DIV) and merging its end into its start (MRG).
//
// For the edge P to Q: R is the surface on its right (corners P, Q, OR), L
// the one on its left (corners Q, P, OL).
//
//   ozEdge edge(p, surface, q), next;
//   if (ozOpera::clockwise(geometry, edge, next) == oz_ok) edge = next;
//
// An operation that fails before it changes anything leaves the geometry as
// it was; the output edge is then the input edge.
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/ozGeom.h"
#include "foundation/ozMath.h"

// One triangle seen from an edge: the corners at the edge's start and end,
// the opposite corner and the surface. It holds the edge either way round.
class ozOperaTruss : public virtual ozClass {
public:
    ozOperaTruss() : ozClass(ozk_opera_truss) {}
    ozOperaTruss(const ozOperaTruss&) = delete;
    ozOperaTruss& operator=(const ozOperaTruss&) = delete;

    // From (start P, surface S, end Q): 0, or "@unknown" when S does not
    // hold P and Q as an edge.
    ozResult build(const ozPoint* p, ozSurface* s, const ozPoint* q);
    ozPoint* start_point() const { return start ? start->point() : nullptr; }
    ozPoint* end_point() const { return end ? end->point() : nullptr; }
    ozPoint* third_point() const { return third ? third->point() : nullptr; }

    ozCorner* start = nullptr;
    ozCorner* end = nullptr;
    ozCorner* third = nullptr;
    ozSurface* surface = nullptr;
};

// The two triangles that share an edge.
class ozOperaDiamond : public virtual ozClass {
public:
    ozOperaDiamond() : ozClass(ozk_opera_diamond) {}
    ozOperaDiamond(const ozOperaDiamond&) = delete;
    ozOperaDiamond& operator=(const ozOperaDiamond&) = delete;

    // 0 and ready; else reported (the edge, the right or the left side) and
    // "@unknown".
    ozResult build(const ozGeometry& geometry, const ozEdge& edge);

    bool ready = false;
    ozOperaTruss left;
    ozOperaTruss right;
};

// The edge leaving a point that points most nearly in a direction.
class ozOperaCandidate : public virtual ozClass {
public:
    ozOperaCandidate() : ozClass(ozk_opera_candidate) {}
    ozOperaCandidate(const ozOperaCandidate&) = delete;
    ozOperaCandidate& operator=(const ozOperaCandidate&) = delete;

    // Over every surface in order, the first edge from the point with the
    // greatest cosine to the direction; one pointing straight back is never
    // taken. 0, or "@unknown" for a missing geometry, point or direction.
    ozResult build(const ozGeometry* geometry, ozPoint* point, const ozXyz* direction);

    bool found = false;
    ozEdge edge;
};

// The base of the editor's handler sets that work on edges; logs its start
// and end when asked to (the work object's target is built before any log
// exists, and is not).
class ozOpera : public virtual ozClass {
public:
    explicit ozOpera(bool logged = true);
    virtual ~ozOpera();
    ozOpera(const ozOpera&) = delete;
    ozOpera& operator=(const ozOpera&) = delete;

    // Walks: no change to the geometry.
    static ozResult forward(ozGeometry* geometry, const ozEdge& in, ozEdge& out);
    static ozResult back(ozGeometry* geometry, const ozEdge& in, ozEdge& out);
    static ozResult left(ozGeometry* geometry, const ozEdge& in, ozEdge& out);
    static ozResult right(ozGeometry* geometry, const ozEdge& in, ozEdge& out);
    // The diagonal P-Q of the quadrilateral P, OR, Q, OL becomes OL-OR.
    static ozResult clockwise(ozGeometry* geometry, const ozEdge& in, ozEdge& out);
    static ozResult anticlockwise(ozGeometry* geometry, const ozEdge& in, ozEdge& out);
    // One new point at the midpoint and two new surfaces; the output is the
    // half from the old start.
    static ozResult divide(ozGeometry* geometry, const ozEdge& in, ozEdge& out);
    // Q merged into P: L and R taken out, Q left unused in its array.
    static ozResult merge(ozGeometry* geometry, const ozEdge& in, ozEdge& out);

private:
    bool logged_;
};
