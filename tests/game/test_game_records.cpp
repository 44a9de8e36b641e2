// The game's records as array elements: a board item's path is copied deeply
// whenever the items array moves or copies its elements.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/game_records.h"

namespace {

using corvane::BoardItem;
using corvane::PathPoint;
using corvane::RuntimeArray;

// Each field is a multiple of kind, so a copied item can be told from its source by its numbers:
// kind 5 gives x 50, y 100 and angle 150. selected is set to 1 so that a copy that falls back to
// defaults shows it.
BoardItem ItemWithPath(double kind, std::vector<std::pair<double, double>> points) {
    BoardItem item;
    item.kind = kind;
    item.x = kind * 10;
    item.y = kind * 20;
    item.angle = kind * 30;
    item.selected = 1;
    for (auto [x, y] : points) item.path.Append(PathPoint{x, y});
    return item;
}

// Reads only the first dimension of the path, up to size0, into pairs, so that two paths can be
// compared with vector equality.
std::vector<std::pair<double, double>> Points(const BoardItem& item) {
    std::vector<std::pair<double, double>> out;
    for (std::int32_t i = 0; i < item.path.size0; ++i) out.emplace_back(item.path.At(i).x, item.path.At(i).y);
    return out;
}

TEST(GameRecords, NewElementsHoldTheirDefaults) {
    RuntimeArray<BoardItem> items;
    items.Dimension(3);
    for (std::int32_t i = 0; i < 3; ++i) {
        const BoardItem& item = items.At(i);
        EXPECT_EQ(item.kind, 1);
        EXPECT_EQ(item.x + item.y + item.angle + item.selected + item.removed, 0);
        EXPECT_EQ(item.path.size0, 0);
    }
    RuntimeArray<corvane::ScorePopup> popups;
    popups.Dimension(2);
    const corvane::ScorePopup& p = popups.At(1);
    EXPECT_EQ(p.x + p.y + p.duration + p.startTime + p.points, 0);
}

TEST(GameRecords, AssignmentCopiesThePathDeeply) {
    const BoardItem source = ItemWithPath(5, {{1, 2}, {3, 4}, {5, 6}});
    BoardItem copy = ItemWithPath(2, {{9, 9}});
    corvane::AssignBoardItem(copy, source);
    EXPECT_EQ(copy.kind, 5);
    EXPECT_EQ(copy.x, 50);
    EXPECT_EQ(copy.y, 100);
    EXPECT_EQ(copy.angle, 150);
    EXPECT_EQ(copy.selected, 1);
    EXPECT_EQ(Points(copy), Points(source));
    // Different data pointers, together with the write through the copy below, show that the two
    // items do not share path storage.
    EXPECT_NE(copy.path.data, source.path.data);
    copy.path.At(0).x = 100;
    EXPECT_EQ(source.path.At(0).x, 1);

    // A path of more than one dimension: every element of the shape is copied.
    BoardItem wide;
    wide.path.Dimension(2, 3);
    for (std::int32_t j = 0; j < 3; ++j)
        for (std::int32_t i = 0; i < 2; ++i) wide.path.At(i, j) = PathPoint{double(i), double(j)};
    BoardItem wideCopy;
    // This goes through the assignment operator rather than AssignBoardItem, with a 2 x 3 path, so
    // a copy that kept only size0 elements would fail the checks on size1 and At(1, 2).
    wideCopy = wide;
    ASSERT_EQ(wideCopy.path.size1, 3);
    EXPECT_EQ(wideCopy.path.At(1, 2).x, 1);
    EXPECT_EQ(wideCopy.path.At(1, 2).y, 2);

    // Assigning an item to itself keeps its path.
    BoardItem& same = copy;
    // Assigning through a reference to itself: if the old path were released before being read,
    // these three points would be lost.
    copy = same;
    EXPECT_EQ(copy.path.size0, 3);
    EXPECT_EQ(copy.path.At(1).y, 4);
}

TEST(GameRecords, RemovingAndAppendingItemsKeepsEveryPath) {
    RuntimeArray<BoardItem> items;
    items.Append(ItemWithPath(1, {{1, 1}}));
    items.Append(ItemWithPath(2, {{2, 2}, {2, 3}}));
    items.Append(ItemWithPath(3, {}));
    items.Append(ItemWithPath(4, {{4, 4}, {4, 5}, {4, 6}}));
    items.RemoveAt(0);
    // After the first removal the kinds are 2, 3 and 4, so index 1 now holds kind 3, which leaves
    // kinds 2 and 4.
    items.RemoveAt(1);
    ASSERT_EQ(items.size0, 2);
    EXPECT_EQ(items.At(0).kind, 2);
    EXPECT_EQ(Points(items.At(0)), (std::vector<std::pair<double, double>>{{2, 2}, {2, 3}}));
    EXPECT_EQ(items.At(1).kind, 4);
    EXPECT_EQ(Points(items.At(1)), (std::vector<std::pair<double, double>>{{4, 4}, {4, 5}, {4, 6}}));
    EXPECT_NE(items.At(0).path.data, items.At(1).path.data);

    // An element of the same array appended: a copy of its value, path and all.
    items.Append(items.At(1));
    ASSERT_EQ(items.size0, 3);
    EXPECT_EQ(Points(items.At(2)), Points(items.At(1)));
    items.At(2).path.At(0).x = -1;
    EXPECT_EQ(items.At(1).path.At(0).x, 4);

    // Growing to 5 keeps the three items and adds two defaults, which is why index 4 reads kind 1.
    items.Redimension(5);
    EXPECT_EQ(Points(items.At(0)), (std::vector<std::pair<double, double>>{{2, 2}, {2, 3}}));
    EXPECT_EQ(items.At(4).kind, 1);
}

}  // namespace
