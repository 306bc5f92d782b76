// Postures, positions and offsets.
#include "foundation/ozPosi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/ozMath.h"
#include "support/ozTestSupport.h"

namespace {
// Eight significant digits tell nearly neighbouring floats apart, so a comparison of these texts
// pins the rounding of a result and not just its rough size.
std::string seven(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.8g", double(v));
    return text;
}

// The tolerance holds for x, y and z separately, not for the distance between the two points.
void expect_near(const ozXyz& v, const ozXyz& expected, float tolerance) {
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}
}  // namespace

// The record holds location, velocity, forward and up, in that order. Side, speed and direction
// are not in it and must come out of the scan.
TEST(Position, ReadAxesAreDerivedAgain) {
    ozPosition p;
    EXPECT_EQ(p.scan("position:\t1 2 3\t\t3 0 4\t\t0 0 2\t\t0 1 0\n"), oz_ok);
    // A reference, so the checks after the second scan see the new values too.
    const ozPosture& a = p.posture;
    EXPECT_TRUE(equals(a.location, ozXyz(1, 2, 3)));
    // Side is up cross forward: (0,1,0) x (0,0,1) gives (1,0,0). The forward read was 2 long, so
    // the axes were normalized; the extra 0.0005 is the error of the approximate normalization,
    // and a more exact one would break these texts.
    EXPECT_EQ(seven(a.side.x), "1.0005052");
    EXPECT_EQ(a.side.y, 0.0f);
    EXPECT_EQ(seven(a.forward.z), "1.0005052");
    EXPECT_EQ(seven(a.up.y), "1.0010107");
    // The exact length of (3,0,4) is 5; the speed carries the same kind of approximation.
    EXPECT_EQ(seven(p.dynamics.speed), "4.9976258");
    ozXyz direction;
    // The expected direction goes through normalize as well, so its error matches that of the
    // scanned one.
    normalize(ozXyz(3, 0, 4), direction);
    EXPECT_TRUE(equals(p.dynamics.direction, direction));
    // Fields that do not convert keep their values.
    EXPECT_EQ(p.scan("position:\t7 8"), oz_ok);
    // Only x and y were in the short record; 3 is left from the first scan. A short position
    // record is still answered with oz_ok, unlike a short offset record.
    EXPECT_TRUE(equals(a.location, ozXyz(7, 8, 3)));
}

TEST(Position, ResetAndPlacement) {
    ozPosition p;
    EXPECT_TRUE(equals(p.dynamics.direction, ozXyz(0, 0, 1)));
    EXPECT_EQ(p.last_height, 0.0f);
    ozXyz left, right;
    // The pair is one point and its mirror image in x: right is the point as given, left has x
    // negated.
    p.to_world_pair(ozXyz(1, 0, 0), left, right);
    EXPECT_TRUE(equals(left, ozXyz(-1, 0, 0)));
    EXPECT_TRUE(equals(right, ozXyz(1, 0, 0)));

    ozPosition parent;
    parent.posture.location = ozXyz(10, 20, 30);
    parent.posture.forward = ozXyz(1, 0, 0);
    parent.posture.up = ozXyz(0, 1, 0);
    parent.posture.side = ozXyz(0, 0, -1);
    parent.dynamics.velocity = ozXyz(0, 0, 5);
    ozPosition local;
    local.posture.location = ozXyz(0, 0, 2);
    local.dynamics.velocity = ozXyz(0, 0, 1);
    // The local z of 2 runs along the parent's forward, the world x axis, so x becomes 10 + 2 =
    // 12. The local velocity turns the same way to (1,0,0) and is added to the parent's (0,0,5).
    EXPECT_EQ(p.set_in_frame(parent, local), oz_ok);
    EXPECT_TRUE(equals(p.posture.location, ozXyz(12, 20, 30)));
    expect_near(p.posture.forward, ozXyz(1, 0, 0), 1e-3f);
    EXPECT_TRUE(equals(p.dynamics.velocity, ozXyz(1, 0, 5)));
    // The stored height follows the placement: it is the y of the new location.
    EXPECT_EQ(p.last_height, 20.0f);
    // Placing a position in its own frame works on copies.
    EXPECT_EQ(p.set_in_frame(p, local), oz_ok);
    // Another 2 along p's own forward: 12 + 2 = 14. That forward may be off by 1e-3 after the
    // first placement, and a step of 2 doubles the error, hence the wider tolerance.
    expect_near(p.posture.location, ozXyz(14, 20, 30), 2e-3f);

    ozXyz ahead;
    // Location plus velocity times time: 30 + 5 * 2 = 40. The test sets the velocity alone, not
    // speed or direction.
    parent.predict(2, ahead);
    EXPECT_TRUE(equals(ahead, ozXyz(10, 20, 40)));
}

