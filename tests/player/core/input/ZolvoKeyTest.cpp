/*
 * Checks the key code that a key object computes from a number and two flags, special and keypad.
 * A table drives the first test, and each row is asked twice so that a repeated answer must match
 * the first. The second test adds modifiers and expects the same code as without them.
 */
#include "player/core/input/ZolvoKey.h"

#include <gtest/gtest.h>

namespace coreplayer {
namespace {

// The flags decide how the number is read, so one number can appear in several rows with different
// codes: '/' gives 191 as a character and 111 on the keypad, and 'a' gives 65 or 0.
struct KeyCase {
    int32_t key;
    bool special;
    bool keypad;
    int32_t code;
};

// Ids and characters overlap in value, so the special flag matters: 90 as a character is 'Z' and
// gives 90, while special id 90 gives 0x1000000 + 31, which is its distance from id 59. Id 91 lies
// just past that run and gives -1.
constexpr KeyCase kCases[] = {
    // Characters on the US layout: either case, shifted digits, punctuation pairs.
    {'?', false, false, 191}, {'/', false, false, 191}, {'a', false, false, 65}, {'Z', false, false, 90},
    {'7', false, false, 55}, {'!', false, false, 49}, {'@', false, false, 50}, {')', false, false, 48},
    {'(', false, false, 57}, {';', false, false, 186}, {':', false, false, 186}, {'+', false, false, 187},
    {'<', false, false, 188}, {'_', false, false, 189}, {'>', false, false, 190}, {'~', false, false, 192},
    {'{', false, false, 219}, {'|', false, false, 220}, {'}', false, false, 221}, {'"', false, false, 222},
    {'\'', false, false, 222},
    // Outside 33..126 a character is its own code; 19 too.
    {19, false, false, 19}, {' ', false, false, 32}, {0xe9, false, false, 0xe9}, {127, false, false, 127},
    // The keypad: digits 96..105, operators 106..111, anything else 0.
    {'5', false, true, 101}, {'0', false, true, 96}, {'*', false, true, 106}, {'/', false, true, 111},
    {'.', false, true, 110}, {'a', false, true, 0},
    // Special keys by id.
    {ZolvoKey::kLeft, true, false, 37}, {ZolvoKey::kRight, true, false, 39}, {ZolvoKey::kUp, true, false, 38},
    {ZolvoKey::kDown, true, false, 40}, {ZolvoKey::kTab, true, false, 9}, {ZolvoKey::kEnter, true, false, 13},
    {ZolvoKey::kClear, true, false, 12}, {ZolvoKey::kPause, true, false, 19}, {ZolvoKey::kCapsLock, true, false, 20},
    {ZolvoKey::kNumLock, true, false, 144}, {ZolvoKey::kScrollLock, true, false, 145},
    {ZolvoKey::kF1, true, false, 112}, {52, true, false, 123}, {ZolvoKey::kF15, true, false, 126},
    {56, true, false, 91}, {57, true, false, 92}, {58, true, false, 93},
    {ZolvoKey::kShift, true, false, 16}, {ZolvoKey::kControl, true, false, 17}, {103, true, false, 15},
    {ZolvoKey::kAlt, true, false, 18}, {59, true, false, 0x1000000}, {90, true, false, 0x1000000 + 31},
    // The edit keys keep their letters' codes.
    {ZolvoKey::kCut, true, false, 88}, {ZolvoKey::kCopy, true, false, 67}, {ZolvoKey::kPaste, true, false, 86},
    {ZolvoKey::kSelectAll, true, false, 65},
    // Unknown ids.
    {20, true, false, -1}, {91, true, false, -1}, {105, true, false, -1},
};

TEST(ZolvoKey, KeyCodes)
{
    for (const KeyCase& c : kCases) {
        // A new key for each row keeps one row's cached code from answering for the next.
        ZolvoKey key(c.key, c.special, {}, c.keypad);
        EXPECT_EQ(key.keyCode(), c.code) << c.key << (c.special ? " special" : "") << (c.keypad ? " keypad" : "");
        // Asked again (cached or, for an unknown id, computed again) the answer stays.
        EXPECT_EQ(key.keyCode(), c.code) << c.key;
    }
}

TEST(ZolvoKey, ModifiersDoNotChangeTheCode)
{
    // The table expects 65 for a plain 'a', so neither the capital nor shift and control may alter
    // it. The alt flag is left out of the initializer and must read false.
    ZolvoKey shifted('A', false, {.shift = true, .control = true});
    EXPECT_EQ(shifted.keyCode(), 65);
    EXPECT_TRUE(shifted.shift());
    EXPECT_TRUE(shifted.modifiers().control);
    EXPECT_FALSE(shifted.modifiers().alt);
}

} // namespace
} // namespace coreplayer
