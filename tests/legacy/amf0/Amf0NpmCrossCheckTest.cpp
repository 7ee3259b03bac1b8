// Legacy values written here decode, through an independent AMF0 codec
// under node (amf0_describe.js), to the values written; that codec's own
// encodings read back here as what it encoded. Both sides describe a value
// the same way: references resolved, a cycle as ^d (the enclosing value d
// levels up).
//
// The codec's known deviations, seen on hand-made vectors:
//   - an ECMA array is read as exactly as many members as its count says,
//     so one whose count is its length (as written here) but that has
//     holes or named members reads past its end;
//   - an ECMA array inside an object, or an object inside an ECMA array,
//     reads past the end of the buffer (03 00 01 78 08 00 00 00 01 00 01
//     30 00 ... 00 00 09 00 00 09 fails);
//   - its encoder counts a string's length in UTF-16 units, so it cannot
//     encode text outside ASCII;
//   - a Date's zone field is read and dropped, and written as 0;
//   - its encoder ends an ECMA array with 00 09, one byte short of the
//     empty name and end marker, so none of its ECMA arrays is read here.
// The values that meet the first two are checked to fail still, so a
// codec that no longer deviates shows up here.

#include "tests/legacy/natives/LegacyWorld.h"

#include "legacy/amf0/Amf0Writer.h"
#include "legacy/natives/XMLNatives.h"
#include "legacy/objects/DateObject.h"
#include "tests/net/realtime/rtmfp/crypto/HexText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace legacy::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

std::string hexOf(std::string_view bytes) { return ::hexOf(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }

std::string bitsOf(double d)
{
    char digits[20];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(std::bit_cast<uint64_t>(d)));
    return digits;
}

std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct OneClass final : Amf0ClassLookup {
    ScriptObject* constructorFor(std::string_view n) const override { return n == name ? constructor : nullptr; }
    std::string registeredName(const ScriptObject* c) const override { return c == constructor ? name : std::string(); }
    std::string name;
    ScriptObject* constructor = nullptr;
};

struct NoOpConstructor final : NativeHandler {
    void call(NativeCall&) override {}
};

struct Describer {
    ScriptHeap& heap;
    bool strictArrays;
    const Amf0ClassLookup* classes;
    std::vector<ScriptObject*> stack;

    static bool counts(const ScriptVariable& slot)
    {
        const ScriptObject* o = slot.value.objectValue();
        return !slot.isEmpty() && !(slot.attributes & ScriptVariable::kDontEnum) && !(o && o->isFunction())
            && slot.name->text != "__proto__";
    }
    std::string members(ScriptObject* object)
    {
        std::string out;
        for (uint32_t i = 0; i < object->slotCount(); ++i) {
            const ScriptVariable& slot = object->slots()[i];
            if (!counts(slot))
                continue;
            if (!out.empty())
                out += ',';
            out += hexOf(slot.name->text) + "=" + describe(slot.value);
        }
        return out;
    }
    bool strict(ScriptObject* array)
    {
        for (uint32_t i = 0; i < array->slotCount(); ++i)
            if (counts(array->slots()[i]) && array->slots()[i].name->text.find_first_not_of("0123456789") != std::string::npos)
                return false;
        return strictArrays;
    }
    std::string describe(const ScriptAtom& v)
    {
        if (v.isNumber())
            return "n:" + bitsOf(v.numberValue());
        if (v.isBoolean())
            return v.booleanValue() ? "t" : "f";
        if (v.isNull())
            return "z";
        if (v.isString()) {
            std::string_view text = v.stringRep()->text;
            return "s:" + hexOf(text.substr(0, text.find('\0')));
        }
        ScriptObject* o = v.objectValue();
        if (!o || !v.isObject())
            return "u";
        for (size_t i = 0; i < stack.size(); ++i)
            if (stack[i] == o)
                return "^" + std::to_string(stack.size() - i);
        if (auto time = dateTimeOf(o))
            return "D:" + bitsOf(*time);
        if (o->kind() == 10)
            return "X:" + hexOf(xmlTextOf(heap, o));
        stack.push_back(o);
        std::string out;
        if (o->isArray() && strict(o)) {
            out = "S[";
            for (uint32_t i = 0; i < o->getLength(); ++i) {
                const ScriptVariable* slot = o->findVariable(std::to_string(i));
                out += (i ? "," : "") + (slot && counts(*slot) ? describe(slot->value) : std::string("u"));
            }
            out += "]";
        } else if (o->isArray()) {
            out = "E" + std::to_string(o->getLength()) + "{" + members(o) + "}";
        } else {
            const ScriptVariable* c = o->findVariableByName("constructor");
            const std::string typed = c && classes && c->value.objectValue() ? classes->registeredName(c->value.objectValue()) : "";
            out = (typed.empty() ? "O" : "T" + hexOf(typed)) + "{" + members(o) + "}";
        }
        stack.pop_back();
        return out;
    }
};

