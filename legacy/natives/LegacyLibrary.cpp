#include "legacy/natives/LegacyLibrary.h"

#include "legacy/natives/NativeClassTable.h"
#include "legacy/natives/LegacyLibraryText.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <sstream>

namespace legacy {

namespace {

// The object a dotted path names from `_global`, or null.
ScriptObject* resolve(ScriptHeap& heap, std::string_view path)
{
    if (path == "_global")
        return heap.global();
    ScriptObject* object = heap.global();
    for (size_t start = 0; object;) {
        const size_t dot = path.find('.', start);
        const std::string_view name = path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        object = object->getMember(name).objectValue();
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return object;
}

bool parseNumber(const std::string& word, uint32_t& out)
{
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
    return error == std::errc() && end == word.data() + word.size();
}

// An argument word: "text" (no blanks) or a number.
ScriptAtom argumentOf(ScriptHeap& heap, const std::string& word)
{
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"')
        return heap.string(word.substr(1, word.size() - 2));
    return heap.number(std::strtod(word.c_str(), nullptr));
}

// Splits "parent.name" into the parent object and the last name.
ScriptObject* parentOf(ScriptHeap& heap, std::string_view path, std::string_view& name)
{
    const size_t dot = path.rfind('.');
    name = dot == std::string_view::npos ? path : path.substr(dot + 1);
    return dot == std::string_view::npos ? heap.global() : resolve(heap, path.substr(0, dot));
}

} // namespace

std::string_view legacyLibraryText() { return kLegacyLibraryText; }

std::vector<LibraryError> applyLegacyLibrary(ScriptHeap& heap, NativeClassTable& table, std::string_view text)
{
    std::vector<LibraryError> errors;
    std::istringstream lines { std::string(text) };
    std::string line;
    // The binding natives, as content would call them.
    ScriptAtom bindMethods, bindAccessors;
    makeNativeFunction(heap, table, 4, 0, false, bindMethods);
    makeNativeFunction(heap, table, 4, 1, false, bindAccessors);
    for (size_t number = 1; std::getline(lines, line); ++number) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string path, verb, a, b, names;
        words >> path >> verb >> a >> b >> names;
        auto fail = [&](const char* message) { errors.push_back({ number, message }); };
        if (verb == "=") {
            std::string_view name;
            ScriptObject* parent = parentOf(heap, path, name);
            if (!parent) {
                fail("no such object");
                continue;
            }
            ScriptAtom value;
            uint32_t classId = 0, index = 0;
            if (a == "object" && b.empty())
                value = ScriptAtom::object(heap.makeObject());
            else if (a == "new" && !b.empty()) {
                std::vector<ScriptAtom> args;
                for (std::string word = names; !word.empty(); word.clear(), words >> word)
                    args.push_back(argumentOf(heap, word));
                ScriptObject* made = constructWith(resolve(heap, b), heap.makeObject(), args);
                if (!made) {
                    fail("no such class");
                    continue;
                }
                value = ScriptAtom::object(made);
            }
            else if (parseNumber(a, classId) && parseNumber(b, index) && names.empty())
                makeNativeFunction(heap, table, classId, index, true, value);
            else {
                fail("expected '= object', '= new <class> <arguments>' or '= <class> <index>'");
                continue;
            }
            parent->setMemberByName(name, value);
            continue;
        }
        uint32_t classId = 0, first = 0;
        if ((verb != "methods" && verb != "accessors") || !parseNumber(a, classId) || !parseNumber(b, first) || names.empty()) {
            fail("expected '<path> methods|accessors <class> <first> <names>'");
            continue;
        }
        ScriptObject* target = resolve(heap, path);
        if (!target) {
            fail("no such object");
            continue;
        }
        const std::array<ScriptAtom, 4> args { ScriptAtom::object(target), heap.number(classId), heap.string(names), heap.number(first) };
        ScriptAtom ignored;
        callFunction((verb == "methods" ? bindMethods : bindAccessors).objectValue(), heap.global(), args, ignored);
    }
    return errors;
}

} // namespace legacy
