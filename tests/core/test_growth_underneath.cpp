// Growth that stays linear: the containers keep the capacities of their growth rules
// while the storage underneath grows geometrically and elements are moved, not copied.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/grow_array.h"
#include "core/number_array.h"
#include "core/runtime_array.h"
#include "core/runtime_string.h"
#include "core/text_split.h"

using corvane::GrowArray;
using corvane::NumberArray;
using corvane::RuntimeArray;
using corvane::RuntimeString;

namespace {

// Counts copies and moves, so a test can tell that growth moves its elements.
struct Counted {
    static inline int copies = 0;
    static inline int moves = 0;
    int value = 0;
    Counted() = default;
    Counted(const Counted& o) : value(o.value) { ++copies; }
    Counted(Counted&& o) noexcept : value(o.value) { ++moves; }
    Counted& operator=(const Counted& o) {
        value = o.value;
        ++copies;
        return *this;
    }
};

// Counts the live elements, so a test can tell which places of an array are made.
struct Made {
    static inline int live = 0;
    RuntimeString text;
    Made() { ++live; }
    explicit Made(const char* t) : text(t) { ++live; }
    Made(const Made& o) : text(o.text) { ++live; }
    Made(Made&& o) noexcept : text(std::move(o.text)) { ++live; }
    Made& operator=(const Made& o) {
        text = o.text;
        return *this;
    }
    ~Made() { --live; }
};

}  // namespace

// Arrays of Made make their places past the count on demand.
template <>
struct corvane::GrowArrayBuildsOnDemand<Made> : std::true_type {};

namespace {

// The growth rule of GrowArray, applied step by step from the rule's own words.
std::int32_t RuleCapacity(std::int32_t capacity, std::int32_t n, std::int32_t step, std::int32_t initial) {
    if (capacity > n) return capacity;
    return initial >= n ? initial : step * (n / step + 1);
}

std::string Word(int i) { return "w" + std::to_string(i * 7919 % 100003); }

}  // namespace

TEST(GrowthUnderneath, GrowArrayKeepsItsRuleCapacitiesOverManyAppends) {
    const std::int32_t rules[][2] = {{128, 512}, {16, 8}, {32, 32}, {1, 1}};
    for (const auto& rule : rules) {
        GrowArray<std::int32_t> a;
        a.growthStep = rule[0];
        a.initialCapacity = rule[1];
        std::int32_t expected = 0;
        for (std::int32_t v = 0; v < 20000; ++v) {
            expected = RuleCapacity(expected, a.count + 1, rule[0], rule[1]);
            a.Append(v);
            ASSERT_EQ(a.capacity, expected) << "step " << rule[0] << " at count " << a.count;
        }
        for (std::int32_t v = 0; v < 20000; ++v) ASSERT_EQ(a.data[v], v);
    }
}

constexpr const char* kLongFirst = "the first element, longer than a short text";

TEST(GrowthUnderneath, GrowArrayMovesItsElementsWhenItGrows) {
    GrowArray<RuntimeString> a;
    // Long enough to live in a heap buffer, whose address shows a move.
    a.Append(RuntimeString(kLongFirst));
    const char* firstText = a.data[0].CStr();
    for (int i = 1; i < 5000; ++i) a.Append(RuntimeString(Word(i).c_str()));
    // Moved, the first element still owns the buffer it was made with.
    EXPECT_EQ(a.data[0].CStr(), firstText);
    EXPECT_STREQ(a.data[0].CStr(), kLongFirst);
    for (int i = 1; i < 5000; ++i) ASSERT_STREQ(a.data[i].CStr(), Word(i).c_str());

    GrowArray<Counted> c;
    Counted v;
    for (int i = 0; i < 3000; ++i) {
        v.value = i;
        c.Append(v);
    }
    // Growing, small or large, copies none of the elements in use.
    for (const std::int32_t n : {3000, 3}) {
        c.count = n;
        Counted::copies = 0;
        c.Reserve(c.capacity);
        EXPECT_EQ(Counted::copies, 0) << n;
        for (int i = 0; i < n; ++i) ASSERT_EQ(c.data[i].value, i);
    }
}

