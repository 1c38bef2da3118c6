/*
 * Pins the toolkit's collection types: how names with numbers sort, how a list of child components
 * searches, adds and destroys, which variations a list yields, and how a dictionary stored as two
 * lists is read back. The order cases feed two tests, one through the comparer itself and one
 * through its collation key, so a new row has to hold for both. Tests that need scene objects
 * derive from the engine fixture and run a step after a removal before they look at the scene
 * again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/reflection/ReadContext.h"
#include "support/EngineFixture.h"
#include "toolkit/collections/ChildComponentList.h"
#include "toolkit/collections/CollectionUtilities.h"
#include "toolkit/collections/NaturalSortComparer.h"
#include "toolkit/collections/SDictionary.h"
#include "toolkit/collections/STuple.h"
#include "toolkit/collections/Wrapper.h"

using namespace Corvane::Utilities;
using namespace Corvane::Utilities::Collections;
using engine::SceneObject;

namespace collectionstest {

// Reduces a comparison result of whatever size to -1, 0 or 1: 7 gives 1 - 0 = 1, and -3 gives 0 -
// 1 = -1.
int Sign(int v) { return (v > 0) - (v < 0); }

// A row is checked in both directions and, with the sign flipped, in descending order, so a pair
// is written once.
struct OrderCase {
    const char* x;
    const char* y;
    int expected;  // sign of the ascending comparison
};
// In the last row the spaces do not count, so it reads as track2b against track2a: the word and
// the number tie, and b after a gives 1.
const OrderCase kOrderCases[] = {
    {"item2", "item10", -1},
    {"item10", "item10", 0},
    {"a 1", "a1", 0},            // spaces are removed
    {"a", "a1", 1},              // fewer parts compare greater
    {"a007", "a7", 0},           // leading zeros: the same number
    {"a08", "a9", -1},
    {"10", "9", 1},              // a name that starts with digits
    {"x99999999999", "x100000000000", 1},  // too long for 32 bits: compared as text
    {"apple", "Banana", -1},     // case does not come before the letters
    {"apple", "Apple", -1},      // but breaks ties, lower case first
    {"éclair", "zebra", -1},     // accented letters sort with their base letter
    {"Émile", "Emma", -1},
    {"", "a", -1},
    {"track 2 b", "track2a", 1},
};

// Rows that expect 0 stay 0 when the sign is flipped, so equal names have to tie in both
// directions and in both orders.
TEST(NaturalSortComparerTest, OrdersTrickyNames) {
    NaturalSortComparer<std::string> ascending(true);
    NaturalSortComparer<std::string> descending(false);
    for (const auto& c : kOrderCases) {
        EXPECT_EQ(Sign(ascending.Compare(c.x, c.y)), c.expected) << c.x << " vs " << c.y;
        EXPECT_EQ(Sign(ascending.Compare(c.y, c.x)), -c.expected) << c.y << " vs " << c.x;
        EXPECT_EQ(Sign(descending.Compare(c.x, c.y)), -c.expected) << "descending " << c.x << " vs " << c.y;
    }
}

// The collation of the build without ICU orders the same names the same way, part by part, and
// keeps the levels apart: accents before case, a shorter text first.
TEST(NaturalSortComparerTest, SimpleCollationAgreesWithTheRootCollation) {
    using Order = NaturalSortComparer<>;
    for (const auto& c : kOrderCases) {
        Order order;
        // This reference is still used after the next call, so Parts must leave an earlier split
        // in place when it adds another.
        const Order::Split& xs = order.Parts(c.x);
        const Order::Split& ys = order.Parts(c.y);
        int expected = 0;
        // Finds the first part whose text differs, as that one decides the order. For item2 and
        // item10 it passes item and stops at i = 1, with 2 against 10.
        std::size_t i = 0;
        while (i < std::min(xs.size(), ys.size()) && xs[i].text == ys[i].text) ++i;
        if (i == std::min(xs.size(), ys.size())) continue;  // decided by the number of parts, not the text
        expected = Order::PartCompare(xs[i].text, ys[i].text);
        const int simple = Sign(Order::SimpleCollationKey(xs[i].text).compare(Order::SimpleCollationKey(ys[i].text)));
        // Two numbers compare by value, which a text key cannot follow: 2 comes before 10 as a
        // number but after it as text. Such pairs are left out.
        const bool numbers = xs[i].isNumber && ys[i].isNumber;
        if (!numbers) {
            EXPECT_EQ(simple, Sign(expected)) << c.x << " vs " << c.y;
        }
    }
    // These texts go straight to the key, without a split into parts, so they show the levels
    // alone. In the second row lower case would come first, and the expected 1 shows that the
    // accent is weighed before it.
    const struct {
        const char* x;
        const char* y;
        int expected;
    } levels[] = {
        {"resume", "résumé", -1},  // no accent first
        {"résumé", "Resume", 1},   // an accent weighs more than case
        {"Ä", "ä", 1},             // the same accent in both cases, lower first
        {"strasse", "straße", 0},  // ß reads as ss at the first levels
        {"\xff", "\xef\xbf\xbd", 0},  // a stray byte is U+FFFD
        {"ab", "a", 1},
        {"a\xcc", "b", -1},       // a cut sequence reads as U+FFFD after the letter
    };
    for (const auto& c : levels) {
        const int got = Sign(Order::SimpleCollationKey(c.x).compare(Order::SimpleCollationKey(c.y)));
        // A 0 here does not ask for identical keys, only for the same bytes up to the first zero
        // byte; what follows may differ, as it may for strasse and straße. Where a key has no zero
        // byte, find gives npos and the whole key is compared.
        if (c.expected == 0) {
            EXPECT_EQ(Order::SimpleCollationKey(c.x).substr(0, Order::SimpleCollationKey(c.x).find('\0')),
                      Order::SimpleCollationKey(c.y).substr(0, Order::SimpleCollationKey(c.y).find('\0')))
                << c.x << " vs " << c.y;
        } else {
            EXPECT_EQ(got, c.expected) << c.x << " vs " << c.y;
        }
    }
}

TEST(NaturalSortComparerTest, SortsAListAndSurvivesDisposal) {
    // The space in "Scene 3" does not count, so its number places it between 2 and 10.
    std::vector<std::string> names = {"Scene10", "scene1", "Scene2", "Scene 3", "Scène4"};
    NaturalSortComparer<> order;
    std::stable_sort(names.begin(), names.end(), order.Less());
    // The text before the number differs for "Scène": it sorts after every "Scene".
    EXPECT_EQ(names, (std::vector<std::string>{"scene1", "Scene2", "Scene 3", "Scene10", "Scène4"}));
    order.Dispose();
    EXPECT_LT(order.Compare("a2", "a10"), 0) << "a disposed comparer builds a new cache";
}

// A component to list.
class Item : public engine::Component {};

// Builds a shelf with Item10, Item2 and item1 as direct children, added in that order, and Deep
// one level further down under Item2. Adding order and natural order differ, so a sorted list can
// be told from an unsorted one, and Deep tells a full search from one of direct children.
class ChildComponentListTest : public testsupport::EngineTest {
protected:
    ChildComponentListTest() {
        root = &SceneObject::Create("Shelf");
        root->AddComponent<Item>();  // the root's own is never listed
        Child("Item10", root);
        SceneObject& two = Child("Item2", root);
        Child("item1", root).SetActive(false);
        Child("Deep", &two);
    }
    // The parent must not be null, since it is dereferenced. The object is returned so that a
    // caller can go on with it, as the constructor does to switch item1 off.
    SceneObject& Child(const std::string& name, SceneObject* parent) {
        SceneObject& object = SceneObject::Create(name);
        object.GetTransform().SetParent(&parent->GetTransform());
        object.AddComponent<Item>();
        return object;
    }
    // Walks the list through its own iteration, so the names come in the order a caller would meet
    // them.
    static std::vector<std::string> Names(ChildComponentList<Item>& list) {
        std::vector<std::string> names;
        for (Item* item : list) names.push_back(item->Name());
        return names;
    }
    SceneObject* root = nullptr;
};

TEST_F(ChildComponentListTest, ListsDescendantsInNaturalOrderInactiveOnesIncluded) {
    ChildComponentList<Item> all(root, false, false);
    EXPECT_EQ(Names(all), (std::vector<std::string>{"Deep", "item1", "Item2", "Item10"}));
    // With the second argument true the grandchild Deep drops out; with the third true, as below,
    // the children keep the order in which they were added.
    ChildComponentList<Item> immediate(root, true, false);
    EXPECT_EQ(Names(immediate), (std::vector<std::string>{"item1", "Item2", "Item10"}));
    ChildComponentList<Item> unsorted(root, true, true);
    EXPECT_EQ(Names(unsorted), (std::vector<std::string>{"Item10", "Item2", "item1"}));
    // The sorted list is item1, Item2, Item10, so the name and position 1 lead to the same
    // component. A position past the end and an unknown name both give null.
    EXPECT_EQ(immediate["Item2"], immediate[1]);
    EXPECT_EQ(immediate[7], nullptr);
    EXPECT_EQ(immediate["Nope"], nullptr);
}

TEST_F(ChildComponentListTest, MembershipGoesByNameAndRemovalDestroys) {
    ChildComponentList<Item> list(root, true, false);
    // The stranger has no parent, so nothing but its name ties it to the list.
    SceneObject& stranger = SceneObject::Create("Item2");
    Item& lookalike = stranger.AddComponent<Item>();
    EXPECT_TRUE(list.Contains(&lookalike)) << "a different component bearing a listed name";
    EXPECT_TRUE(list.Remove(&lookalike)) << "and it is removed (and destroyed) as a member";
    Step();
    // The bare name and the full path have to lead to one object: the stranger is gone, while the
    // shelf's own Item2 is still there, as the next listing confirms.
    EXPECT_EQ(SceneObject::Find("Item2"), SceneObject::Find("Shelf/Item2"));
    // The new object is made without a parent; after Add the list shows it in its natural place,
    // before Item10.
    list.Add(&SceneObject::Create("Item3").AddComponent<Item>());
    EXPECT_EQ(Names(list), (std::vector<std::string>{"item1", "Item2", "Item3", "Item10"}));
    // Destroyed at once and without telling the list, so the very next count has to drop from 4 to
    // 3.
    engine::DestroyImmediate(&SceneObject::Find("Shelf/Item10")->GetTransform().GetSceneObject());
    EXPECT_EQ(list.Count(), 3) << "a freed component makes the list search again";
    // Clear empties the shelf as well as the list: after a step no child is left under the root.
    list.Clear();
    Step();
    EXPECT_EQ(root->GetTransform().ChildCount(), 0);
    EXPECT_EQ(list.Count(), 0);
}

TEST(CollectionUtilitiesTest, VariationsComeInOrder) {
    using V = std::vector<std::vector<char>>;
    // Order matters and a position is used once per variation, so three items taken two at a time
    // give 3 * 2 = 6.
    EXPECT_EQ(CollectionUtilities::GetVariations(std::vector<char>{'a', 'b', 'c'}, 2),
              (V{{'a', 'b'}, {'a', 'c'}, {'b', 'a'}, {'b', 'c'}, {'c', 'a'}, {'c', 'b'}}));
    // Items are told apart by position, not value, so two equal letters give the same pair twice.
    EXPECT_EQ(CollectionUtilities::GetVariations(std::vector<char>{'a', 'a'}, 2), (V{{'a', 'a'}, {'a', 'a'}}));
    // What is dropped is a variation that holds a value twice, not a variation that occurs twice.
    // Of the six pairs from a, a, b the two a-a pairs go, and the remaining four still repeat.
    EXPECT_EQ(CollectionUtilities::GetVariationsWithoutDuplicates(std::vector<char>{'a', 'a', 'b'}, 2),
              (V{{'a', 'b'}, {'a', 'b'}, {'b', 'a'}, {'b', 'a'}}));
    // A length above the number of items is cut down to it, here from 5 to 2.
    EXPECT_EQ(CollectionUtilities::GetVariations(std::vector<char>{'a', 'b'}, 5), (V{{'a', 'b'}, {'b', 'a'}}));
    // No items, or a length of 0, gives a list with one empty variation in it, not an empty list.
    EXPECT_EQ(CollectionUtilities::GetVariations(std::vector<char>{}, 3), (V{{}}));
    EXPECT_EQ(CollectionUtilities::GetVariations(std::vector<char>{'a'}, 0), (V{{}}));
    // Only the first match goes; the second 1 stays.
    EXPECT_EQ(CollectionUtilities::Remove(std::vector<int>{1, 2, 1}, 1), (std::vector<int>{2, 1}));
    EXPECT_EQ(CollectionUtilities::Prepend(std::vector<int>{2}, 1), (std::vector<int>{1, 2}));
}

class StoredCollectionsTest : public testsupport::EngineTest {
protected:
    // References to objects are stored as ids, so the context needs a finder; this one asks the
    // running scene.
    bool Read(SDictionaryStringSceneObject& dictionary, const engine::Json& json) {
        engine::ReadContext context;
        context.findObject = [](std::string_view id) { return SceneObject::Find(id); };
        return engine::FieldTraits<SDictionaryStringSceneObject>::Read(json, dictionary, context);
    }
};

TEST_F(StoredCollectionsTest, ADictionaryRoundTripsThroughItsListsAndMismatchedListsLoadEmpty) {
    SceneObject& bear = SceneObject::Create("Bear");
    SceneObject& fox = SceneObject::Create("Fox");
    SDictionaryStringSceneObject dictionary;
    ASSERT_TRUE(Read(dictionary, {{"serializedKeys", {"bear", "fox"}}, {"serializedValues", {"#Bear", "#Fox"}}}));
    EXPECT_EQ(dictionary.Count(), 2);
    EXPECT_EQ(dictionary["fox"].Get(), &fox);
    const engine::Json written = engine::FieldTraits<SDictionaryStringSceneObject>::Write(dictionary);
    EXPECT_EQ(written["serializedKeys"], (engine::Json{"bear", "fox"}));
    SDictionaryStringSceneObject again;
    // Reading still reports success when the lists differ in length; the count below shows that
    // the entries are dropped.
    ASSERT_TRUE(Read(again, {{"serializedKeys", {"bear", "fox", "owl"}}, {"serializedValues", {"#Bear", "#Fox"}}}));
    EXPECT_EQ(again.Count(), 0) << "three keys and two values load as nothing";
    (void)bear;
}

TEST(WrapperTest, ReadsItsValueOrTheDefault) {
    Wrapper<int> box(3);
    box.SetValue(4);
    EXPECT_EQ(Wrapper<int>::ValueOf(&box), 4);
    EXPECT_EQ(Wrapper<int>::ValueOf(nullptr), 0);
    STupleIntInt pair;
    pair.SetItem1(2);
    pair.SetItem2(5);
    EXPECT_EQ(pair.Item1() + pair.Item2(), 7);
}

}  // namespace collectionstest
