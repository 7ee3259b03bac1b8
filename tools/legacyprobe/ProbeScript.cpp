/*
 * Runs a probe script one line at a time and collects what it prints as text. runProbeScript cuts
 * the text into lines, and Runner splits a line into words, turns words into script values and
 * picks the action from the leading words. Calls and constructions go through the ProbeHost it was
 * given, while member reads and writes go straight to the heap's objects. Variables, the functions
 * made by "on" and their counts live in the Runner, so later lines build on earlier ones.
 * Functions made by "on" call back into the same Runner while a call or the player's loop runs,
 * and add to the same output. The first line that fails ends the run, with its number in the
 * error.
 */
#include "tools/legacyprobe/ProbeScript.h"

#include "base/fixedmath/FastRandom.h"
#include "legacy/natives/LegacyNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "legacy/objects/ValueStack.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <span>
#include <thread>
#include <vector>

namespace legacyprobe {

namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;

// The most arguments one line passes.
constexpr size_t kMaxArguments = 4096;

// The movie a script's method calls run in (no display behind it).
class ProbeMovie final : public legacy::ScriptTimeline { };

// The heap of its own with the built-in classes, called straight, the
// method calls as code of a movie.
class DirectHost final : public ProbeHost {
public:
    // m_natives is constructed with references to m_path and m_random, so both are declared before
    // it. The random state gets its seed in the body, before the globals are made.
    explicit DirectHost(const ProbeOptions& options)
        : m_heapOwner(options.collector ? std::make_unique<legacy::ScriptHeap>(*options.collector) : std::make_unique<legacy::ScriptHeap>())
        , m_natives(m_path, m_random)
    {
        // A constant seed makes the natives' random numbers start at the same point in every run,
        // so a script's output can be compared between runs.
        base::seedFastRandom(m_random, 1);
        // The heap's settings go in before makeGlobalObjects, so the built-in classes are made
        // under the version and name rules the script will run with.
        m_heapOwner->setContentVersion(options.contentVersion);
        m_heapOwner->setCaseSensitive(options.caseSensitive);
        m_heapOwner->setUseCodePage(options.useCodePage);
        if (options.bindClasses)
            options.bindClasses(m_natives.table());
        m_natives.makeGlobalObjects(*m_heapOwner);
    }
    legacy::ScriptHeap& heap() override { return *m_heapOwner; }
    ScriptObject* global() override { return m_heapOwner->global(); }
    void callMethod(ScriptObject* object, std::string_view name, std::span<const ScriptAtom> args, ScriptAtom& result) override
    {
        legacy::callMethod(object, name, args, result, &m_movie);
    }
    ScriptAtom construct(std::string_view name, std::span<const ScriptAtom> args) override
    {
        // An unknown class or a refusing constructor comes back as null and turns into undefined,
        // so the script goes on and can print it.
        ScriptObject* made = legacy::constructGlobalByName(*m_heapOwner, name, m_heapOwner->makeObject(), args);
        return made ? ScriptAtom::object(made) : ScriptAtom();
    }

private:
    // Declared first, so it is destroyed last: the natives and the movie go while the heap still
    // exists.
    std::unique_ptr<legacy::ScriptHeap> m_heapOwner;
    legacy::DirectCallPath m_path;
    base::FastRandomState m_random;
    legacy::LegacyNatives m_natives;
    ProbeMovie m_movie;
};

// The longest a wait line runs the loop unless it names its own bound.
constexpr int64_t kDefaultWaitMs = 10000;

// Carries out the lines and holds what lasts between them. It is itself the NativeHandler behind
// the functions "on" makes, which carry a pointer to it and find their entry by number.
class Runner final : private legacy::NativeHandler {
public:
    explicit Runner(ProbeHost& host)
        : m_host(host)
        , m_heap(host.heap())
        , m_variables(m_heap)
    {
    }

    // False with 'error' set when the line cannot be read.
    bool runLine(std::string_view line, std::string& output, std::string& error);

private:
    // The words of a line: strings kept with their quotes.
    bool split(std::string_view line, std::vector<std::string>& words, std::string& error);
    bool value(const std::string& word, ScriptAtom& out, std::string& error);
    // "v.name" into the object of v and the name.
    bool member(const std::string& word, ScriptObject*& object, std::string& name, std::string& error);
    ScriptAtom variable(const std::string& name);
    void assign(const std::string& name, const ScriptAtom& value);
    std::string describe(const ScriptAtom& value);

