#include "platform/serial/Archive.h"
#include "platform/serial/testing/ByteStrings.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using serial::Archive;
using serial::ArchiveClass;
using serial::ArchiveObject;
using namespace serial::testing;

// A value and a reference to another node (not owned): enough for shared objects, cycles and nulls.
struct Node : ArchiveObject {
  static const ArchiveClass kClass;
  int32_t value = 0;
  Node* next = nullptr;
  const ArchiveClass& GetArchiveClass() const override { return kClass; }
  void Serialize(Archive& ar) override {
    ar.I32(value);
    ar.Reference(next);
  }
};
const ArchiveClass Node::kClass{"Node", 1, [] { return static_cast<ArchiveObject*>(new Node); }};

// Owns its nodes through the framework's object array.
struct Bag : ArchiveObject {
  static const ArchiveClass kClass;
  std::vector<std::unique_ptr<Node>> items;
  const ArchiveClass& GetArchiveClass() const override { return kClass; }
  void Serialize(Archive& ar) override { ar.ObjectArray(items); }
};
const ArchiveClass Bag::kClass{"Bag", serial::kNoSchema, [] { return static_cast<ArchiveObject*>(new Bag); }};

// Counts and string lengths at each edge of their prefixes, written and read back.
TEST(ArchiveTest, CountsAndStringsTakeTheFrameworksPrefixes) {
  struct Case {
    size_t n;
    Bytes countPrefix;
    Bytes stringPrefix;
  };
  const std::vector<Case> cases = {
      {0, {0, 0}, {0}},
      {254, {0xFE, 0}, {0xFE}},
      {255, {0xFF, 0}, {0xFF, 0xFF, 0}},
      {0xFFFD, {0xFD, 0xFF}, {0xFF, 0xFD, 0xFF}},
      {0xFFFE, {0xFE, 0xFF}, Cat({{0xFF, 0xFF, 0xFF}, Le32(0xFFFE)})},
      {0xFFFF, Cat({{0xFF, 0xFF}, Le32(0xFFFF)}), Cat({{0xFF, 0xFF, 0xFF}, Le32(0xFFFF)})},
      {70000, Cat({{0xFF, 0xFF}, Le32(70000)}), Cat({{0xFF, 0xFF, 0xFF}, Le32(70000)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    std::string s(c.n, 'q');
    Bytes out;
    Archive store(out);
    store.WriteCount(c.n);
    store.String(s);
    ASSERT_TRUE(store.ok());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + c.countPrefix.size()), c.countPrefix);
    const Bytes stringPart(out.begin() + c.countPrefix.size(), out.end());
    EXPECT_EQ(Bytes(stringPart.begin(), stringPart.begin() + c.stringPrefix.size()), c.stringPrefix);
    EXPECT_EQ(stringPart.size(), c.stringPrefix.size() + c.n);

    Archive load(out.data(), out.size());
    EXPECT_EQ(load.ReadCount(0), c.n);
    std::string back = "old";
    load.String(back);
    EXPECT_TRUE(load.ok()) << load.error();
    EXPECT_EQ(back, s);
  }
}

// Characters whose length the caller stores: the length, the bytes, and what follows them, read back in turn.
TEST(ArchiveTest, CharsFollowTheCallersOwnLength) {
  Bytes out;
  Archive store(out);
  std::string title = "m/z";
  uint16_t length = 3, after = 0x0102;
  store.U16(length);
  store.Chars(title, length);
  store.U16(after);
  ASSERT_TRUE(store.ok()) << store.error();
  EXPECT_EQ(out, (Bytes{3, 0, 'm', '/', 'z', 2, 1}));

  Archive load(out.data(), out.size());
  uint16_t n = 0, next = 0;
  std::string back = "old";
  load.U16(n);
  load.Chars(back, n);
  load.U16(next);
  EXPECT_TRUE(load.ok()) << load.error();
  EXPECT_EQ(back, "m/z");
  EXPECT_EQ(next, 0x0102);

  Bytes unused;
  Archive mismatch(unused);
  mismatch.Chars(title, 4);
  EXPECT_FALSE(mismatch.ok());
  Archive tooShort(out.data(), 4);
  std::string kept = "kept";
  tooShort.Chars(kept, 5);
  EXPECT_FALSE(tooShort.ok());
  EXPECT_EQ(kept, "kept");
}

// Three nodes, one of them shared and one pointing at itself, and a null: the bytes by hand, and back again.
TEST(ArchiveTest, ObjectsAreStoredOnceAndReferencedByIndex) {
  Node a, b;
  a.value = 7;
  a.next = &b;
  b.value = -1;
  b.next = &b;
  Bytes out;
  Archive store(out);
  store.WriteObject(&a);
  store.WriteObject(&b);
  store.WriteObject(nullptr);
  ASSERT_TRUE(store.ok());
  const Bytes expected = Cat({{0xFF, 0xFF, 1, 0, 4, 0},
                              Text("Node"),              // class Node: index 1
                              {7, 0, 0, 0},              // a: index 2
                              {0x01, 0x80},              // a.next: class 1 again, b is index 3
                              {0xFF, 0xFF, 0xFF, 0xFF},  // b.value
                              {3, 0},                    // b.next: b itself
                              {3, 0},                    // b again
                              {0, 0}});                  // null
  EXPECT_EQ(out, expected);

  Archive load(out.data(), out.size());
  load.Register(Node::kClass);
  Node* a2 = load.ReadObject<Node>();
  Node* b2 = load.ReadObject<Node>();
  EXPECT_EQ(load.ReadObject(), nullptr);
  ASSERT_TRUE(load.ok()) << load.error();
  ASSERT_TRUE(a2 && b2);
  EXPECT_EQ(a2->value, 7);
  EXPECT_EQ(a2->next, b2);
  EXPECT_EQ(b2->value, -1);
  EXPECT_EQ(b2->next, b2);
  EXPECT_EQ(load.ReleaseObjects().size(), 2u);
}

// Past 0x7FFE indices, class and object tags take the dword form behind 0x7FFF.
TEST(ArchiveTest, IndicesPastTheWordFormUseTheDwordTag) {
  std::vector<std::unique_ptr<Node>> nodes;  // class Node 1, the nodes 2 to 0x7FFF
  for (int i = 0; i < 0x7FFE; ++i) nodes.push_back(std::make_unique<Node>());
  nodes.back()->value = 5;
  Bag bag, empty;  // class Bag 0x8000, the bags 0x8001 and 0x8003
  bag.items.push_back(std::make_unique<Node>());
  bag.items.back()->next = nodes.back().get();
  Bytes out;
  Archive store(out);
  for (const auto& node : nodes) store.WriteObject(node.get());
  store.WriteObject(&bag);
  store.WriteObject(&empty);
  ASSERT_TRUE(store.ok());
  const Bytes tail = Cat({{0xFF, 0xFF, 0xFF, 0xFF, 3, 0},
                          Text("Bag"),
                          {1, 0},  // one item
                          {0x01, 0x80, 0, 0, 0, 0},
                          {0xFF, 0x7F},
                          Le32(0x7FFF),  // its next: the last node
                          {0xFF, 0x7F},
                          Le32(0x80008000),
                          {0, 0}});  // the class Bag again, no items
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(Bytes(out.end() - tail.size(), out.end()), tail);

  Archive load(out.data(), out.size());
  load.Register(Bag::kClass);
  load.Register(Node::kClass);
  Node* last = nullptr;
  for (int i = 0; i < 0x7FFE; ++i) last = load.ReadObject<Node>();
  std::unique_ptr<Bag> bag2 = load.ReadOwnedObject<Bag>();
  std::unique_ptr<Bag> empty2 = load.ReadOwnedObject<Bag>();
  ASSERT_TRUE(load.ok()) << load.error();
  ASSERT_EQ(bag2->items.size(), 1u);
  EXPECT_EQ(bag2->items[0]->next, last);
  EXPECT_EQ(last->value, 5);
  EXPECT_TRUE(empty2->items.empty());
}

// Damaged and hostile streams: each fails with a message, keeps what it was loading into, and crashes nothing.
TEST(ArchiveTest, BadStreamsAreRefused) {
  const Bytes nodeClass = Cat({{0xFF, 0xFF, 1, 0, 4, 0}, Text("Node")});
  const Bytes bagClass = Cat({{0xFF, 0xFF, 0xFF, 0xFF, 3, 0}, Text("Bag")});
  const Bytes good = Cat({bagClass, {2, 0}, nodeClass, {1, 0, 0, 0, 0, 0}, {0x03, 0x80, 2, 0, 0, 0, 4, 0}});
  struct Case {
    const char* name;
    Bytes bytes;
    const char* why = "";
  };
  std::vector<Case> cases = {
      {"unknown class", Cat({{0xFF, 0xFF, 1, 0, 4, 0}, Text("Nope")})},
      {"other schema", Cat({{0xFF, 0xFF, 2, 0, 4, 0}, Text("Node")})},
      {"class name too long", Cat({{0xFF, 0xFF, 1, 0, 64, 0}, Bytes(64, 'N')})},
      {"tag of an index not loaded", {5, 0}},
      {"class tag of nothing", {0x01, 0x80}},
      {"class tag naming an object", Cat({bagClass, {1, 0}, nodeClass, {1, 0, 0, 0, 0x04, 0x80}})},
      {"object tag naming a class", Cat({bagClass, {1, 0}, {1, 0}})},
      {"count beyond the bytes", Cat({bagClass, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}})},
      {"empty entry", Cat({bagClass, {1, 0}, {0, 0}})},
      {"one node owned twice", Cat({bagClass, {2, 0}, nodeClass, {1, 0, 0, 0, 0, 0}, {4, 0}}), "two owners"},
      {"a bag where a node is owned", Cat({bagClass, {1, 0}, {0x01, 0x80}, {0, 0}}), "expected"},
      {"a bag that holds itself", Cat({bagClass, {1, 0}, {2, 0}}), "inside itself"},
      {"truncated", Bytes(good.begin(), good.end() - 1)},
  };
  // A chain of nodes each naming a new node as its next: deeper than any stored form.
  Bytes deep = nodeClass;
  for (int i = 0; i < 200; ++i) deep.insert(deep.end(), {0, 0, 0, 0, 0x01, 0x80});
  cases.push_back({"nested too deeply", deep, "deeply"});
  for (size_t cut = 0; cut < good.size(); ++cut)
    cases.push_back({"every prefix", Bytes(good.begin(), good.begin() + cut)});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Archive load(c.bytes.data(), c.bytes.size());
    load.Register(Bag::kClass);
    load.Register(Node::kClass);
    Bag target;
    target.items.push_back(std::make_unique<Node>());
    if (c.bytes.size() > 6 && c.bytes[6] == 'B') {
      std::unique_ptr<Bag> bag = load.ReadOwnedObject<Bag>();
      EXPECT_EQ(bag, nullptr);
    } else {
      load.ReadObject<Node>();
    }
    EXPECT_FALSE(load.ok());
    EXPECT_FALSE(load.error().empty());
    EXPECT_NE(load.error().find(c.why), std::string::npos) << load.error();
    // Later steps do nothing, and a failed array load keeps what was there.
    target.Serialize(load);
    EXPECT_EQ(target.items.size(), 1u);
  }

  Archive sound(good.data(), good.size());
  sound.Register(Bag::kClass);
  sound.Register(Node::kClass);
  std::unique_ptr<Bag> bag = sound.ReadOwnedObject<Bag>();
  ASSERT_TRUE(sound.ok()) << sound.error();
  ASSERT_EQ(bag->items.size(), 2u);
  EXPECT_EQ(bag->items[1]->next, bag->items[0].get());

  const Bytes wide = {0xFF, 0xFE, 0xFF, 1, 'x', 0};
  const Bytes longString = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'x'};
  for (const Bytes& s : {wide, longString, Bytes{3, 'a', 'b'}}) {
    Archive load(s.data(), s.size());
    std::string text = "kept";
    load.String(text);
    EXPECT_FALSE(load.ok());
    EXPECT_EQ(text, "kept");
  }
}

}  // namespace
