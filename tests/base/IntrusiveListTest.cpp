#include "base/IntrusiveList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A node on two lists at once, one of them through a 'void*' link of its
// base, the way page headers carry theirs.
struct Header {
    void* next = nullptr;
};
struct Node : Header {
    explicit Node(char n) : name(n) { }
    char name;
    Node* prev = nullptr;
    Node* nextOther = nullptr;
    Node* prevOther = nullptr;
};
using Main = base::IntrusiveList<Node, &Header::next, &Node::prev>;
using Other = base::IntrusiveList<Node, &Node::nextOther, &Node::prevOther>;

// The names first to last, checked against a walk last to first.
template<class List> std::string names(const List& list)
{
    std::string forward;
    for (Node* node : list)
        forward += node->name;
    std::string backward;
    for (Node* node = list.last(); node; node = List::prev(node))
        backward.insert(backward.begin(), node->name);
    EXPECT_EQ(forward, backward);
    return forward;
}

TEST(IntrusiveList, KeepsOrderThroughPushesAndRemovals)
{
    Node a('a'), b('b'), c('c'), d('d');
    Main list;
    EXPECT_TRUE(list.empty());
    list.pushBack(&b);
    list.pushFront(&a);
    list.pushBack(&c);
    list.pushBack(&d);
    EXPECT_EQ(names(list), "abcd");

    struct Case {
        Node* removed;
        const char* left;
    };
    const Case cases[] = {{&b, "acd"}, {&d, "ac"}, {&a, "c"}, {&c, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed->name);
        EXPECT_TRUE(list.remove(c.removed));
        EXPECT_EQ(names(list), c.left);
        EXPECT_EQ(c.removed->next, nullptr);
        EXPECT_EQ(c.removed->prev, nullptr);
        EXPECT_FALSE(list.contains(c.removed));
    }
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.last(), nullptr);
}

TEST(IntrusiveList, NodeOnTwoListsAndOffBoth)
{
    Node a('a'), b('b'), c('c');
    Main main;
    Other other;
    main.pushBack(&a);
    main.pushBack(&b);
    other.pushFront(&a);
    other.pushFront(&c);
    EXPECT_EQ(names(main), "ab");
    EXPECT_EQ(names(other), "ca");

    // A node of neither list, and the first node of the other list, are
    // refused without change.
    Node stray('s');
    EXPECT_FALSE(main.remove(&stray));
    EXPECT_FALSE(main.remove(&c));
    EXPECT_EQ(names(main), "ab");
    EXPECT_EQ(names(other), "ca");

    EXPECT_EQ(other.popFront(), &c);
    EXPECT_EQ(other.popFront(), &a);
    EXPECT_EQ(other.popFront(), nullptr);
    EXPECT_EQ(names(main), "ab");
}

TEST(IntrusiveListDeathTest, BrokenLinkStops)
{
    Node a('a'), b('b'), c('c');
    Main list;
    list.pushBack(&a);
    list.pushBack(&b);
    list.pushBack(&c);
    c.prev = &a;   // b's successor no longer points back at it
    EXPECT_DEATH(list.remove(&b), "^Linked list is corrupt\n$");
}

} // namespace