struct Written {
    std::string name;
    std::string want;
};

TEST(Amf0NpmCrossCheck, IndependentCodecDecodesOurValuesAndWeReadItsEncodings)
{
    const fs::path modules = QX_NPM_MODULES;
    if (qx::test::shell("command -v node >/dev/null 2>&1") != 0 || !fs::exists(modules / "@astronautlabs" / "amf"))
        GTEST_SKIP() << "node or the AMF0 codec under " << modules << " is missing (scripts/setup installs it)";
    std::string pattern = qx::test::temporaryPath("qx_amf0_npm_XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;

    World w;
    ASSERT_TRUE(w.errors.empty());
    auto& heap = w.heap;
    auto array = [&](std::vector<ScriptAtom> elements) {
        ScriptObject* a = w.make("Array");
        for (const ScriptAtom& e : elements)
            a->pushElement(e);
        return a;
    };
    OneClass point;
    point.name = "Point";
    NoOpConstructor noOp;
    point.constructor = heap.makeNativeFunction(&noOp, 0);

    std::vector<Written> written;
    auto write = [&](const std::string& name, ScriptAtom value, bool strictArrays) {
        Amf0Writer writer(heap, strictArrays, &point);
        writer.writeTopValue(value);
        ASSERT_FALSE(writer.stream().failed()) << name;
        const Bytes bytes = writer.stream().bytes();
        std::ofstream(dir / (name + ".amf"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        Describer describer { heap, strictArrays, &point, {} };
        written.push_back({ name, describer.describe(value) });
    };

    // Nested objects sharing one child, and a cycle.
    ScriptObject* child = w.make("Object");
    child->setMemberByName("v", heap.string("shared"));
    ScriptObject* root = w.make("Object");
    root->setMemberByName("a", ScriptAtom::object(child));
    root->setMemberByName("list", ScriptAtom::object(array({ ScriptAtom::object(child), ScriptAtom::object(root) })));
    root->setMemberByName("b", ScriptAtom::object(child));
    write("nested", ScriptAtom::object(root), false);
    const std::vector<std::string> deviating = { "nested", "holes-ecma", "named-array" };
    write("nested-strict", ScriptAtom::object(root), true);

    // An array with a hole and a named member, and the strict form.
    ScriptObject* holes = array({ heap.number(1), heap.string("a"), ScriptAtom::boolean(true) });
    holes->setElement(5, heap.number(-0.25));
    write("holes-ecma", ScriptAtom::object(holes), false);
    write("holes-strict", ScriptAtom::object(holes), true);
    holes->setMemberByName("name", heap.string("x"));
    write("named-array", ScriptAtom::object(holes), true);
    write("ecma-top", ScriptAtom::object(array({ heap.number(1), heap.string("a"), ScriptAtom::boolean(true) })), false);
    write("utf8", heap.string("\xc3\xa9t\xc3\xa9 \xe2\x82\xac"), false);

    write("string-65535", heap.string(std::string(65535, 'a')), false);
    write("string-65536", heap.string(std::string(65536, 'b')), false);
    write("date", ScriptAtom::object(makeDateObject(heap, 1234567890123.0)), false);
    write("xml", ScriptAtom::object(w.make("XML", { heap.string("<r a=\"&amp;\"><c>t</c></r>") })), false);

    ScriptObject* typed = w.make("Object");
    typed->setMemberByName("constructor", ScriptAtom::object(point.constructor));
    typed->findVariable("constructor")->addFlags(ScriptObject::kDontEnum);
    typed->setMemberByName("px", heap.number(3));
    typed->setMemberByName("again", ScriptAtom::object(typed));
    write("typed", ScriptAtom::object(typed), false);

    // A stream's metadata: sizes, flags and a keyframe table.
    ScriptObject* meta = w.make("Object");
    meta->setMemberByName("duration", heap.number(125.52));
    meta->setMemberByName("width", heap.number(1280));
    meta->setMemberByName("height", heap.number(720));
    meta->setMemberByName("framerate", heap.number(29.97));
    meta->setMemberByName("stereo", ScriptAtom::boolean(true));
    meta->setMemberByName("canSeekToEnd", ScriptAtom::boolean(false));
    meta->setMemberByName("encoder", heap.string("qx"));
    ScriptObject* keyframes = w.make("Object");
    std::vector<ScriptAtom> times, positions;
    for (int i = 0; i < 64; ++i) {
        times.push_back(heap.number(i * 2.002));
        positions.push_back(heap.number(1000 + i * 65536.0));
    }
    keyframes->setMemberByName("times", ScriptAtom::object(array(times)));
    keyframes->setMemberByName("filepositions", ScriptAtom::object(array(positions)));
    meta->setMemberByName("keyframes", ScriptAtom::object(keyframes));
    write("onmetadata", ScriptAtom::object(meta), true);

    // 70000 objects, each met twice: past the 65536th, written again.
    ScriptObject* many = w.make("Array");
    std::vector<ScriptObject*> made;
    for (int i = 0; i < 70000; ++i) {
        ScriptObject* o = w.make("Object");
        o->setMemberByName("i", heap.number(i));
        made.push_back(o);
        many->pushElement(ScriptAtom::object(o));
    }
    for (ScriptObject* o : made)
        many->pushElement(ScriptAtom::object(o));
    write("references-70000", ScriptAtom::object(many), true);

    const std::string command = "NODE_PATH='" + modules.string() + "' node '" QX_DESCRIBE_JS "' '" + dir.string() + "'";
    const int status = qx::test::shell(command);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) {
        fs::remove_all(dir);
        GTEST_SKIP() << "the AMF0 codec under " << modules << " does not load";
    }
    ASSERT_EQ(status, 0) << command;

    for (const Written& item : written) {
        const fs::path got = dir / (item.name + ".got");
        if (std::find(deviating.begin(), deviating.end(), item.name) != deviating.end()) {
            EXPECT_TRUE(fs::exists(dir / (item.name + ".err"))) << item.name << " no longer deviates: " << fileText(got);
            continue;
        }
        ASSERT_TRUE(fs::exists(got)) << item.name << ": " << fileText(dir / (item.name + ".err"));
        EXPECT_EQ(fileText(got), item.want) << item.name;
    }

    int read = 0;
    for (int i = 0; fs::exists(dir / ("npm-" + std::to_string(i) + ".bin")); ++i, ++read) {
        const std::string bytes = fileText(dir / ("npm-" + std::to_string(i) + ".bin"));
        Amf0Writer reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), heap, &point);
        ScriptAtom value;
        reader.writeTopValue(value);
        EXPECT_FALSE(reader.stream().failed()) << i;
        EXPECT_EQ(reader.stream().position(), bytes.size()) << i;
        Describer describer { heap, true, &point, {} };
        EXPECT_EQ(describer.describe(value), fileText(dir / ("npm-" + std::to_string(i) + ".want"))) << i;
    }
    EXPECT_EQ(read, 6);
    fs::remove_all(dir);
}

} // namespace
} // namespace legacy::test
