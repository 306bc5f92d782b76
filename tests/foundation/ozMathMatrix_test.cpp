// Matrices, the shaft matrix, texture coordinates and the maths workspace.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"
#include "foundation/ozPosi.h"
#include "support/ozTestSupport.h"

namespace {
// A matrix with its own floats, for tests.
struct Block {
    // floats starts as rows * columns zeros and matrix is built on its storage, so the Block must
    // outlive every use of matrix.
    Block(int rows, int columns, std::vector<float> values = {})
        : floats(size_t(rows * columns)), matrix(rows, columns, floats.data()) {
        // values may be shorter than the block, which leaves the rest zero, but not longer, as
        // nothing here checks the index. The vector is never resized, so the pointer matrix was
        // given stays good.
        for (size_t i = 0; i < values.size(); ++i) floats[i] = values[i];
    }
    // Must stay declared before matrix: members are initialised in declaration order, and matrix
    // takes floats.data().
    std::vector<float> floats;
    ozMatrix matrix;
};

// Elements are listed row after row. A tolerance of 0 asks for equal values, though -0 still
// matches 0. The ASSERT on the size leaves only this helper, so the calling test runs on after it.
void expect_rows(const ozMatrix& m, const std::vector<float>& expected, float tolerance = 0.0f) {
    ASSERT_EQ(size_t(m.rows() * m.columns()), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(m.value(int(i)), expected[i], tolerance) << "element " << i;
}

void expect_near(const ozXyz& v, const ozXyz& expected, float tolerance) {
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}
}  // namespace

TEST(Matrix, SetUpReportsBadArgumentsAndASecondSetUp) {
    ozTestLog log;
    float block[4] = {};
    // Zero rows are refused with a report, and the matrix keeps a row count of 0.
    ozMatrix none(0, 2, block);
    EXPECT_EQ(none.rows(), 0);
    EXPECT_TRUE(log.has("[ozMath:235]不正な引数(0,2,"));
    ozMatrix m(2, 2, block);
    // The second set-up must change nothing. The report carries the shape already held, (2,2), not
    // the requested (3,3), which would not fit the four floats of block.
    m.setup(3, 3, block);
    EXPECT_TRUE(log.has("[ozMath:229]不正な初期化(2,2,"));
    EXPECT_EQ(m.rows(), 2);
}

TEST(Matrix, SolveInsertCopy) {
    // The last column is the right-hand side: 2x = 4 and 4y = 2. Solving turns the left part into
    // the identity and leaves x = 2, y = 0.5 in that column.
    Block system(2, 3, {2, 0, 4, 0, 4, 2});
    EXPECT_EQ(system.matrix.solve(), oz_ok);
    expect_rows(system.matrix, {1, 0, 2, 0, 1, 0.5f});
    // The pivot is the first non-zero row at or below the diagonal.
    Block swapped(2, 3, {0, 2, 2, 4, 0, 8});
    // The rows say 2y = 2 and 4x = 8. The zero on the first diagonal place brings the second row
    // up, so the answers come out in the order x = 2, y = 1.
    EXPECT_EQ(swapped.matrix.solve(), oz_ok);
    expect_rows(swapped.matrix, {1, 0, 2, 0, 1, 1});
    Block square(2, 2, {1, 2, 3, 4});
    // Without a column for the right-hand side there is nothing to solve; the matrix must come
    // back untouched.
    EXPECT_EQ(square.matrix.solve(), oz_unknown);
    expect_rows(square.matrix, {1, 2, 3, 4});
    // A singular system is not called solved, and no infinity is left.
    Block singular(2, 3, {1, 2, 3, 2, 4, 6});
    // The second row is twice the first, so elimination empties it and leaves no pivot. Dividing
    // by that zero would fill the row with infinities or NaN.
    EXPECT_EQ(singular.matrix.solve(), oz_ng);
    for (float v : singular.floats) EXPECT_TRUE(std::isfinite(v));

    Block wide(4, 8);
    Block small(4, 4);
    small.matrix.set_identity();
    // Four columns from column 5 would end at column 8, and the last one is 7. Starting at column
    // 4 just fits, which puts the identity's element (3,3) at (3,7).
    EXPECT_EQ(wide.matrix.insert(small.matrix, 0, 5), oz_ng);
    EXPECT_EQ(wide.matrix.insert(small.matrix, 0, 4), oz_ok);
    EXPECT_EQ(wide.matrix.value(3, 7), 1.0f);
    EXPECT_EQ(wide.matrix.insert(small.matrix, -1, 0), oz_ng);
    Block out(4, 4);
    // The shape of out decides how much is taken: 4 by 4 from row 0, column 4, the same place the
    // insert filled.
    EXPECT_EQ(wide.matrix.extract(out.matrix, 0, 4), oz_ok);
    EXPECT_TRUE(out.matrix.is_identity());

    Block three(3, 3);
    // copy needs equal shapes. A wrong shape and a null source give different codes, so a caller
    // can tell them apart.
    EXPECT_EQ(three.matrix.copy(&small.matrix), oz_ng);
    EXPECT_EQ(three.matrix.copy(nullptr), oz_unknown);
    EXPECT_EQ(out.matrix.copy(&small.matrix), oz_ok);
}

TEST(Matrix, RotationsAndTranslation) {
    float block[9];
    ozMatrix3x3 m(3, 3, block);
    EXPECT_EQ(m.set_rotation(0, 0, 90), oz_ok);
    expect_rows(m, {0, -1, 0, 1, 0, 0, 0, 0, 1});
    ozXyz p;
    // Points are row vectors multiplied from the left: (1,0,0) picks out the first row, (0,-1,0).
    // Treating them as columns would give (0,1,0).
    m.transform(ozXyz(1, 0, 0), p);
    EXPECT_TRUE(equals(p, ozXyz(0, -1, 0)));
    float wrong_block[16];
    ozMatrix3x3 wrong(4, 4, wrong_block);
    // The type does not fix the shape; the constructor arguments do. set_rotation therefore has to
    // check for 3 by 3 itself.
    EXPECT_EQ(wrong.set_rotation(0, 0, 90), oz_unknown);

    // Turning a onto b, and the parallel cases.
    EXPECT_EQ(m.set_rotation_between(ozXyz(1, 0, 0), ozXyz(0, 1, 0)), oz_ok);
    m.transform(ozXyz(1, 0, 0), p);
    // fabs accepts either direction along y, so this checks the axis that a lands on and not the
    // sense of the turn.
    EXPECT_NEAR(std::fabs(p.y), 1.0f, 2e-3f);
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    // The two vectors differ in length but not in direction, and the answer is still the plain
    // identity.
    EXPECT_EQ(m.set_rotation_between(ozXyz(0, 0, 2), ozXyz(0, 0, 1)), oz_ok);
    EXPECT_TRUE(m.is_identity());
    // Opposite vectors have a zero cross product, which gives no axis to turn about, yet a half
    // turn must come out.
    EXPECT_EQ(m.set_rotation_between(ozXyz(0, 0, 1), ozXyz(0, 0, -1)), oz_ok);
    m.transform(ozXyz(0, 0, 1), p);
    expect_near(p, ozXyz(0, 0, -1), 2e-3f);
    // block holds the result of the opposite case here. Normalising a zero axis would show up as
    // NaN or infinity in these nine floats.
    for (float v : block) EXPECT_TRUE(std::isfinite(v));

    float b4[16];
    ozMatrix4x4 t(4, 4, b4);
    EXPECT_EQ(t.set_translation(oz_static_y, 1, 2, 3), oz_ok);
    // The translation sits in the last row, as row vectors need. oz_static_y holds its y at 0, so
    // the 2 passed in does not appear.
    expect_rows(t, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 3, 1});
    float b3[9];
    ozMatrix4x4 three(3, 3, b3);
    // The 4x4 setters refuse a 3 by 3 block, where writing a fourth row would run past the nine
    // floats of b3.
    EXPECT_EQ(three.set_translation(0, 1, 2, 3), oz_ng);
    EXPECT_EQ(three.set_axes(ozXyz(), ozXyz(), ozXyz(), ozXyz()), oz_ng);
}