TEST(Posture, ForwardAlongTheReferenceUp) {
    ozPosture reference;
    ozPosture p;
    EXPECT_EQ(p.set_forward(ozXyz(0, 0, 5), reference), oz_ok);
    EXPECT_NEAR(p.forward.z, 1.0f, 1e-3f);
    // Straight up: the side comes from the reference's side.
    EXPECT_EQ(p.set_forward(ozXyz(0, 3, 0), reference), oz_ok);
    // Forward and the reference's up are parallel here, so their cross product is zero and cannot
    // serve as the side.
    EXPECT_FALSE(is_zero(p.side));
    EXPECT_NEAR(p.forward.y, 1.0f, 1e-3f);
    // A zero vector has no direction to normalize, so it is refused.
    EXPECT_EQ(p.set_forward(ozXyz(0, 0, 0), reference), oz_unknown);
}

TEST(Offset, ScanAndIdentity) {
    ozTestLog log;
    ozOffset o;
    EXPECT_TRUE(o.is_identity());
    EXPECT_TRUE(equals(o.side, ozXyz(1, 0, 0)));
    EXPECT_EQ(o.scan("offset:\t1 2 3\t1 0 0\t0 1 0\t2 2 2\n"), oz_ok);
    // Up cross forward again: (0,1,0) x (1,0,0) gives (0,0,-1).
    EXPECT_TRUE(equals(o.side, ozXyz(0, 0, -1)));
    EXPECT_FALSE(o.is_identity());
    // Mirroring negates the x of the location, so a second call restores it.
    o.mirror_x();
    EXPECT_EQ(o.location.x, -1.0f);
    o.mirror_x();
    EXPECT_EQ(o.location.x, 1.0f);

    // The last group has two of its three fields, which is enough to refuse the record.
    EXPECT_EQ(o.scan("offset:\t1 2 3\t1 0 0\t0 1 0\t2 2\n"), oz_unknown);
    // The bracket holds the source name and line number given to the report, so the text must be
    // kept in step when that number changes.
    EXPECT_TRUE(log.has("[ozPosi:340]ozOffset::scan():書式(offset:\t1 2 3\t1 0 0\t0 1 0\t2 2\n)異常"));
    // Forward is now parallel to up, which leaves no side to derive.
    o.forward = ozXyz(0, 2, 0);
    EXPECT_EQ(o.update_side(), oz_unknown);
}

TEST(Records, Written) {
    ozTestDirectory dir;
    {
        ozHandle out("records.txt", "w");
        ozPosition position;
        EXPECT_EQ(position.save(out), oz_ok);
        ozOffset offset;
        EXPECT_EQ(offset.save(out), oz_ok);
        // Buffered text may reach the disk as late as the close, so its answer counts as much as
        // those of the saves.
        EXPECT_EQ(out.close(), oz_ok);
    }
    // Both records leave out the side, and whole numbers are written without decimals.
    EXPECT_EQ(dir.read("records.txt"),
              "position:\t0 0 0\t\t0 0 0\t\t0 0 1\t\t0 1 0\n"
              "offset:\t0 0 0\t0 0 1\t0 1 0\t1 1 1\n");
}