TEST(GrowthUnderneath, GrowArrayPlacesPastTheCountAreFreshAfterGrowth) {
    GrowArray<RuntimeString> a;
    for (int i = 0; i < 2000; ++i) a.Append(RuntimeString(Word(i).c_str()));
    ASSERT_EQ(a.capacity, 2048);
    // Removed the way users do it: the count drops, the elements stay in the block.
    a.count = 1000;
    a.Reserve(2048);  // capacity equal to the request: grows, as a new block would
    EXPECT_EQ(a.capacity, 2176);
    EXPECT_EQ(a.count, 1000);
    for (int i = 0; i < 1000; ++i) ASSERT_STREQ(a.data[i].CStr(), Word(i).c_str());
    for (int i = 1000; i < 2176; ++i) {
        ASSERT_STREQ(a.data[i].CStr(), "") << i;
        ASSERT_EQ(a.data[i].Capacity(), 0u) << i;
    }
}

TEST(GrowthUnderneath, RuntimeArrayAppendsKeepTheStepsOf64AndMoveTheElements) {
    RuntimeArray<RuntimeString> a;
    a.Append(RuntimeString(kLongFirst));
    const char* firstText = a.At(0).CStr();
    for (int i = 1; i < 3000; ++i) {
        a.Append(RuntimeString(Word(i).c_str()));
        ASSERT_EQ(a.size0, i + 1);
        ASSERT_EQ(a.capacity, (i + 1) / 64 * 64 + 64) << i;
    }
    EXPECT_EQ(a.At(0).CStr(), firstText);
    for (int i = 1; i < 3000; ++i) ASSERT_STREQ(a.At(i).CStr(), Word(i).c_str());

    // Appending an element of the same array, which a move of the block must not lose.
    a.Append(a.At(1234));
    EXPECT_STREQ(a.At(3000).CStr(), Word(1234).c_str());
}

TEST(GrowthUnderneath, RuntimeArrayPlacesThatShrinkingGaveUpComeBackEmpty) {
    RuntimeArray<RuntimeString> a;
    a.Dimension(2000);
    for (int i = 0; i < 2000; ++i) a.At(i) = Word(i).c_str();
    a.Redimension(1500);
    EXPECT_EQ(a.capacity, 1536);
    a.Redimension(2100);
    EXPECT_EQ(a.capacity, 2112);
    for (int i = 0; i < 1500; ++i) ASSERT_STREQ(a.At(i).CStr(), Word(i).c_str());
    for (int i = 1500; i < 2100; ++i) {
        ASSERT_STREQ(a.At(i).CStr(), "") << i;
        ASSERT_EQ(a.At(i).Capacity(), 0u) << i;  // fresh, as in a new block
    }

    // A reused block assigns defaults up to the new capacity; re-dimensioning past
    // them afterwards still exposes fresh elements only.
    a.Dimension(300);
    for (int i = 0; i < 300; ++i) a.At(i) = "x";
    a.Redimension(1000);
    for (int i = 0; i < 300; ++i) ASSERT_STREQ(a.At(i).CStr(), "x");
    for (int i = 300; i < 1000; ++i) ASSERT_STREQ(a.At(i).CStr(), "") << i;

    // Removal keeps the order and closes the gap.
    a.RemoveAt(0);
    EXPECT_EQ(a.size0, 999);
    EXPECT_EQ(a.capacity, 1024);
    for (int i = 0; i < 299; ++i) ASSERT_STREQ(a.At(i).CStr(), "x");
    EXPECT_STREQ(a.At(299).CStr(), "");
}

