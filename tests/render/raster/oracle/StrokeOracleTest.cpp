// Strokes against cairo at anti-alias size 16: every width, cap and join on
// one polyline with a right angle, a 30-degree corner and shallow bends,
// miter limits on both sides of the cut-off, and curves. Where cairo bevels
// a miter beyond the limit, the stroker cuts it square at limit / 2 from the
// corner; the oracle adds that piece (CairoScene's addCutMiters).
//
// Offsets are integer normals of half the width in sub-samples, so a
// 1-pixel stroke at 45 degrees is 17/16 pixels wide: width 1 is held to a
// looser bound. Offset curves are refits of the centre curve (one control
// leg scaled by the chord ratio), which stray from the true offset on
// asymmetric curves.

#include "tests/render/raster/oracle/OracleSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace rasterscene::oracle {

namespace {

// Corners of 90 degrees at (70, 60), 30 at (110, 100), bends at (190, 80).
constexpr const char* kPolyline = "M 30 100 L 70 60 L 110 100 L 89.3125 22.75 L 190 80 L 200 150";

std::string scene(const char* path, double width, const char* caps, const char* joins, double miterLimit,
                  bool noClose = false)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  R"({"width": 240, "height": 180, "antialias": 16, "items": [
                       {"path": "%s", "stroke": {"width": %g, "color": "#ff000000", "caps": "%s", "joins": "%s",
                        "miterLimit": %g, "noClose": %s}}]})",
                  path, width, caps, joins, miterLimit, noClose ? "true" : "false");
    return text;
}

CoverageAgreement measure(const char* path, double width, const char* caps, const char* joins, double miterLimit,
                          const int* region = nullptr)
{
    CoverageAgreement a = coverageAgreement(sceneOf(scene(path, width, caps, joins, miterLimit).c_str()), region);
    std::printf("width %4g caps %-6s joins %-5s limit %-4g  mask IoU %.4f  coverage IoU %.4f\n", width, caps, joins,
                miterLimit, a.maskIoU, a.coverageIoU);
    return a;
}

} // namespace

TEST(StrokeOracle, WidthsCapsAndJoinsCoverWhatCairoCovers)
{
    for (double width : {1.0, 3.0, 20.0}) {
        for (const char* caps : {"none", "round", "square"}) {
            for (const char* joins : {"miter", "round", "bevel"}) {
                CoverageAgreement a = measure(kPolyline, width, caps, joins, 3);
                SCOPED_TRACE(std::to_string(width) + " " + caps + " " + joins);
                EXPECT_GE(a.maskIoU, width == 1 ? 0.985 : 0.99);
                if (width > 1) {
                    EXPECT_GE(a.coverageIoU, 0.99);
                }
            }
        }
    }
}

TEST(StrokeOracle, MiterLimitsOnBothSidesOfTheCut)
{
    // The right angle's miter is sqrt(2) widths long: cut below that limit,
    // whole above it. Measured around the corner (120, 60) only.
    constexpr const char* kRightAngle = "M 40 140 L 120 60 L 200 140";
    const int corner[] = {100, 35, 140, 70};
    for (double width : {3.0, 20.0}) {
        for (double limit : {1.0, 1.3, 1.5, 3.0}) {
            CoverageAgreement a = measure(kRightAngle, width, "none", "miter", limit, corner);
            EXPECT_GE(a.maskIoU, 0.99) << width << " " << limit;
        }
    }
}

TEST(StrokeOracle, ClosedPathsJoinWhereTheyBeganUnlessNoClose)
{
    // A closed quadrilateral: its last corner is joined, or with the no-close
    // flag capped at both ends.
    constexpr const char* kClosed = "M 40 50 L 200 30 L 190 150 L 50 140 Z";
    for (double width : {3.0, 20.0}) {
        for (const char* joins : {"miter", "round", "bevel"}) {
            for (bool noClose : {false, true}) {
                for (const char* caps : {"none", "square"}) {
                    CoverageAgreement a = coverageAgreement(sceneOf(scene(kClosed, width, caps, joins, 3, noClose).c_str()));
                    std::printf("closed width %4g joins %-5s caps %-6s no close %d  mask IoU %.4f\n", width, joins, caps,
                                noClose, a.maskIoU);
                    EXPECT_GE(a.maskIoU, 0.99) << width << " " << joins << " " << caps << " " << noClose;
                }
            }
        }
    }
}

TEST(StrokeOracle, CurvesFollowCairosWithinTheRefit)
{
    for (const char* path : {"M 30 100 L 70 60 L 110 100 L 89.3125 22.75 Q 160 0 190 80 L 200 150",
                             "M 20 150 Q 60 40 120 90 Q 180 140 220 40"}) {
        for (double width : {3.0, 20.0}) {
            CoverageAgreement a = measure(path, width, "round", "round", 3);
            EXPECT_GE(a.maskIoU, 0.95) << path << " " << width;
        }
    }
}

} // namespace rasterscene::oracle
