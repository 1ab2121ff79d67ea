// The control list, the ordered pointer set, the pointer map and the word stream.
#include "hostlib/core/containers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace hostlib {
namespace {

// Counts destructions so a test can see how many elements a container deleted.
struct Element {
  static int destroyed;
  virtual ~Element() { ++destroyed; }
};
int Element::destroyed = 0;

// Answers the CTMXError code that At throws for an index, or 0 when it does not throw.
int32_t ControlErrorOf(const TControlList<Element>& list, int32_t index) {
  try {
    list.At(index);
  } catch (const CTMXError& e) {
    return e.Code();
  }
  return 0;
}

// Indices run from 1 to Count; 0, 3 and -1 give -7300. The list deletes its elements when it goes
// out of scope, so both are counted as destroyed.
TEST(ControlListTest, OneBasedIndicesAndOwnership) {
  Element::destroyed = 0;
  {
    TControlList<Element> list;
    EXPECT_EQ(ControlErrorOf(list, 1), -7300);
    list.Add(new Element);
    list.Add(new Element);
    struct Case {
      int32_t index;
      int32_t code;
    };
    for (const Case& c : {Case{0, -7300}, Case{1, 0}, Case{2, 0}, Case{3, -7300}, Case{-1, -7300}}) {
      EXPECT_EQ(ControlErrorOf(list, c.index), c.code) << c.index;
      EXPECT_EQ(list.IsValidIndex(c.index), c.code == 0) << c.index;
    }
    try {
      // A null element throws -7053 and is not added.
      list.Add(nullptr);
      ADD_FAILURE();
    } catch (const CTMXError& e) {
      EXPECT_EQ(e.Code(), -7053);
    }
    EXPECT_EQ(list.Count(), 2);
  }
  EXPECT_EQ(Element::destroyed, 2);
}

TEST(ControlListTest, ValueAtAnswersTheWholeAddress) {
  TControlList<Element> list;
  // As wide as an address wherever the heap lies: a 32-bit answer would lose the upper half of
  // addresses above 4 GiB.
  static_assert(sizeof(list.ValueAt(1)) == sizeof(Element*));
  list.Add(new Element);
  list.Add(new Element);
  for (int32_t index = 1; index <= list.Count(); ++index) {
    const auto address = reinterpret_cast<uintptr_t>(list.At(index));
    EXPECT_EQ(static_cast<uintptr_t>(list.ValueAt(index)), address) << index;
    EXPECT_EQ(reinterpret_cast<Element*>(list.ValueAt(index)), list.At(index)) << index;
  }
  try {
    // One past the last index throws -7300, as At does.
    list.ValueAt(list.Count() + 1);
    ADD_FAILURE();
  } catch (const CTMXError& e) {
    EXPECT_EQ(e.Code(), -7300);
  }
}

std::vector<void*> Order(const CSet& set) {
  std::vector<void*> out;
  for (CSetIterator it(set); it.Valid(); it.Next()) out.push_back(it.Current());
  return out;
}

// After each step the order, the count, the head and tail links, 1-based ElementAt and a null
// answer one past the end are all checked.
TEST(CSetTest, KeepsInsertionOrderThroughAddsAndRemoves) {
  int a, b, c, d;
  struct Step {
    char op;  // '+' add, '-' remove
    void* element;
    std::vector<void*> after;
  };
  const Step steps[] = {
      {'+', &a, {&a}},     {'+', &a, {&a}},                                   // twice: still one
      {'+', &b, {&a, &b}}, {'+', &c, {&a, &b, &c}}, {'-', &d, {&a, &b, &c}},  // absent: nothing changes
      {'-', &a, {&b, &c}},                                                    // the head: the second becomes head
      {'-', &c, {&b}},                                                        // the tail
      {'-', &b, {}},                                                          // the only element
      {'+', &d, {&d}},
  };
  CSet set;
  for (const Step& s : steps) {
    if (s.op == '+') {
      set.Add(s.element);
    } else {
      set.Remove(s.element);
    }
    EXPECT_EQ(Order(set), s.after);
    EXPECT_EQ(set.Count(), int32_t(s.after.size()));
    if (s.after.empty()) {
      EXPECT_EQ(set.Head(), nullptr);
      EXPECT_EQ(set.Tail(), nullptr);
    } else {
      EXPECT_EQ(set.Head()->previous, nullptr);
      EXPECT_EQ(set.Tail()->next, nullptr);
      EXPECT_EQ(set.ElementAt(1), s.after.front());
      EXPECT_EQ(set.ElementAt(set.Count()), s.after.back());
    }
    EXPECT_EQ(set.ElementAt(set.Count() + 1), nullptr);
  }
  // copy starts with c; after Assign it matches set ({d}), and AddAll of that same d is a
  // duplicate, so the count stays 1.
  CSet copy;
  copy.Add(&c);
  copy.Assign(set);
  EXPECT_EQ(Order(copy), Order(set));
  copy.AddAll(set);
  EXPECT_EQ(copy.Count(), 1);
}

// Resetting the recorded maximum first makes the two sets alive at once the highest count seen.
TEST(CSetTest, CountsLiveSetsAndTheirMaximum) {
  const int32_t before = CSet::LiveCount();
  CSetMaxRecord.maximum = 0;
  {
    CSet one, two;
    EXPECT_EQ(CSet::LiveCount(), before + 2);
  }
  EXPECT_EQ(CSet::LiveCount(), before);
  EXPECT_EQ(CSetMaxRecord.maximum, before + 2);
  CSet owning;
  Element::destroyed = 0;
  owning.Add(new Element);
  owning.Add(new Element);
  // DeleteAll deletes its elements as Element, FreeAll frees malloc'd memory, and each empties the
  // set.
  owning.DeleteAll<Element>();
  EXPECT_EQ(Element::destroyed, 2);
  EXPECT_EQ(owning.Count(), 0);
  owning.Add(std::malloc(8));
  owning.FreeAll();
  EXPECT_EQ(owning.Count(), 0);
}

TEST(CVoidPtrMapTest, FindSetErase) {
  CVoidPtrMap map;
  // An absent key answers 0; a second Set on the same key overwrites its value.
  EXPECT_EQ(map.Find(5), 0);
  map.Set(5, 50);
  map.Set(5, 51);
  EXPECT_EQ(map.Find(5), 51);
  EXPECT_EQ(map.Size(), 1u);
  map.Erase(5);
  EXPECT_EQ(map.Find(5), 0);
  VoidPtrMapFront front(-1);
  // Through a front built with -1, inserting value 0 throws an int16_t while value 2 is stored.
  EXPECT_THROW(front.Insert(1, 0), int16_t);
  front.Insert(1, 2);
  EXPECT_EQ(front.Find(1), 2);
}

TEST(LongWordStreamTest, PaddingCopyingAndReading) {
  struct PadCase {
    int32_t words;
    int32_t boundary;
    int32_t added;
  };
  // Words are appended until the count is a multiple of boundary/4, and at least one is always
  // added: 5 words at 16 grow to 8, while 4 words at 16 grow to 8 as well.
  for (const PadCase& c : {PadCase{5, 16, 3}, PadCase{4, 16, 4}, PadCase{0, 4, 1}, PadCase{3, 8, 1}}) {
    LongWordStream stream;
    for (int32_t i = 0; i < c.words; ++i) stream.AppendLong(i);
    stream.PadTo(c.boundary);
    EXPECT_EQ(stream.Count(), c.words + c.added) << c.words << " " << c.boundary;
  }
  // Boundaries with no whole number of words per group are refused instead of dividing by zero.
  for (int32_t bad : {0, 1, 2, 3, 6, 12, -8}) {
    LongWordStream stream;
    stream.AppendLong(1);
    EXPECT_THROW(stream.PadTo(bad), int16_t) << bad;
    // A refused boundary leaves the stream untouched.
    EXPECT_EQ(stream.Count(), 1) << bad;
  }

  LongWordStream stream;
  int marker;
  stream.AppendLong(-7);
  stream.AppendPointer(&marker);
  const FlatWordBuffer* flat = stream.Flatten();
  // The stream flattens to one StreamWord per appended value, pointer included.
  ASSERT_EQ(flat->Size(), 2 * sizeof(StreamWord));
  LongWordReader reader(*flat);
  EXPECT_EQ(reader.WordsLeft(), 2);
  EXPECT_EQ(intptr_t(reader.Next()), -7);
  EXPECT_EQ(reader.Next(), reinterpret_cast<StreamWord>(&marker));
  EXPECT_EQ(reader.WordsLeft(), 0);
  // Reading past the last word throws an int16_t.
  EXPECT_THROW(reader.Next(), int16_t);

  FlatWordBuffer tooSmall(sizeof(StreamWord));
  // The stream holds two words, so a one-word buffer is refused.
  EXPECT_THROW(stream.CopyTo(tooSmall), int16_t);
  FlatWordBuffer borrowed(0, &marker);
  LongWordReader empty(borrowed);
  // A borrowed zero-size buffer has no words, so the first read throws.
  EXPECT_THROW(empty.Next(), int16_t);
}

}  // namespace
}  // namespace hostlib