TEST(GrowthUnderneath, RuntimeArrayTwoDimensionalGrowthOfTheLastDimensionKeepsEveryElement) {
    RuntimeArray<double> a;
    a.Dimension(8, 100);
    for (int j = 0; j < 100; ++j)
        for (int i = 0; i < 8; ++i) a.At(i, j) = i + 10 * j;
    for (int n = 101; n <= 400; ++n) a.Redimension(8, n);
    EXPECT_EQ(a.capacity, 8 * 400 / 64 * 64 + 64);
    for (int j = 0; j < 400; ++j)
        for (int i = 0; i < 8; ++i) ASSERT_EQ(a.At(i, j), j < 100 ? i + 10 * j : 0) << i << "," << j;
}

TEST(GrowthUnderneath, NumberArrayGrowingByOneKeepsTheStepsOf8AndZeroesNewPlaces) {
    NumberArray a;
    for (int n = 1; n <= 20000; ++n) {
        a.Redimension(n);
        a.At(n - 1) = n;
        ASSERT_EQ(a.capacity, n / 8 * 8 + 8) << n;
    }
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(a.At(i), i + 1);

    // Shrink, then grow again: the places given up read 0 as in a new block.
    a.Redimension(10000);
    EXPECT_EQ(a.capacity, 10008);
    a.Redimension(15000);
    for (int i = 0; i < 15000; ++i) ASSERT_EQ(a.At(i), i < 10000 ? i + 1 : 0) << i;
    for (int e = 15000; e < a.capacity; ++e) ASSERT_EQ(a.data[e], 0) << e;
}

TEST(GrowthUnderneath, TwoStringsGrowingSideBySideKeepTheirTextsAndCapacities) {
    RuntimeString a;
    RuntimeString b;
    std::string ea;
    std::string eb;
    for (int i = 0; i < 40000; ++i) {
        const std::string pa = "a" + std::to_string(i) + ",";
        const std::string pb = "B" + std::to_string(i * 3) + ";";
        a += pa.c_str();
        b += pb.c_str();
        ea += pa;
        eb += pb;
        ASSERT_EQ(a.Capacity(), ea.size() / 512 * 512 + 512) << i;
        ASSERT_EQ(b.Capacity(), eb.size() / 512 * 512 + 512) << i;
    }
    EXPECT_EQ(std::string(a.CStr()), ea);
    EXPECT_EQ(std::string(b.CStr()), eb);
    // Appending a string to itself across a growth still doubles it.
    a += a;
    EXPECT_EQ(std::string(a.CStr()), ea + ea);
}

TEST(GrowthUnderneath, StringsOfSeveralMegabytesGrowingSideBySideKeepTheirTexts) {
    RuntimeString a;
    RuntimeString b;
    std::string ea;
    std::string eb;
    for (int i = 0; i < 3000; ++i) {
        const std::string pa(1000 + i % 7, static_cast<char>('a' + i % 26));
        const std::string pb(999, static_cast<char>('A' + i % 26));
        a += pa.c_str();
        b += pb.c_str();
        ea += pa;
        eb += pb;
        ASSERT_EQ(a.Capacity(), ea.size() / 512 * 512 + 512) << i;
        ASSERT_EQ(b.Capacity(), eb.size() / 512 * 512 + 512) << i;
    }
    EXPECT_EQ(std::string(a.CStr()), ea);
    EXPECT_EQ(std::string(b.CStr()), eb);
    // The whole capacity of a long string is writable through GetBuffer.
    char* p = b.GetBuffer(b.Length());
    p[b.Capacity() - 1] = 'z';
    EXPECT_EQ(b.CharAt(static_cast<std::int32_t>(b.Capacity() - 1)), 'z');
    EXPECT_EQ(std::string(b.CStr()), eb);
}

TEST(GrowthUnderneath, ReleasedBuffersServeNewStringsWithTheirOwnText) {
    std::vector<RuntimeString> first;
    for (int i = 0; i < 600; ++i) first.emplace_back(Word(i).c_str());
    first.clear();
    std::vector<RuntimeString> second;
    for (int i = 0; i < 600; ++i) {
        second.emplace_back(Word(i + 1).c_str());
        ASSERT_EQ(second.back().Capacity(), 512u);
        ASSERT_STREQ(second.back().CStr(), Word(i + 1).c_str());
    }
    // A buffer made on one thread and released on another.
    RuntimeString moved;
    std::thread([&] { moved = RuntimeString("made elsewhere"); }).join();
    EXPECT_STREQ(moved.CStr(), "made elsewhere");
    std::thread([s = std::move(second)]() mutable { s.clear(); }).join();
}

