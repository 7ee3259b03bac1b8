/*
 * Turns the four touch words of an input file into FingerAction values. One table gives both the
 * test for a known word and the kind of action, so a row added there is recognised and parsed
 * alike.
 */
#include "player/session/replay/FingerInputLines.h"

namespace coreplayer {

namespace {

// The limit handed to the number parser for both coordinates, 1048576.
constexpr double kMaxCoordinate = 1 << 20;

struct Word {
    const char* name;
    FingerAction::Kind kind;
};
constexpr Word kWords[] = {
    { "touch-begin", FingerAction::Kind::Begin },
    { "touch-move", FingerAction::Kind::Move },
    { "touch-end", FingerAction::Kind::End },
    { "touch-cancel", FingerAction::Kind::Cancel },
};

const Word* find(std::string_view word)
{
    for (const Word& w : kWords) {
        if (word == w.name)
            return &w;
    }
    return nullptr;
}

bool parse(const InputLine& line, FingerAction& out, std::string& error)
{
    const Word* word = find(line.word);
    if (!word) {
        error = "not a finger word";
        return false;
    }
    if (line.args.size() != 3) {
        error = "takes <finger> <x> <y>";
        return false;
    }
    int64_t finger = 0;
    // The upper bound is INT32_MAX so that the later cast to int32_t loses nothing.
    if (!inputargs::integer(line.args[0], 0, INT32_MAX, finger)) {
        error = "bad finger '" + line.args[0] + "' (0 to 2147483647)";
        return false;
    }
    double x = 0, y = 0;
    if (!inputargs::number(line.args[1], kMaxCoordinate, x) || !inputargs::number(line.args[2], kMaxCoordinate, y)) {
        error = "bad point '" + line.args[1] + " " + line.args[2] + "'";
        return false;
    }
    // out is filled in only after the word, the argument count, the finger and the point have
    // passed, so a refused line leaves it untouched.
    out.kind = word->kind;
    out.finger = int32_t(finger);
    out.x = x;
    out.y = y;
    return true;
}

bool has(std::string_view word) { return find(word) != nullptr; }

const ParsedInputWords<FingerAction>& words()
{
    static const ParsedInputWords<FingerAction> w(has, parse);
    return w;
}

} // namespace

const InputWords& fingerWords() { return words(); }

FingerAction fingerAction(const InputLine& line) { return words().event(line); }

} // namespace coreplayer
