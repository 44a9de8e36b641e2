// The normal-map filter against hand-worked values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gfx2d/normal_map.h"
#include "tests/support/image_test_support.h"

namespace corvane {
namespace {

// A height map from blue bytes (top row first); alpha of pixel i is 10 + i.
RgbaImage HeightMap(int w, int h, const std::vector<std::uint8_t>& blue) {
    RgbaImage image;
    EXPECT_TRUE(PrepareRgbaImage(image, w, h));
    for (int i = 0; i < w * h; ++i) {
        image.pixels[i * 4 + 0] = 77;  // red and green are not heights
        image.pixels[i * 4 + 1] = 33;
        image.pixels[i * 4 + 2] = blue[i];
        image.pixels[i * 4 + 3] = static_cast<std::uint8_t>(10 + i);
    }
    return image;
}

struct Expected {
    int x, y;
    int r, g, b;
};

// Within one of the worked values: float rounding may move the last step.
void ExpectNormals(const RgbaImage& image, const std::vector<Expected>& expected) {
    for (const Expected& e : expected) {
        const std::uint8_t* p = image.pixels.get() + (e.y * image.width + e.x) * 4;
        EXPECT_LE(std::abs(p[0] - e.r), 1) << e.x << "," << e.y << " red " << int(p[0]);
        EXPECT_LE(std::abs(p[1] - e.g), 1) << e.x << "," << e.y << " green " << int(p[1]);
        EXPECT_LE(std::abs(p[2] - e.b), 1) << e.x << "," << e.y << " blue " << int(p[2]);
        EXPECT_EQ(p[3], 10 + e.y * image.width + e.x) << "alpha is kept";
    }
}

TEST(NormalMap, SinglePixelAndFlatMapsFaceStraightUp) {
    RgbaImage one = HeightMap(1, 1, {200});
    MakeNormalMap(one);
    ExpectNormals(one, {{0, 0, 127, 127, 255}});

    RgbaImage flat = HeightMap(4, 3, std::vector<std::uint8_t>(12, 90));
    MakeNormalMap(flat);
    std::vector<Expected> all;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) all.push_back({x, y, 127, 127, 255});
    ExpectNormals(flat, all);
    EXPECT_EQ(flat.capacity, 48);
}

TEST(NormalMap, SlopesAcrossAndDownWrapAroundTheEdges) {
    // Heights 0, 1, 0: to the left of the peak the slope rises to the right (nx = -4),
    // and the edges see each other across the wrap.
    RgbaImage across = HeightMap(3, 1, {0, 255, 0});
    MakeNormalMap(across);
    ExpectNormals(across, {{0, 0, 3, 127, 158}, {1, 0, 127, 127, 255}, {2, 0, 251, 127, 158}});

    // The same standing up: ny is below minus above.
    RgbaImage down = HeightMap(1, 3, {0, 255, 0});
    MakeNormalMap(down);
    ExpectNormals(down, {{0, 0, 127, 251, 158}, {0, 1, 127, 127, 255}, {0, 2, 127, 3, 158}});
}

TEST(NormalMap, EveryPixelOfWideAndTallMapsIsFiltered) {
    // One raised column (4 x 2) and one raised row (2 x 4): with the wrap, both
    // neighbours of the raised line see it, in opposite directions.
    RgbaImage wide = HeightMap(4, 2, {0, 255, 0, 0, 0, 255, 0, 0});
    MakeNormalMap(wide);
    ExpectNormals(wide, {{0, 0, 3, 127, 158}, {1, 0, 127, 127, 255}, {2, 0, 251, 127, 158}, {3, 0, 127, 127, 255},
                         {0, 1, 3, 127, 158}, {1, 1, 127, 127, 255}, {2, 1, 251, 127, 158}, {3, 1, 127, 127, 255}});
    RgbaImage tall = HeightMap(2, 4, {0, 0, 255, 255, 0, 0, 0, 0});
    MakeNormalMap(tall);
    ExpectNormals(tall, {{0, 0, 127, 251, 158}, {1, 0, 127, 251, 158}, {0, 1, 127, 127, 255}, {1, 1, 127, 127, 255},
                         {0, 2, 127, 3, 158}, {1, 2, 127, 3, 158}, {0, 3, 127, 127, 255}, {1, 3, 127, 127, 255}});
}

TEST(NormalMap, DiagonalSlopeUsesBothDirections) {
    // A single raised pixel in a 3 x 3 map: its corner neighbour (0, 0) sees it
    // below and to the right with weight 1 each: nx = -1, ny = 1.
    RgbaImage dot = HeightMap(3, 3, {0, 0, 0, 0, 255, 0, 0, 0, 0});
    MakeNormalMap(dot);
    // length sqrt(3): red (1 - 1/sqrt3) x 127.5 = 53.9, green (1 + 1/sqrt3) x 127.5 = 201.1,
    // blue (1 + 1/sqrt3) x 127.5 = 201.1.
    ExpectNormals(dot, {{0, 0, 53, 201, 201}, {1, 1, 127, 127, 255}});
}

TEST(NormalMap, EmptyPictureStaysEmpty) {
    RgbaImage empty;
    MakeNormalMap(empty);
    EXPECT_EQ(empty.pixels, nullptr);
    EXPECT_EQ(empty.capacity, 0);
}

}  // namespace
}  // namespace corvane
