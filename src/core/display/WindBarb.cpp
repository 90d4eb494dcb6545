#include "core/display/WindBarb.h"

#include <cmath>

#include "core/display/GraphPaint.h"

namespace teltrace {

namespace {

constexpr double kPi = 3.1415926536;
constexpr int kCircleRadius = 4;
constexpr double kStaffLength = 30;
constexpr double kFirstFeather = 25;
constexpr double kFeatherPitch = 5;
constexpr double kFeatherAngle = 45;
constexpr double kFeatherLength = 10;
constexpr double kHalfFeatherLength = 5;
constexpr double kPennantBase = 5;
constexpr double kPennantFrom = 48;
constexpr double kPennantSpeed = 50;
constexpr double kFeatherFrom = 8;
constexpr double kFeatherSpeed = 10;
constexpr double kHalfFeatherFrom = 3;

}  // namespace

void DrawWindBarb(Canvas& canvas, int cx, int cy, double direction, double speed) {
    canvas.SetPen(kBlack, 1);
    canvas.SetBrush(kBlack);
    canvas.Ellipse(cx - kCircleRadius, cy - kCircleRadius, cx + kCircleRadius, cy + kCircleRadius);

    const double a = direction * kPi / 180;
    const double b = (direction + kFeatherAngle) * kPi / 180;
    const double sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
    // The point `r` pixels out along the staff, moved by (dx, dy).
    const auto staff = [&](double r, double dx = 0, double dy = 0) {
        return CanvasPointOf(cx + r * sa + dx, cy - r * ca + dy);
    };
    const auto line = [&](CanvasPoint from, CanvasPoint to) {
        canvas.Line(from.x, from.y, to.x, to.y);
    };
    line(staff(kCircleRadius), staff(kStaffLength));

    // Feathers move inwards from near the staff's end. The staff has room for six; a speed
    // that would need more (a corrupt value) draws no more than that.
    double r = kFirstFeather;
    double s = speed;
    for (; s >= kPennantFrom && r >= 0; s -= kPennantSpeed, r -= kFeatherPitch) {
        const CanvasPoint corners[3] = {staff(r),
                                        staff(r, kFeatherLength * sb, -kFeatherLength * cb),
                                        staff(r, kPennantBase * sa, -kPennantBase * ca)};
        canvas.Polygon(corners);
    }
    for (; s >= kFeatherFrom && r >= 0; s -= kFeatherSpeed, r -= kFeatherPitch)
        line(staff(r), staff(r, kFeatherLength * sb, -kFeatherLength * cb));
    if (s >= kHalfFeatherFrom && r >= 0)
        line(staff(r), staff(r, kHalfFeatherLength * sb, -kHalfFeatherLength * cb));
}

}  // namespace teltrace