TEST(GrowthUnderneath, SplittingManyWordsGivesEveryPieceInOrder) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += Word(i) + (i % 3 == 0 ? "  " : ",");
    RuntimeArray<RuntimeString> pieces;
    const double n = corvane::SplitString(RuntimeString(text.c_str()), pieces, RuntimeString(" ,"));
    ASSERT_EQ(n, 20000);
    EXPECT_EQ(pieces.capacity, 20000 / 64 * 64 + 64);
    for (int i = 0; i < 20000; ++i) {
        ASSERT_STREQ(pieces.At(i).CStr(), Word(i).c_str());
        ASSERT_EQ(pieces.At(i).Capacity(), 512u);
    }
}

TEST(GrowthUnderneath, BytesAnywhereBelowTheCapacityOfAShortStringCanBeSetAndRead) {
    RuntimeString s("abc");
    ASSERT_EQ(s.Capacity(), 512u);
    s.SetCharAt(300, 'x');
    EXPECT_EQ(s.CharAt(300), 'x');
    EXPECT_STREQ(s.CStr(), "abc");
    EXPECT_EQ(s.Length(), 3u);
    s.SetCharAt(3, 'y');  // over the zero byte, then a new end
    s.SetCharAt(4, 0);
    s.RecountLength();
    EXPECT_STREQ(s.CStr(), "abcy");
    s.SetCharAt(511, 'z');  // the last byte of the capacity
    EXPECT_EQ(s.CharAt(511), 'z');
    s.TruncateAt(2);
    EXPECT_STREQ(s.CStr(), "ab");
    EXPECT_EQ(s.Capacity(), 512u);

    const std::string longer(1000, 'q');
    s += longer.c_str();
    EXPECT_EQ(s.Capacity(), 1024u);  // 1002 bytes
    EXPECT_EQ(std::string(s.CStr()), "ab" + longer);

    // A whole capacity filled through GetBuffer with no zero byte keeps every byte.
    RuntimeString t("short");
    char* p = t.GetBuffer(5);
    std::memset(p, 'k', t.Capacity());
    t.RecountLength();
    EXPECT_EQ(t.Length(), 512u);
    EXPECT_EQ(std::string(t.CStr()), std::string(512, 'k'));
}

TEST(GrowthUnderneath, TextsEitherSideOfTheShortLimitBehaveAlike) {
    for (const std::size_t n : {0u, 1u, 7u, 14u, 15u, 16u, 17u, 31u, 40u, 600u}) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('a' + i % 26);
        const std::uint32_t capacity = n < 512 ? 512u : 1024u;

        RuntimeString made(text.c_str());
        EXPECT_EQ(std::string(made.CStr()), text) << n;
        EXPECT_EQ(made.Length(), n);
        EXPECT_EQ(made.Capacity(), capacity) << n;

        RuntimeString copy(made);
        EXPECT_EQ(std::string(copy.CStr()), text) << n;
        EXPECT_EQ(copy.Capacity(), capacity) << n;

        // The moved-to string holds its own text, not the source object's bytes.
        RuntimeString moved(std::move(copy));
        const auto at = reinterpret_cast<std::uintptr_t>(moved.CStr());
        const auto sourceStart = reinterpret_cast<std::uintptr_t>(&copy);
        EXPECT_FALSE(n > 0 && at >= sourceStart && at < sourceStart + sizeof copy) << n;
        copy = "overwritten";
        EXPECT_EQ(std::string(moved.CStr()), text) << n;
        EXPECT_EQ(moved.Capacity(), capacity) << n;

        RuntimeString assigned;
        assigned = made;
        EXPECT_EQ(std::string(assigned.CStr()), text) << n;
        EXPECT_EQ(assigned.Capacity(), capacity) << n;

        // Grown a byte at a time from empty: the capacity follows the length alone.
        RuntimeString grown;
        for (std::size_t i = 0; i < n; ++i) {
            const char piece[2] = {text[i], '\0'};
            grown += piece;
            ASSERT_EQ(grown.Capacity(), (i + 1) / 512 * 512 + 512) << n << " " << i;
        }
        EXPECT_EQ(std::string(grown.CStr()), text) << n;

        // Itself appended, and a piece of its own text appended, across the limit.
        RuntimeString twice(text.c_str());
        twice += twice;
        EXPECT_EQ(std::string(twice.CStr()), text + text) << n;
        RuntimeString tail(text.c_str());
        tail += tail.CStr() + n / 2;
        EXPECT_EQ(std::string(tail.CStr()), text + text.substr(n / 2)) << n;
    }
}