TEST(Records, PositionRoundTrip) {
    ozTestDirectory dir;
    ozPosition position;
    position.posture.location = ozXyz(100.5f, -20.25f, 3);
    position.dynamics.velocity = ozXyz(0, 1.5f, 250);
    position.posture.forward = ozXyz(0, 0.6f, 0.8f);
    position.posture.up = ozXyz(0, 0.8f, -0.6f);
    {
        ozHandle out("position.txt", "w");
        EXPECT_EQ(position.save(out), oz_ok);
        out.close();
    }
    // The two-name handle below searches the data roots, while the writer above took its name as
    // it stood; the copy puts the file where the search finds it.
    dir.write("data/private/position.txt", dir.read("position.txt"));
    ozHandle in("", "position.txt", "r");
    ozPosition back;
    EXPECT_EQ(back.load(in), oz_ok);
    // These numbers are exact in binary and short in decimal, so they survive the text unchanged.
    // The axes are normalized on reading and can be compared only within a tolerance.
    EXPECT_TRUE(equals(back.posture.location, position.posture.location));
    EXPECT_TRUE(equals(back.dynamics.velocity, position.dynamics.velocity));
    expect_near(back.posture.forward, position.posture.forward, 1e-3f);
    expect_near(back.posture.up, position.posture.up, 2e-3f);
    // The side was neither set nor saved; up cross forward gives x = 0.8 * 0.8 + 0.6 * 0.6 = 1.
    expect_near(back.posture.side, ozXyz(1, 0, 0), 1e-3f);
    EXPECT_NEAR(back.dynamics.speed, 250.0f, 0.5f);
    // The file held one record, so a second load meets its end and answers oz_ng.
    EXPECT_EQ(back.load(in), oz_ng);
}

TEST(Records, TailpipeArray) {
    ozTestDirectory dir;
    ozTailpipeArray pipes;
    // Fatal on failure, since the lines below dereference the elements.
    ASSERT_EQ(pipes.alloc(2), oz_ok);
    pipes.at(0)->point = ozXyz(-1, 0, -6);
    pipes.at(0)->width = 0.8f;
    pipes.at(1)->point = ozXyz(1, 0, -6);
    pipes.at(1)->width = 0.8f;
    pipes.at(1)->height = 0.4f;
    {
        ozHandle out("pipes.txt", "w");
        EXPECT_EQ(pipes.save(out), oz_ok);
        out.close();
    }
    // The header's format has no line feed; the first row still starts a
    // line of its own.
    const std::string text = dir.read("pipes.txt");
    EXPECT_EQ(text, "tailpipe_array: 2\n\t-1 0 -6\t0.8 0\n\t1 0 -6\t0.8 0.4\n");
    dir.write("data/private/pipes.txt", text);
    ozHandle in("", "pipes.txt", "r");
    ozTailpipeArray back;
    EXPECT_EQ(back.load(in), oz_ok);
    EXPECT_EQ(back.at(1)->height, 0.4f);
    // A row with four of its five fields is refused.
    ozTailpipe row;
    EXPECT_EQ(row.scan("\t1 2 3\t4\n"), oz_unknown);
    EXPECT_EQ(row.scan("\t1 2 3\t4 5\n"), oz_ok);
}

TEST(Records, MatrixKeepsItsDecimals) {
    ozTestDirectory dir;
    float block[4] = {1, 0, 0.5f, -2};
    ozMatrix m(2, 2, block);
    {
        ozHandle out("matrix.txt", "w");
        EXPECT_EQ(m.print(out), oz_ok);
        out.close();
    }
    // Rows follow one another in the block, two values each. All six decimals stay, where the
    // other records drop trailing zeros.
    EXPECT_EQ(dir.read("matrix.txt"), "matrix: 2 2\n\t1.000000\t0.000000\n\t0.500000\t-2.000000\n");
}
