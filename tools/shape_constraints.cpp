#include "tools/shape_constraints.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace tesmora {

namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;
// Offsets between two ints reach 2^32, so their squares need more than 64
// bits for the exact comparisons below.
__extension__ using u128 = unsigned __int128;

// A clean direction folded into the first eighth of the circle: the step
// along the longer axis and the step along the shorter.
struct Slope {
    i64 along;
    i64 across;
};

// Which of the slopes 0, 1/2 and 1 is nearest by angle to across / along,
// where 0 <= across <= along and along > 0. The boundaries are the tangents
// of the angles halfway between: tan(atan(1/2) / 2) = sqrt(5) - 2 and
// tan((atan(1/2) + pi/4) / 2) = (sqrt(10) - 1) / 3. Squared, each becomes an
// exact comparison of whole numbers, and since both are irrational no whole
// ratio ever lands on one.
Slope nearestSlope(u64 along, u64 across) noexcept
{
    const u128 a = along;
    const u128 b = across;
    // b / a < sqrt(5) - 2  <=>  (b + 2a)^2 < 5a^2  <=>  b^2 + 4ab < a^2.
    if (b * b + 4 * a * b < a * a)
        return {1, 0};
    // b / a < (sqrt(10) - 1) / 3  <=>  (3b + a)^2 < 10a^2  <=>  3b^2 + 2ab < 3a^2.
    if (3 * b * b + 2 * a * b < 3 * a * a)
        return {2, 1};
    return {1, 1};
}

// How many whole steps from `from` stay within the range of int.
i64 stepsWithinRange(int from, i64 step) noexcept
{
    if (step > 0)
        return (i64{INT_MAX} - from) / step;
    if (step < 0)
        return (i64{from} - INT_MIN) / -step;
    return INT64_MAX;
}

i64 signOf(i64 v) noexcept { return (v > 0) - (v < 0); }

} // namespace

Point snapLineEnd(Point start, Point end) noexcept
{
    const i64 dx = i64{end.x} - start.x;
    const i64 dy = i64{end.y} - start.y;
    if (dx == 0 && dy == 0)
        return start;
    const u64 ax = static_cast<u64>(std::abs(dx));
    const u64 ay = static_cast<u64>(std::abs(dy));
    const bool xMajor = ax >= ay;
    const Slope slope = xMajor ? nearestSlope(ax, ay) : nearestSlope(ay, ax);
    // The offset's signs say which of the eight mirror images of the slope
    // it is; an offset of zero along an axis only meets slope 0 there.
    const i64 ux = (xMajor ? slope.along : slope.across) * signOf(dx);
    const i64 uy = (xMajor ? slope.across : slope.along) * signOf(dy);

    // The nearest whole number of steps is the projection onto the step
    // rounded, halves up: floor((2 d.u + |u|^2) / (2 |u|^2)). The direction
    // is within 14 degrees of the offset, so the projection is positive and
    // a whole-pixel offset always gets at least one step.
    const i64 dot = dx * ux + dy * uy;
    const i64 norm = ux * ux + uy * uy;
    i64 steps = (2 * dot + norm) / (2 * norm);
    steps = std::min({steps, stepsWithinRange(start.x, ux), stepsWithinRange(start.y, uy)});
    return {static_cast<int>(start.x + steps * ux), static_cast<int>(start.y + steps * uy)};
}

Point squareCorner(Point start, Point corner) noexcept
{
    const i64 dx = i64{corner.x} - start.x;
    const i64 dy = i64{corner.y} - start.y;
    const i64 side = std::min(std::abs(dx), std::abs(dy));
    // The corner lies between start and the pointer on both axes, so it is
    // within the range of int.
    return {static_cast<int>(start.x + side * signOf(dx)), static_cast<int>(start.y + side * signOf(dy))};
}

} // namespace tesmora