TEST(GrowthUnderneath, AShortStringGoesLongAndBackKeepingItsCapacity) {
    RuntimeString s("abc");
    ASSERT_EQ(s.Capacity(), 512u);
    const std::string longer(700, 'l');
    s += longer.c_str();
    EXPECT_EQ(s.Capacity(), 1024u);
    EXPECT_EQ(std::string(s.CStr()), "abc" + longer);
    s = "xy";  // assignment never lowers the capacity
    EXPECT_STREQ(s.CStr(), "xy");
    EXPECT_EQ(s.Capacity(), 1024u);
    s += "z";
    EXPECT_STREQ(s.CStr(), "xyz");

    // An exact buffer for a short text, then growth from it.
    RuntimeString e("abc");
    e.AssignExact("hello");
    EXPECT_EQ(e.Capacity(), 6u);
    EXPECT_STREQ(e.CStr(), "hello");
    e += "!";
    EXPECT_EQ(e.Capacity(), 512u);
    EXPECT_STREQ(e.CStr(), "hello!");
    e.AssignExact(e.CStr() + 1);  // its own text
    EXPECT_STREQ(e.CStr(), "ello!");
    EXPECT_EQ(e.Capacity(), 6u);
}

TEST(GrowthUnderneath, GetBufferOnAShortStringKeepsItsTextAndGivesZeroedRoom) {
    RuntimeString s("short");
    char* p = s.GetBuffer(20);
    ASSERT_EQ(s.Capacity(), 512u);
    EXPECT_STREQ(p, "short");
    std::memcpy(p + 5, " and longer than before", 24);
    s.RecountLength();
    EXPECT_STREQ(s.CStr(), "short and longer than before");
    EXPECT_EQ(s.Length(), 28u);
    EXPECT_EQ(s.CharAt(27), 'e');
    EXPECT_EQ(s.CharAt(400), 0);

    // Setting a byte past the short storage keeps the text and the length.
    RuntimeString t("tiny");
    t.SetCharAt(100, 'q');
    EXPECT_EQ(t.CharAt(100), 'q');
    EXPECT_EQ(t.CharAt(50), 0);
    EXPECT_STREQ(t.CStr(), "tiny");
    EXPECT_EQ(t.Capacity(), 512u);
}

