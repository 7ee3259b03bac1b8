/*
 * Checks mouse, touch and gesture lines and turns them into pointer actions. check() runs when the
 * script is read and tests the argument count before it indexes any argument; pointerAction() runs
 * at replay, indexes without testing and ignores parse failures, so it may be given only lines
 * that passed. Both have to read a field in the same number base to agree on its value.
 */
#include "player/session/replay/PointerWords.h"

#include <cstring>

namespace coreplayer {

namespace {

// Points are view pixels; this leaves room for points far off the stage.
constexpr double kMaxCoordinate = 1 << 20;
// Phases can be combined: 0x03 is a begin and a move in one touch.
constexpr int64_t kPhaseBits = 0x01 | 0x02 | 0x04;

constexpr const char* kGestureTypes[] = { "gestureSwipe", "gestureZoom", "gesturePan", "gestureRotate",
                                          "gestureTwoFingerTap", "gesturePressAndTap" };

// Returns the table's own string, not the caller's, so the pointer stored in an action stays valid
// after the input line is gone. An unknown name gives null.
const char* gestureType(const std::string& name)
{
    for (const char* type : kGestureTypes) {
        if (name == type)
            return type;
    }
    return nullptr;
}

// Tests the arguments at 'at' and 'at' + 1, so the caller must have checked the count. The values
// themselves are dropped.
bool point(const InputLine& line, size_t at, std::string& error)
{
    double v = 0;
    if (inputargs::number(line.args[at], kMaxCoordinate, v) && inputargs::number(line.args[at + 1], kMaxCoordinate, v))
        return true;
    error = "bad point '" + line.args[at] + " " + line.args[at + 1] + "'";
    return false;
}

class Words final : public InputWords {
public:
    bool has(std::string_view word) const override { return word == "mouse" || word == "touch" || word == "gesture"; }

    bool check(const InputLine& line, std::string& error) const override
    {
        const size_t n = line.args.size();
        int64_t v = 0;
        if (line.word == "mouse") {
            if (n != 3)
                return wrongCount(error, "<code> <x> <y>");
            if (!inputargs::integer(line.args[0], 1, 11, v)) {
                error = "bad code '" + line.args[0] + "' (1 to 11)";
                return false;
            }
            if (!point(line, 1, error))
                return false;
            // These five codes go through the view. The rest may carry fractions, as in "mouse 6
            // 10.5 20", because they reach the player in twips.
            if ((v == 1 || v == 3 || v == 4 || v == 10 || v == 11) && !wholePixels(line, error))
                return false;
            return true;
        }
        if (line.word == "touch") {
            if (n != 4 && n != 5)
                return wrongCount(error, "<phases> <id> <x> <y> [primary|secondary]");
            // Base 0 accepts both "2" and "0x02".
            if (!inputargs::integer(line.args[0], 1, kPhaseBits, v, 0) || (v & ~kPhaseBits)) {
                error = "bad phases '" + line.args[0] + "' (0x02 begin, 0x01 move, 0x04 end)";
                return false;
            }
            if (!inputargs::integer(line.args[1], INT32_MIN, INT32_MAX, v)) {
                error = "bad touch id '" + line.args[1] + "'";
                return false;
            }
            if (n == 5 && line.args[4] != "primary" && line.args[4] != "secondary") {
                error = "'" + line.args[4] + "' is neither primary nor secondary";
                return false;
            }
            return point(line, 2, error);
        }
        // has() lets three words in, so what is left here is a gesture.
        if (n != 4)
            return wrongCount(error, "<type> <phase> <x> <y>");
        if (!gestureType(line.args[0])) {
            error = "unknown gesture '" + line.args[0] + "'";
            return false;
        }
        // The phase is a set of bits as well; 15 is 1, 2, 4 and 8 together.
        if (!inputargs::integer(line.args[1], 1, 15, v, 0)) {
            error = "bad phase '" + line.args[1] + "' (1 begin, 2 update, 4 end, 8 all)";
            return false;
        }
        return point(line, 2, error);
    }

private:
    static bool wrongCount(std::string& error, const char* form)
    {
        error = std::string("takes ") + form;
        return false;
    }
    // The view takes its mouse points in whole pixels.
    static bool wholePixels(const InputLine& line, std::string& error)
    {
        int64_t v = 0;
        const int64_t limit = int64_t(kMaxCoordinate);
        // Stricter than point(): "1e3" is a good number there but is refused here, since the
        // integer parser stops at the e.
        if (inputargs::integer(line.args[1], -limit, limit, v) && inputargs::integer(line.args[2], -limit, limit, v))
            return true;
        error = "the view takes whole pixels, not '" + line.args[1] + " " + line.args[2] + "'";
        return false;
    }
};

double numberAt(const InputLine& line, size_t at)
{
    double v = 0;
    inputargs::number(line.args[at], kMaxCoordinate, v);
    return v;
}

// The base has to match the one used by check(): in base 10 "0x02" would fail to parse and leave
// 0.
int32_t integerAt(const InputLine& line, size_t at, int base = 10)
{
    int64_t v = 0;
    inputargs::integer(line.args[at], INT32_MIN, INT32_MAX, v, base);
    return int32_t(v);
}

} // namespace

const InputWords& pointerWords()
{
    // Built on the first call, because the family table of the script reader asks for it during
    // static initialisation, when a global object of this file might not exist yet.
    static const Words words;
    return words;
}

PointerAction pointerAction(const InputLine& line)
{
    PointerAction a;
    if (line.word == "mouse") {
        a.kind = PointerAction::Kind::Mouse;
        a.code = integerAt(line, 0);
        a.x = numberAt(line, 1);
        a.y = numberAt(line, 2);
    } else if (line.word == "touch") {
        a.kind = PointerAction::Kind::Touch;
        a.code = integerAt(line, 0, 0);
        a.id = integerAt(line, 1);
        a.x = numberAt(line, 2);
        a.y = numberAt(line, 3);
        // A line without the fifth argument counts as primary.
        a.primary = line.args.size() < 5 || line.args[4] == "primary";
    } else {
        a.kind = PointerAction::Kind::Gesture;
        a.gesture = gestureType(line.args[0]);
        a.code = integerAt(line, 1, 0);
        a.x = numberAt(line, 2);
        a.y = numberAt(line, 3);
    }
    return a;
}

} // namespace coreplayer
