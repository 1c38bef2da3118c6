/*
 * Checks the triangles generated for user interface images by measuring them, not by comparing
 * vertex lists. Each test sets up one Image, appends its triangles to a vector and looks at the
 * covered area, the extents or the vertex count. Filled images are tried over combinations of
 * method, origin, direction and amount; sliced ones in a roomy and in a narrow rectangle. The
 * identity matrix keeps positions in the rectangle's own coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/render/gpu/UiGeometry.h"
#include "engine/ui/Image.h"
#include "support/EngineFixture.h"

using engine::FillMethod;
using engine::Image;
using engine::QuadVertex;

namespace {

// Takes three vertices per triangle and adds half the absolute cross product of two edges: (0, 0),
// (4, 0), (0, 3) gives 6. Winding does not matter, overlapping triangles count twice, and an empty
// list gives 0.
double Area(const std::vector<QuadVertex>& v) {
    double area = 0;
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
        const double ax = v[i + 1].x - v[i].x, ay = v[i + 1].y - v[i].y;
        const double bx = v[i + 2].x - v[i].x, by = v[i + 2].y - v[i].y;
        area += std::abs(ax * by - ay * bx) * 0.5;
    }
    return area;
}

class UiGeometryTest : public testsupport::EngineTest {
protected:
    Image& image = engine::SceneObject::Create("Image").AddComponent<Image>();
    const engine::Rect rect{10, 20, 40, 30};
};

// Linear fills cover fillAmount of the rectangle; radial fills turn by fillAmount of their angle,
// so they cover nothing at 0, everything at 1, half at 0.5 where the cut goes through the centre
// (radial 360 and 180, and radial 90 on a square), and more as the amount grows. Every
// triangle stays inside the rectangle.
TEST_F(UiGeometryTest, FilledImagesCoverTheirShareOfTheRectangle) {
    image.SetImageType(engine::ImageType::Filled);
    const engine::Rect square{0, 0, 30, 30};
    for (FillMethod method : {FillMethod::Horizontal, FillMethod::Vertical, FillMethod::Radial90, FillMethod::Radial180,
                              FillMethod::Radial360}) {
        const bool radial = method != FillMethod::Horizontal && method != FillMethod::Vertical;
        // Half of a radial 90 fill is a 45 degree cut from a corner. It halves a square, but in
        // the 40 x 30 rectangle it would split 1200 into 450 and 750.
        const engine::Rect& r = method == FillMethod::Radial90 ? square : rect;
        for (int origin = 0; origin < 4; ++origin) {
            for (bool clockwise : {true, false}) {
                // Starts below zero so that the empty fill at amount 0 passes the strict
                // comparison.
                double previous = -1;
                // Must stay in ascending order, since each area is compared with the one before
                // it.
                for (float amount : {0.0f, 0.1f, 0.37f, 0.5f, 0.9f, 1.0f}) {
                    image.SetFillMethod(method);
                    image.SetFillOrigin(origin);
                    image.SetFillClockwise(clockwise);
                    image.SetFillAmount(amount);
                    std::vector<QuadVertex> out;
                    engine::AppendImageTriangles(image, r, engine::Matrix4x4::Identity, engine::Color::White, out);
                    const double area = Area(out);
                    const double whole = r.width * r.height;
                    const auto where = ::testing::Message() << "method " << static_cast<int>(method) << " origin "
                                                            << origin << " clockwise " << clockwise << " amount " << amount;
                    // At other amounts a radial fill's area is not proportional to its angle, so
                    // there the growth and bounds checks have to do.
                    if (!radial || amount == 0.0f || amount == 0.5f || amount == 1.0f) {
                        ASSERT_NEAR(area, amount * whole, 1e-2) << where;
                    }
                    ASSERT_GT(area, previous) << where;
                    previous = area;
                    for (const QuadVertex& p : out) {
                        ASSERT_GE(p.x, r.x - 1e-3f) << where;
                        ASSERT_LE(p.x, r.x + r.width + 1e-3f) << where;
                        ASSERT_GE(p.y, r.y - 1e-3f) << where;
                        ASSERT_LE(p.y, r.y + r.height + 1e-3f) << where;
                    }
                }
            }
        }
    }
}

// A radial 360 fill from the bottom, clockwise, first takes the lower left quarter.
TEST_F(UiGeometryTest, ARadialFillStartsAtItsOriginAndTurnsItsWay) {
    image.SetImageType(engine::ImageType::Filled);
    image.SetFillMethod(FillMethod::Radial360);
    image.SetFillOrigin(0);
    image.SetFillAmount(0.25f);
    for (bool clockwise : {true, false}) {
        image.SetFillClockwise(clockwise);
        std::vector<QuadVertex> out;
        engine::AppendImageTriangles(image, rect, engine::Matrix4x4::Identity, engine::Color::White, out);
        // The centre line is x = 10 + 20 = 30. A quarter turn from the bottom stays on one side of
        // it; vertices on the line itself belong to both directions, hence the tolerance.
        const float centreX = rect.x + rect.width / 2;
        for (const QuadVertex& p : out) {
            if (clockwise) {
                EXPECT_LE(p.x, centreX + 1e-3f);
            } else {
                EXPECT_GE(p.x, centreX - 1e-3f);
            }
        }
    }
}

TEST_F(UiGeometryTest, SlicedBordersKeepTheirSizeAndShrinkTogetherInSmallRectangles) {
    engine::Texture2D texture(12, 12);
    auto sprite = engine::Sprite::Create(&texture, engine::Rect(0, 0, 12, 12));
    sprite->SetBorder(engine::Vector4(4, 4, 4, 4));
    image.SetSprite(sprite.get());
    image.SetImageType(engine::ImageType::Sliced);
    std::vector<QuadVertex> out;
    engine::AppendImageTriangles(image, rect, engine::Matrix4x4::Identity, engine::Color::White, out);
    // The borders cut the image into 3 x 3 pieces of two triangles each, so 54 vertices.
    ASSERT_EQ(out.size(), 9u * 6u);
    EXPECT_NEAR(Area(out), rect.width * rect.height, 1e-3);
    // The bottom-left corner piece is 4 x 4 units (100 pixels per unit: a pixel is a unit).
    EXPECT_FLOAT_EQ(out[2].x - out[0].x, 4.0f);
    // Triangles are appended, so the earlier ones would otherwise count towards the next area.
    out.clear();
    // The left and right borders want 4 + 4 = 8 units but the width is 4. Unshrunk, the pieces
    // would overlap or stick out and the area would miss 120.
    engine::AppendImageTriangles(image, engine::Rect(0, 0, 4, 30), engine::Matrix4x4::Identity, engine::Color::White, out);
    EXPECT_NEAR(Area(out), 4 * 30, 1e-3) << "borders wider than the rectangle shrink to fit";
}

}  // namespace