TEST(GrowthUnderneath, OnDemandPlacesReadAsFreshAndKeepTheGrowthRule) {
    Made::live = 0;
    int base = 0;
    {
        GrowArray<Made> a;
        a.Reserve(0);
        EXPECT_EQ(a.capacity, 512);
        EXPECT_EQ(Made::live, 0);  // no place made yet
        EXPECT_STREQ(std::as_const(a)[300].text.CStr(), "");
        EXPECT_EQ(std::as_const(a)[300].text.Capacity(), 0u);
        base = Made::live;  // the one fresh default that unmade places read as
        EXPECT_LE(base, 1);

        std::int32_t expected = 512;
        for (int i = 0; i < 3000; ++i) {
            expected = RuleCapacity(expected, a.count + 1, 128, 512);
            a.Append(Made(Word(i).c_str()));
            ASSERT_EQ(a.capacity, expected) << i;
        }
        EXPECT_EQ(Made::live, base + 3000);
        for (int i = 0; i < 3000; ++i) ASSERT_STREQ(a[i].text.CStr(), Word(i).c_str()) << i;

        // Elements of the same array appended while their storage must grow.
        for (int i = 0; i < 3000; ++i) a.Append(a[i]);
        for (int i = 0; i < 6000; ++i) ASSERT_STREQ(a[i].text.CStr(), Word(i % 3000).c_str()) << i;

        // Removed the way users do it, then grown: places past the count are fresh.
        a.count = 1000;
        a.Reserve(a.capacity);
        EXPECT_EQ(Made::live, base + 1000);
        EXPECT_STREQ(std::as_const(a)[1500].text.CStr(), "");
        EXPECT_STREQ(a[1500].text.CStr(), "");
        EXPECT_EQ(Made::live, base + 1501);

        GrowArray<Made> b(a);
        EXPECT_EQ(b.capacity, RuleCapacity(0, a.capacity, 128, 512));
        ASSERT_EQ(b.count, 1000);
        for (int i = 0; i < 1000; ++i) ASSERT_STREQ(b[i].text.CStr(), Word(i).c_str()) << i;
        b.Clear();
        EXPECT_EQ(b.capacity, 0);

        // Moved whole into an empty array with another growth rule: the capacity follows
        // that rule, no element is made or copied, and the source is left empty.
        const int before = Made::live;
        GrowArray<Made> c;
        c.growthStep = 100;
        c.initialCapacity = 10;
        const std::int32_t aCapacity = a.capacity;
        c.MoveFrom(a);
        EXPECT_EQ(c.capacity, RuleCapacity(0, aCapacity, 100, 10));
        ASSERT_EQ(c.count, 1000);
        EXPECT_EQ(Made::live, before - 501);  // the places a made past its count are gone
        for (int i = 0; i < 1000; ++i) ASSERT_STREQ(c[i].text.CStr(), Word(i).c_str()) << i;
        EXPECT_STREQ(std::as_const(c)[1500].text.CStr(), "");
        EXPECT_EQ(a.count, 0);
        EXPECT_EQ(a.capacity, 0);
        EXPECT_EQ(a.growthStep, 128);
        a.Append(Made("again"));
        EXPECT_STREQ(a[0].text.CStr(), "again");
        EXPECT_EQ(a.capacity, 512);
    }
    EXPECT_EQ(Made::live, base);
}

TEST(GrowthUnderneath, MovingAGrowArrayIntoAnotherKeepsEveryElementsBuffer) {
    GrowArray<RuntimeString> from;
    from.growthStep = 32;
    from.initialCapacity = 32;
    std::vector<const char*> buffers;
    for (int i = 0; i < 700; ++i) {
        from.Append(RuntimeString((kLongFirst + Word(i)).c_str()));
        buffers.push_back(from[i].CStr());
    }
    std::int32_t fromCapacity = 0;
    for (int n = 1; n <= 700; ++n) fromCapacity = RuleCapacity(fromCapacity, n, 32, 32);
    ASSERT_EQ(from.capacity, fromCapacity);
    GrowArray<RuntimeString> to;
    to.Append(RuntimeString("replaced"));
    to.MoveFrom(from);
    EXPECT_EQ(to.capacity, RuleCapacity(512, fromCapacity, 128, 512));
    ASSERT_EQ(to.count, 700);
    for (int i = 0; i < 700; ++i) {
        ASSERT_EQ(to[i].CStr(), buffers[i]) << i;  // moved, not copied
        ASSERT_STREQ(to[i].CStr(), (kLongFirst + Word(i)).c_str()) << i;
    }
    EXPECT_EQ(from.count, 0);
    EXPECT_EQ(from.capacity, 0);
}