TEST(Matrix, PostureWithHeldAxes) {
    float b4[16];
    ozMatrix4x4 m(4, 4, b4);
    ozPosture posture;
    posture.location = ozXyz(1, 2, 3);
    posture.forward = ozXyz(0.6f, 0.0f, 0.8f);
    // Only the yaw free: the turn about y of the forward's (z, x).
    EXPECT_EQ(m.set_posture(oz_static_pitch | oz_static_bank | oz_static_x, posture), oz_ok);
    // For the forward (0.6, 0, 0.8) the yaw has cosine 0.8 and sine 0.6. Row 2 carries the
    // forward, so its first element is the sine.
    EXPECT_NEAR(m.value(0, 0), 0.8f, 2e-3f);
    EXPECT_NEAR(m.value(2, 0), 0.6f, 2e-3f);
    EXPECT_EQ(m.value(1, 1), 1.0f);
    // oz_static_x holds the x translation at 0 although location.x is 1; z is not held and arrives
    // as 3.
    EXPECT_EQ(m.value(3, 0), 0.0f);
    EXPECT_EQ(m.value(3, 2), 3.0f);
    // Only the bank free, with a forward that has no bank to read.
    posture.forward = ozXyz(0, 0, 1);
    EXPECT_EQ(m.set_posture(oz_static_yaw | oz_static_pitch, posture), oz_ok);
    // With no turn to read, the rotation part must be exactly the identity. No position flag is
    // set this time, so the whole location (1, 2, 3) reaches the last row.
    expect_rows(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
}

TEST(ShaftMatrix, ForwardAndBack) {
    // This is the workspace's shared matrix and not a copy, so each set replaces the placement
    // that later calls use.
    ozShaftMatrix& shaft = g_mathematics.shaft_matrix();
    ozPosture posture;
    ASSERT_EQ(shaft.set(0, posture, nullptr), oz_ok);
    // Four rows of eight: a default posture gives two 4 by 4 identities side by side.
    expect_rows(shaft,
                {1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1});
    posture.location = ozXyz(1, 2, 3);
    ASSERT_EQ(shaft.set(0, posture, nullptr), oz_ok);
    ozXyz p;
    // The posture's own location is the origin of its local space.
    shaft.to_local(ozXyz(1, 2, 3), p);
    EXPECT_TRUE(is_zero(p));

    // A turned and offset placement: world and back.
    posture.forward = ozXyz(1, 0, 1);
    posture.up = ozXyz(0, 1, 0);
    posture.orthonormalize();
    ozOffset offset;
    offset.location = ozXyz(0.5f, -1, 2);
    offset.scale = ozXyz(2, 1, 1);
    ASSERT_EQ(shaft.set(0, posture, &offset), oz_ok);
    const ozXyz local(3, -4, 5);
    ozXyz world, back;
    shaft.to_world(local, world);
    shaft.to_local(world, back);
    // The way back must undo the scale of 2 in x, the offset and the posture together. The
    // tolerance covers rounding in both directions.
    expect_near(back, local, 1e-4f);
    shaft.to_world_direction(ozXyz(0, 0, 1), world);
    // Directions ignore both locations, and the z scale is 1, so local z becomes the normalised
    // forward: (1, 0, 1) over the root of 2, about 0.707 in x and z.
    expect_near(world, ozXyz(0.7074f, 0, 0.7074f), 1e-3f);
    shaft.to_local_direction(world, back);
    expect_near(back, ozXyz(0, 0, 1), 1e-5f);

    // A posture without axes has no inverse.
    posture.forward = ozXyz(0, 0, 0);
    posture.side = ozXyz(0, 0, 0);
    EXPECT_EQ(shaft.set(0, posture, nullptr), oz_ng);
    // Even after a failed set, all 32 floats of the shared matrix must stay finite.
    for (int i = 0; i < 32; ++i) EXPECT_TRUE(std::isfinite(shaft.value(i)));
}

// The batch forms answer what the one-point forms answer, bit for bit: over
// an array of points (an odd count, so the last point goes alone), over
// vertices inside larger records, and written over the points themselves.
TEST(ShaftMatrix, ManyPointsAsOne) {
    ozShaftMatrix& shaft = g_mathematics.shaft_matrix();
    ozPosture posture;
    posture.location = ozXyz(120, -40, 3000);
    posture.forward = ozXyz(0.3f, 0.2f, 0.9f);
    posture.up = ozXyz(0.1f, 1.0f, -0.2f);
    posture.orthonormalize();
    ozOffset offset;
    offset.location = ozXyz(0.5f, -1, 2);
    offset.scale = ozXyz(2, 1, 3);
    ASSERT_EQ(shaft.set(0, posture, &offset), oz_ok);
    std::vector<ozXyz> points;
    ozRandom r(7);
    // z is spread a thousand times wider than x and y. Mixing such sizes makes the rounding depend
    // on the order of the additions, so a batch form that sums differently is likely to show.
    for (int i = 0; i < 7; ++i) points.emplace_back(r.random_spread(1000), r.random_spread(1000), r.random_spread(1e6f));
    // No tolerance on purpose: a result that differs only in its last bit has to fail.
    auto same = [](const float* a, const ozXyz& b) { return a[0] == b.x && a[1] == b.y && a[2] == b.z; };

    using One = void (ozShaftMatrix::*)(const ozXyz&, ozXyz&) const;
    using Many = void (ozShaftMatrix::*)(const float*, size_t, float*, size_t, size_t) const;
    // The names are overloaded; the types of these two fields pick the one-point form and the
    // strided form.
    const struct {
        One one;
        Many many;
    } forms[] = {{&ozShaftMatrix::to_world, &ozShaftMatrix::to_world},
                 {&ozShaftMatrix::to_local, &ozShaftMatrix::to_local},
                 {&ozShaftMatrix::to_world_direction, &ozShaftMatrix::to_world_direction},
                 {&ozShaftMatrix::to_local_direction, &ozShaftMatrix::to_local_direction}};
    for (const auto& form : forms) {
        std::vector<ozXyz> expected(points.size());
        for (size_t i = 0; i < points.size(); ++i) (shaft.*form.one)(points[i], expected[i]);
        // Vertices of 24 bytes with the point at byte 4.
        struct Vertex {
            // before and after frame the point, so a write of four floats instead of three, or one
            // with the wrong stride, spoils a neighbour that is checked below.
            uint32_t before;
            float xyz[3];
            float after[2];
        };
        std::vector<Vertex> vertices(points.size(), Vertex{0xabcdef01u, {}, {7, 8}});
        for (size_t i = 0; i < points.size(); ++i) {
            vertices[i].xyz[0] = points[i].x;
            vertices[i].xyz[1] = points[i].y;
            vertices[i].xyz[2] = points[i].z;
        }
        // The filler differs from that in vertices, so a record copied whole would be noticed. The
        // call with separate output has to run first, because the in-place call overwrites the
        // source points.
        std::vector<Vertex> out(points.size(), Vertex{1, {}, {2, 3}});
        (shaft.*form.many)(vertices[0].xyz, sizeof(Vertex), out[0].xyz, sizeof(Vertex), points.size());
        (shaft.*form.many)(vertices[0].xyz, sizeof(Vertex), vertices[0].xyz, sizeof(Vertex), points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_TRUE(same(out[i].xyz, expected[i])) << i;
            EXPECT_TRUE(same(vertices[i].xyz, expected[i])) << i;
            EXPECT_EQ(out[i].before, 1u);
            EXPECT_EQ(out[i].after[0], 2.0f);
            EXPECT_EQ(vertices[i].before, 0xabcdef01u);
            EXPECT_EQ(vertices[i].after[1], 8.0f);
        }
    }
    // Arrays of points.
    std::vector<ozXyz> world(points.size()), back(points.size());
    shaft.to_world(points.data(), world.data(), points.size());
    shaft.to_local(world.data(), back.data(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        ozXyz w, b;
        shaft.to_world(points[i], w);
        // The way back starts from each form's own world result, so it matches only if both steps
        // agree exactly. back itself need not equal points.
        shaft.to_local(w, b);
        EXPECT_TRUE(same(&world[i].x, w) && same(&back[i].x, b)) << i;
    }
}

TEST(Workspace, RegisteredWithItsMatrices) {
    EXPECT_EQ(g_registry.maths.get(), &g_mathematics);
    EXPECT_TRUE(g_mathematics.identity_matrix().is_identity());
    EXPECT_TRUE(g_mathematics.matrix_3x3().has_shape(3, 3));
    // Three unknowns and a right-hand column, the layout solve works on.
    EXPECT_TRUE(g_mathematics.system_matrix().has_shape(3, 4));
    EXPECT_TRUE(g_mathematics.work_matrix().has_shape(4, 4));
    EXPECT_TRUE(g_mathematics.shaft_matrix().has_shape(4, 8));
    EXPECT_EQ(g_mathematics.shaft_matrix().kind(), ozk_matrix);
}

TEST(Workspace, TextureCoordinates) {
    ozUv uv;
    // The point is corner 0 plus 0.5 of the edge to corner 1, (2,0,0), plus 0.25 of the edge to
    // corner 2, (0,4,0). Those two shares are u and v.
    EXPECT_EQ(uv.set_in_triangle(ozXyz(0, 0, 0), ozXyz(2, 0, 0), ozXyz(0, 4, 0), ozXyz(1, 1, 0)), oz_ok);
    EXPECT_FLOAT_EQ(uv.u, 0.5f);
    EXPECT_FLOAT_EQ(uv.v, 0.25f);
    // A triangle without area leaves the coordinates as they were.
    EXPECT_EQ(uv.set_in_triangle(ozXyz(0, 0, 0), ozXyz(1, 0, 0), ozXyz(2, 0, 0), ozXyz(1, 1, 0)), oz_ng);
    EXPECT_FLOAT_EQ(uv.u, 0.5f);
}

TEST(OwnedMatrix, CountsItsBlock) {
    ozTestLog log;
    // The counters are global, so the test compares against their values on entry and not against
    // zero.
    const int32_t items = g_counters.matrix_area.current();
    const int32_t bytes = g_counters.matrix_area.bytes();
    {
        ozOwnedMatrix m(3, 4);
        EXPECT_EQ(g_counters.matrix_area.current(), items + 1);
        // 3 * 4 floats of 4 bytes are 48 bytes.
        EXPECT_EQ(g_counters.matrix_area.bytes(), bytes + 48);
        expect_rows(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
        ozOwnedMatrix empty(0, 4);
        EXPECT_EQ(empty.data(), nullptr);
        // 2^20 * 2^20 is 2^40 elements, more than a 32-bit int can hold. The request must end with
        // no block and not with a small one from a wrapped product.
        ozOwnedMatrix huge(1 << 20, 1 << 20);
        EXPECT_EQ(huge.data(), nullptr);
    }
    // All three matrices are gone here, including the two without a block: whatever a construction
    // counted, its destruction has taken back.
    EXPECT_EQ(g_counters.matrix_area.current(), items);
    EXPECT_EQ(g_counters.matrix_area.bytes(), bytes);
    EXPECT_TRUE(log.has("inc(matrix_area)"));
}

TEST(Matrix, LogRows) {
    ozTestLog log;
    float block[4] = {1, 0, 0.5f, 2};
    ozMatrix m(2, 2, block);
    m.log("caption");
    const auto lines = log.lines();
    // One line for the caption and one for each row.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("]caption"), std::string::npos);
    EXPECT_EQ(lines[1], "#[1.000000,0.000000]");
    EXPECT_EQ(lines[2], "#[0.500000,2.000000]");
}