    // The functions 'on' makes: each call prints its line and counts.
    void call(legacy::NativeCall& call) override;
    bool listen(const std::vector<std::string>& words, std::string& error);
    bool wait(const std::vector<std::string>& words, std::string& error);
    bool pump(const std::vector<std::string>& words, std::string& error);
    bool display(const std::vector<std::string>& words, std::string& output, std::string& error);
    bool pointer(const std::vector<std::string>& words, std::string& error);

    // heard counts the calls of the function, waited the waits that were satisfied. A wait passes
    // once heard is greater than waited.
    struct Listened {
        std::string name;
        uint64_t heard = 0;
        uint64_t waited = 0;
    };
    // The position here is the id of the native function. Entries are appended and not removed, so
    // an id stays valid for the whole run.
    std::vector<Listened> m_listened;
    // Where call() prints. It is null until the first line with words has been split, and call()
    // ignores calls until then.
    std::string* m_output = nullptr;

    ProbeHost& m_host;
    legacy::ScriptHeap& m_heap;
    // The variables' values, rooted; the map holds their places.
    legacy::ValueStack m_variables;
    std::map<std::string, uint32_t> m_places;
};

// Letters, digits and underscore, not starting with a digit. Since value() asks this before it
// tries a number, "nan" and "inf" are variable names there, while "-5" and "-inf" go on to the
// number parser. The cast keeps negative chars out of isalpha and isalnum, which are undefined for
// them.
bool isName(std::string_view word)
{
    if (word.empty() || !(std::isalpha(uint8_t(word[0])) || word[0] == '_'))
        return false;
    for (char c : word)
        if (!(std::isalnum(uint8_t(c)) || c == '_'))
            return false;
    return true;
}

// Cuts at spaces and tabs. A quote opens a string only at the start of a word; inside an unquoted
// word it is an ordinary character.
bool Runner::split(std::string_view line, std::vector<std::string>& words, std::string& error)
{
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            // The opening quote stays in the word and the closing one is dropped, so "a b" in
            // quotes becomes a quote followed by a b. That mark lets value() tell the string "5"
            // from the number 5, and keeps a quoted "=" from being taken for the assignment sign.
            word += '"';
            for (++i;; ++i) {
                if (i >= line.size()) {
                    error = "unterminated string";
                    return false;
                }
                char c = line[i];
                if (c == '"')
                    break;
                // The character after a backslash is taken here, so an escaped quote does not end
                // the string. Apart from n and t an escaped character stands for itself.
                if (c == '\\') {
                    if (++i >= line.size()) {
                        error = "unterminated string";
                        return false;
                    }
                    c = line[i] == 'n' ? '\n' : line[i] == 't' ? '\t' : line[i];
                }
                word += c;
            }
            ++i;
            // Text glued to the closing quote, as in "a"b, is refused rather than read as a second
            // word.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                error = "a string must end its word";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

// The order decides what hides what: _global cannot be hidden, a script variable hides _root and
// global members, and a name found nowhere ends as the global object's member lookup.
ScriptAtom Runner::variable(const std::string& name)
{
    if (name == "_global")
        return ScriptAtom::object(m_host.global());
    const auto found = m_places.find(name);
    if (found != m_places.end())
        return *m_variables.at(found->second);
    if (name == "_root")
        return m_host.root();
    return m_host.global()->getMember(name);
}

// The first assignment reserves a rooted place and later ones overwrite it, so a name keeps its
// place and its old value is no longer held by it.
void Runner::assign(const std::string& name, const ScriptAtom& value)
{
    auto found = m_places.find(name);
    if (found == m_places.end())
        found = m_places.emplace(name, m_variables.reserve(1)).first;
    m_variables.set(found->second, value);
}

// Reads one word as a value. The literals are tested before names, so true, false, undefined and
// null keep their meaning even if a variable of that name was assigned.
bool Runner::value(const std::string& word, ScriptAtom& out, std::string& error)
{
    if (!word.empty() && word[0] == '"') {
        out = m_heap.string(std::string_view(word).substr(1));
        return true;
    }
    if (word == "true" || word == "false") {
        out.setBoolean(word == "true");
        return true;
    }
    if (word == "undefined") {
        out = ScriptAtom();
        return true;
    }
    if (word == "null") {
        out = ScriptAtom::null();
        return true;
    }
    if (isName(word)) {
        out = variable(word);
        return true;
    }
    double number = 0;
    // The number must use up the whole word: 1e3 gives 1000, but 12px stops after 12 and 0x10
    // after 0, and both are refused. from_chars takes no leading plus sign and does not depend on
    // the locale.
    const auto [end, problem] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (problem != std::errc() || end != word.data() + word.size()) {
        error = "not a value: " + word;
        return false;
    }
    out = m_heap.number(number);
    return true;
}

// Splits at the first dot, so a.b.c means the member named "b.c" of a, not a path. An empty side,
// as in "v." or ".x", is refused.
bool Runner::member(const std::string& word, ScriptObject*& object, std::string& name, std::string& error)
{
    const size_t dot = word.find('.');
    if (dot == std::string::npos || !isName(word.substr(0, dot)) || dot + 1 == word.size()) {
        error = "expected variable.name: " + word;
        return false;
    }
    name = word.substr(dot + 1);
    // A clip reference names its clip object; a primitive its wrapper.
    const ScriptAtom v = variable(word.substr(0, dot));
    object = v.value().isMovieClip() ? legacy::atomToObjectStrict(v, m_heap.rules()) : legacy::atomToObject(m_heap, v, m_heap.rules());
    if (!object) {
        error = "not an object: " + word.substr(0, dot);
        return false;
    }
    return true;
}

// Gives the type code, a space and the text. A string holding a"b shows as a quoted a\"b, which a
// script line can read back; an array of three elements starts with "array 3" and has its text in
// brackets.
std::string Runner::describe(const ScriptAtom& value)
{
    const ScriptAtom v = value.value();
    std::string text = legacy::atomToCString(v, m_heap.rules());
    if (v.isString()) {
        // Quoted with the characters a line cannot hold escaped.
        std::string quoted = "\"";
        for (char c : text)
            quoted += c == '\n' ? std::string("\\n") : c == '"' ? std::string("\\\"") : c == '\\' ? std::string("\\\\") : std::string(1, c);
        text = quoted + "\"";
    } else if (ScriptObject* object = v.objectValue()) {
        if (object->isArray())
            text = "array " + std::to_string(object->getLength()) + " [" + text + "]";
        else if (object->isFunction())
            text = "function";
        else
            text = "object " + text;
    }
    return std::to_string(int(v.typeCode())) + " " + text;
}

// The bounds test guards the index into m_listened. Nothing is written to the call's result.
void Runner::call(legacy::NativeCall& call)
{
    if (call.id < 0 || size_t(call.id) >= m_listened.size() || !m_output)
        return;
    Listened& listened = m_listened[size_t(call.id)];
    ++listened.heard;
    std::string line = "heard " + listened.name;
    for (const ScriptAtom& value : call.args)
        line += " " + describe(value);
    *m_output += line + "\n";
}

bool Runner::listen(const std::vector<std::string>& words, std::string& error)
{
    ScriptObject* object = nullptr;
    std::string name;
    if (words.size() != 2) {
        error = "expected on variable.name";
        return false;
    }
    if (!member(words[1], object, name, error))
        return false;
    // The entry is added before the function is made, because its index is the function's id: the
    // first "on" gets 0, the second 1.
    m_listened.push_back(Listened { words[1] });
    object->setMemberByName(name, ScriptAtom::object(m_heap.makeNativeFunction(this, int32_t(m_listened.size() - 1))));
    return true;
}

// A call heard before the wait line counts too, so an event arriving between "on" and "wait" is
// not lost. With heard at 2 and waited at 0, two waits return without running the loop and a third
// one runs it.
bool Runner::wait(const std::vector<std::string>& words, std::string& error)
{
    if (words.size() != 2 && words.size() != 3) {
        error = "expected wait variable.name [ms]";
        return false;
    }
    const auto found = std::find_if(m_listened.begin(), m_listened.end(), [&](const Listened& l) { return l.name == words[1]; });
    if (found == m_listened.end()) {
        error = "not listened to: " + words[1];
        return false;
    }
    int64_t bound = kDefaultWaitMs;
    if (words.size() == 3) {
        const auto [end, problem] = std::from_chars(words[2].data(), words[2].data() + words[2].size(), bound);
        if (problem != std::errc() || end != words[2].data() + words[2].size() || bound < 0) {
            error = "not a bound in ms: " + words[2];
            return false;
        }
    }
    const size_t index = size_t(found - m_listened.begin());
    const auto start = std::chrono::steady_clock::now();
    // pump() is what lets call() raise heard, so the entry is read again on each turn. This test
    // comes before the time check, so a call heard in the last turn counts even if the bound has
    // passed by then.
    while (m_listened[index].heard <= m_listened[index].waited) {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(bound)) {
            error = words[1] + " not heard within " + std::to_string(bound) + " ms";
            return false;
        }
        if (!m_host.pump()) {
            error = "wait needs the player's loop (--player)";
            return false;
        }
        // A short sleep lets real time pass for the player's clock without keeping a processor
        // busy.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Takes one call, however many were heard; the rest stay for later waits.
    ++m_listened[index].waited;
    return true;
}

// Starting from -1 lets a missing, unreadable or negative time share one error. The reset is
// needed for words like 10x, where from_chars has already stored 10. "pump 0" runs no turn and
// succeeds on any host.
bool Runner::pump(const std::vector<std::string>& words, std::string& error)
{
    int64_t ms = -1;
    if (words.size() == 2) {
        const auto [end, problem] = std::from_chars(words[1].data(), words[1].data() + words[1].size(), ms);
        if (problem != std::errc() || end != words[1].data() + words[1].size())
            ms = -1;
    }
    if (ms < 0) {
        error = "expected pump ms";
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(ms)) {
        if (!m_host.pump()) {
            error = "pump needs the player's loop (--player)";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool Runner::display(const std::vector<std::string>& words, std::string& output, std::string& error)
{
    std::string dump;
    if (words.size() != 1) {
        error = "expected display";
        return false;
    }
    if (!m_host.displayList(dump)) {
        error = "display needs the player's stage (--player)";
        return false;
    }
    // The dump is gathered apart and added after the host has answered, so a failing display line
    // prints nothing.
    output += "display\n" + dump;
    return true;
}

// Both coordinates are read before the pointer moves, so a bad y leaves it where it was.
// from_chars accepts inf and nan, hence the test for finite values.
bool Runner::pointer(const std::vector<std::string>& words, std::string& error)
{
    double at[2] = {};
    if (words.size() != 3) {
        error = "expected pointer x y";
        return false;
    }
    for (size_t i = 0; i < 2; ++i) {
        const std::string& word = words[i + 1];
        const auto [end, problem] = std::from_chars(word.data(), word.data() + word.size(), at[i]);
        if (problem != std::errc() || end != word.data() + word.size() || !std::isfinite(at[i])) {
            error = "not a stage pixel: " + word;
            return false;
        }
    }
    if (!m_host.movePointer(at[0], at[1])) {
        error = "pointer needs the player's stage (--player)";
        return false;
    }
    return true;
}

// Blank lines and lines whose first visible character is # succeed without doing anything; a #
// further on is part of a word. Past that test the line holds at least one word, so words[0]
// exists.
bool Runner::runLine(std::string_view line, std::string& output, std::string& error)
{
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#')
        return true;
    std::vector<std::string> words;
    if (!split(line, words, error))
        return false;
    m_output = &output;
    // "on", "wait", "pump", "display" and "pointer" stay names of
    // variables that are assigned.
    const bool assigns = words.size() > 1 && words[1] == "=";
    if (words[0] == "on" && !assigns)
        return listen(words, error);
    if (words[0] == "wait" && !assigns)
        return wait(words, error);
    if (words[0] == "pump" && !assigns)
        return pump(words, error);
    if (words[0] == "display" && !assigns)
        return display(words, output, error);
    if (words[0] == "pointer" && !assigns)
        return pointer(words, error);
    // The arguments from word 'first' on, in a rooted stack of their own.
    legacy::ValueStack args(m_heap);
    // Needs first to be at most words.size(), or the unsigned subtraction wraps; the callers check
    // their word count beforehand. A value is pushed as soon as it is read, which keeps it rooted
    // while later words make strings on the heap.
    auto readArguments = [&](size_t first) {
        if (words.size() - first > kMaxArguments) {
            error = "too many arguments";
            return false;
        }
        for (size_t i = first; i < words.size(); ++i) {
            ScriptAtom v;
            if (!value(words[i], v, error))
                return false;
            args.push(v);
        }
        return true;
    };
    // An empty stack has no element 0 to point at. The span points into args, so it is taken after
    // the last push.
    auto argumentSpan = [&] {
        return args.empty() ? std::span<const ScriptAtom>() : std::span<const ScriptAtom>(args.at(0), args.size());
    };
    // print, members and set are recognised without looking for "=", so unlike the words above
    // they cannot be assigned as variables.
    if (words[0] == "print") {
        if (words.size() != 2) {
            error = "expected print value";
            return false;
        }
        ScriptAtom v;
        if (!value(words[1], v, error))
            return false;
        output += describe(v) + "\n";
        return true;
    }
    if (words[0] == "members") {
        ScriptAtom v;
        if (words.size() != 2) {
            error = "expected members value";
            return false;
        }
        if (!value(words[1], v, error))
            return false;
        // No wrapper object is made here, so a primitive is refused, where member() would accept
        // it.
        ScriptObject* object = v.value().objectValue();
        if (!object) {
            error = "not an object: " + words[1];
            return false;
        }
        legacy::ScriptVariableIterator slots(*object);
        std::string listed;
        while (const legacy::ScriptVariable* slot = slots.next()) {
            if (slot->isEmpty())
                continue;
            const ScriptAtom name = slot->nameAtom();
            listed += "  " + legacy::atomToCString(name, m_heap.rules()) + " = " + describe(slot->value.plain()) + "\n";
        }
        // The heading carries the number of lines that follow, so the list has to be built first.
        output += "members " + std::to_string(int(listed.empty() ? 0 : std::count(listed.begin(), listed.end(), '\n'))) + "\n" + listed;
        return true;
    }
    if (words[0] == "set") {
        ScriptObject* object = nullptr;
        std::string name;
        ScriptAtom v;
        if (words.size() != 3) {
            error = "expected set variable.name value";
            return false;
        }
        // The target is resolved before the value, so when both are wrong the error is about the
        // target.
        if (!member(words[1], object, name, error) || !value(words[2], v, error))
            return false;
        object->setMemberByName(name, v);
        return true;
    }
    // What is left must be an assignment. "x = 5" passes this test and fails at the last branch,
    // as the word after "=" must be one of the four actions.
    if (words.size() < 3 || !isName(words[0]) || words[1] != "=") {
        error = "expected print, set, on, wait, pump, display, pointer or variable = new|call|get|native";
        return false;
    }
    const std::string& target = words[0];
    // Starts as undefined, which is what the target gets when no method was called; that does not
    // stop the script.
    ScriptAtom result;
    if (words[2] == "new") {
        if (words.size() < 4 || !isName(words[3])) {
            error = "expected new Name";
            return false;
        }
        if (!readArguments(4))
            return false;
        result = m_host.construct(words[3], argumentSpan());
    } else if (words[2] == "call") {
        ScriptObject* object = nullptr;
        std::string name;
        if (words.size() < 4 || !member(words[3], object, name, error) || !readArguments(4))
            return false;
        m_host.callMethod(object, name, argumentSpan(), result);
    } else if (words[2] == "get") {
        ScriptObject* object = nullptr;
        std::string name;
        if (words.size() != 4) {
            error = "expected get variable.name";
            return false;
        }
        if (!member(words[3], object, name, error))
            return false;
        result = object->getMember(name);
    } else if (words[2] == "native") {
        if (words.size() != 5) {
            error = "expected native class index";
            return false;
        }
        // The two words go through value(), so they may be variables as well as numbers.
        if (!readArguments(3))
            return false;
        m_host.callMethod(m_host.global(), "TVnative", argumentSpan(), result);
    } else {
        error = "expected new, call, get or native";
        return false;
    }
    // Failed branches have returned by now, so they leave the target as it was. As the words were
    // read earlier, "v = call v.next v" works on the old v.
    assign(target, result);
    return true;
}

} // namespace

ProbeResult runProbeScript(std::string_view script, const ProbeOptions& options)
{
    DirectHost host(options);
    return runProbeScript(script, host);
}

// With "a\nb" the lines start at 0 and 2, and the next start, 4, is past the size of 3 and ends
// the loop. The <= makes the text after a final newline, or an empty script, one more blank line.
ProbeResult runProbeScript(std::string_view script, ProbeHost& host)
{
    ProbeResult result;
    Runner runner(host);
    size_t number = 0;
    for (size_t start = 0; start <= script.size();) {
        const size_t end = std::min(script.find('\n', start), script.size());
        ++number;
        std::string_view line = script.substr(start, end - start);
        // Drops the carriage return of a CRLF ending, which split would otherwise leave on the
        // last word.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string reason;
        if (!runner.runLine(line, result.output, reason)) {
            // Whatever was printed before the failure stays in result.output beside the error.
            result.error = "line " + std::to_string(number) + ": " + reason;
            return result;
        }
        start = end + 1;
    }
    return result;
}

} // namespace legacyprobe
