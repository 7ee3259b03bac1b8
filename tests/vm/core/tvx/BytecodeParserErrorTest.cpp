// Malformed and refused blocks: each raises the VerifyError of its fault.

#include "tests/vm/core/tvx/ParserTestSupport.h"
#include "tests/vm/core/tvx/RichBlock.h"
#include "tools/tvx/ByteWriter.h"
#include "vm/core/coreservices/CoreErrors.h"

#include <functional>
#include <string>

namespace qorex::test {
namespace {

using tvx::Block;
using Bytes = std::vector<uint8_t>;

class BytecodeParserErrorTest : public ParserTest { };

// One fault: the change is applied to a freshly built valid block, which is then written and
// parsed. An empty argument list means that the error id alone is checked.
struct BlockCase {
    const char* what;
    std::function<void(RichBlock&)> change;
    int32_t id;
    std::vector<std::string> arguments;
};

// Checks the error id first and then each listed message argument. It uses non-fatal checks
// labelled with the case's name, so a table goes on after a failing row.
void expectRaises(ParserTest* test, OxmCore* core, const std::function<void()>& call, int32_t id,
                  const std::vector<std::string>& arguments, const std::string& what)
{
    // The expected arguments are known at run time and an initializer_list can't be built from a
    // vector, so an empty list is passed and the arguments are compared below.
    std::initializer_list<std::string_view> none;
    ::testing::AssertionResult result = raisesScriptError(core, call, BuiltinClassId::VerifyError, id, none);
    EXPECT_TRUE(result) << what;
    // Without the expected error there may be no pending exception to read arguments from.
    if (!result || arguments.empty())
        return;
    Exception* e = core->errors().pendingException();
    for (size_t i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(utf8Of(e->errorArgument(int32_t(i))), arguments[i]) << what << ", argument " << i + 1;
}

// The control for the tables below: the unchanged block parses, so an error there comes from the
// change a case makes.
TEST_P(BytecodeParserErrorTest, TheRichBlockParses)
{
    RichBlock r = makeRichBlock();
    parseObjectLibrary();
    EXPECT_NE(parse(r.block), nullptr);
}

TEST_P(BytecodeParserErrorTest, MalformedDefinitions)
{
    using namespace tvx;
    // The pool vectors leave out entry 0, so element k has index k + 1 and size() + 1 is the first
    // index out of range. With five namespaces that is 6, and the count including entry 0 is 6
    // too, hence the arguments "6" and "6". In the same way the namespace at element 1 is reported
    // as "2".
    const BlockCase cases[] = {
        {"namespace set naming 0", [](RichBlock& r) { r.block.pool.namespaceSets[0] = {0}; }, 1080, {}},
        {"namespace set index = namespace count",
         [](RichBlock& r) { r.block.pool.namespaceSets[0] = {uint32_t(r.block.pool.namespaces.size() + 1)}; }, 1032,
         {"6", "6"}},
        {"namespace kind 0x30", [](RichBlock& r) { r.block.pool.namespaces[1].kind = TvxNamespaceKind(0x30); }, 1033,
         {"2"}},
        {"multiname kind 0x30", [](RichBlock& r) { r.block.pool.multinames[0].kind = MultinameKind(0x30); }, 1033,
         {"1"}},
        {"qname name index = string count",
         [](RichBlock& r) { r.block.pool.multinames[0].name = uint32_t(r.block.pool.strings.size() + 1); }, 1032, {}},
        {"typename with two parameters",
         [](RichBlock& r) { r.block.pool.multinames[r.typeName - 1].params.push_back(r.intType); }, 1107, {}},
        {"typename whose base is a typename",
         [](RichBlock& r) { r.block.pool.multinames[r.typeName - 1].base = r.typeName; }, 1107, {}},
        {"typenames naming each other",
         [](RichBlock& r) {
             // Makes a cycle of two: the appended name takes the old one as its parameter, and the
             // old one is then pointed at the appended one.
             auto& mns = r.block.pool.multinames;
             mns.push_back({MultinameKind::TypeName, 0, 0, 0, r.intType, {r.typeName}});
             // Read after the push: the size is then the index of the last multiname, because
             // indices start at 1.
             mns[r.typeName - 1].params = {uint32_t(mns.size())};
         },
         1107, {}},
        {"option count above parameter count",
         [](RichBlock& r) { r.block.methods[RichBlock::kMethodA].options.resize(3, {1, ConstantKind::Int}); }, 1107, {}},
        {"return type = multiname count",
         [](RichBlock& r) { r.block.methods[0].returnType = uint32_t(r.block.pool.multinames.size() + 1); }, 1032, {}},
        {"native method in a plain block", [](RichBlock& r) { r.block.methods[0].flags |= NATIVE_METHOD; }, 1079, {}},
        {"metadata name 0", [](RichBlock& r) { r.block.metadata[1].name = 0; }, 1032, {"0"}},
        {"trait kind 5", [](RichBlock& r) { r.block.instances[1].traits[0].kind = TraitKind(5); }, 1045, {"5"}},
        {"trait kind 7", [](RichBlock& r) { r.block.instances[1].traits[0].kind = TraitKind(7); }, 1045, {"7"}},
        {"trait metadata index = metadata count",
         [](RichBlock& r) { r.block.instances[1].traits[2].metadata = {3}; }, 1107, {}},
        {"trait named by an attribute name",
         [](RichBlock& r) { r.block.pool.multinames[r.nameX - 1].kind = MultinameKind::QNameA; }, 1033, {}},
        {"final base", [](RichBlock& r) { r.block.instances[RichBlock::kClassA].flags |= kInstanceFinal; }, 1103,
         {"B"}},
        {"interface as base",
         [](RichBlock& r) { r.block.instances[RichBlock::kClassB].superName = r.nameI; }, 1110, {"B", "pkg::I"}},
        {"interface with a base",
         [](RichBlock& r) {
             std::swap(r.block.instances[0], r.block.instances[1]);
             std::swap(r.block.classes[0], r.block.classes[1]);
             r.block.instances[1].superName = r.nameA;
             // A implemented I, which now comes after it; without this the case could fail on A
             // instead of on the interface's base.
             r.block.instances[0].interfaces.clear();
             for (auto& t : r.block.scripts[0].traits)
                 t.classIndex = t.classIndex < 2 ? 1 - t.classIndex : t.classIndex;
         },
         1110, {"I", "pkg::A"}},
        {"implementing a class", [](RichBlock& r) { r.block.instances[RichBlock::kClassB].interfaces = {r.nameA}; },
         1111, {"B", "pkg::A"}},
        {"base named at run time", [](RichBlock& r) { r.block.instances[RichBlock::kClassB].superName = r.lateName; },
         1014, {}},
        {"unknown base", [](RichBlock& r) { r.block.instances[RichBlock::kClassB].superName = r.nameX; }, 1014, {"pkg::x"}},
        {"iinit = method count",
         [](RichBlock& r) { r.block.instances[1].iinit = RichBlock::kMethodCount; }, 1027, {"11", "11"}},
        {"one initializer for two classes",
         [](RichBlock& r) { r.block.instances[RichBlock::kClassB].iinit = RichBlock::kIinitA; }, 1071, {}},
        {"one method for traits of two types",
         [](RichBlock& r) { r.block.instances[RichBlock::kClassB].traits[0].method = RichBlock::kMethodA; }, 1107, {}},
        {"class trait index = class count",
         [](RichBlock& r) { r.block.scripts[0].traits[0].classIndex = 3; }, 1060, {"3", "3"}},
        {"class trait before its class info",
         [](RichBlock& r) {
             // Instance infos are read before class infos, so a class trait inside A's instance
             // refers to a class that has no class info yet. It is renamed to x to differ from the
             // script's own trait.
             tvx::Trait t = r.block.scripts[0].traits[0];
             t.name = r.nameX;
             r.block.instances[RichBlock::kClassA].traits[0] = t;
         },
         1059, {"0"}},
        {"duplicate body", [](RichBlock& r) { r.block.bodies.push_back(r.block.bodies[0]); }, 1121, {}},
        {"interface method body",
         [](RichBlock& r) { r.block.bodies.push_back({RichBlock::kMethodI, 1, 1, 0, 1, {0x47}, {}, {}}); }, 1122, {}},
        {"exception type = multiname count",
         [](RichBlock& r) {
             // Finds the bodies with handlers by looking, so the case does not depend on where
             // they are in the list.
             for (auto& body : r.block.bodies)
                 if (!body.exceptions.empty())
                     body.exceptions[0].type = uint32_t(r.block.pool.multinames.size() + 1);
         },
         1032, {}},
        {"ExecPolicy OSR value 007",
         [](RichBlock& r) { r.block.pool.strings[r.string100 - 1] = "007"; }, 1107, {}},
        {"ExecPolicy OSR value x1", [](RichBlock& r) { r.block.pool.strings[r.string100 - 1] = "x1"; }, 1107, {}},
        {"ExecPolicy value index = string count",
         [](RichBlock& r) { r.block.metadata[0].items[0].value = uint32_t(r.block.pool.strings.size() + 1); }, 1107,
         {}},
        {"ExecPolicy key index = string count",
         [](RichBlock& r) { r.block.metadata[0].items[0].key = uint32_t(r.block.pool.strings.size() + 1); }, 1107,
         {}},
    };
    // Loaded once, since the blocks of all cases derive from its Object.
    parseObjectLibrary();
    for (const BlockCase& c : cases) {
        // Built anew for each case, so that one case's damage can't reach the next.
        RichBlock r = makeRichBlock();
        c.change(r);
        // Written outside the checked call: what is tested is the parser's refusal of these bytes.
        Bytes bytes = tvx::writeBlock(r.block);
        expectRaises(this, core(), [&] { parseBytes(bytes); }, c.id, c.arguments, c.what);
    }
}

TEST_P(BytecodeParserErrorTest, VersionsAndLengths)
{
    // The minor version comes before the major one, both in little-endian order, so 46.16 is the
    // bytes 10 00 2E 00.
    auto header = [](uint16_t major, uint16_t minor) {
        tvx::ByteWriter w;
        w.writeU16(minor);
        w.writeU16(major);
        return w.take();
    };
    Block valid;
    Bytes v46_15 = tvx::writeBlock(valid);
    // Byte 0 is the low byte of the minor version and byte 2 that of the major one. Changing byte
    // 0 from 16 to 15 is enough to turn 46.16 into 46.15.
    v46_15[0] = 15;
    Bytes v48_0 = tvx::writeBlock(valid);
    v48_0[0] = 0;
    v48_0[2] = 48;
    struct Case {
        const char* what;
        Bytes bytes;
        int32_t id;
        std::vector<std::string> arguments;
    };
    // A refused version gives 1042 with both numbers. The rows for 46.16 and 47.12 expect 1107
    // instead, which shows that their version was accepted and that the missing pool counts are
    // the fault. Three bytes end inside the major version.
    const Case cases[] = {
        {"3 bytes", {0x10, 0x00, 0x2E}, 1107, {}},
        {"46.15", v46_15, 1042, {"46", "15"}},
        {"48.0", v48_0, 1042, {"48", "0"}},
        {"header only", header(46, 16), 1107, {}},
        {"47.12 header only", header(47, 12), 1107, {}},
    };
    for (const Case& c : cases)
        expectRaises(this, core(), [&] { parseBytes(c.bytes); }, c.id, c.arguments, c.what);
}

// Raw blocks: pool counts, then one method, then the given tail.
Bytes rawBlock(const std::function<void(tvx::ByteWriter&)>& pools, const std::function<void(tvx::ByteWriter&)>& tail)
{
    // Written by hand rather than by the block writer, since these cases need counts and lengths
    // that disagree with the data behind them.
    tvx::ByteWriter w;
    w.writeU16(16);
    w.writeU16(46);
    pools(w);
    tail(w);
    return w.take();
}

void emptyPools(tvx::ByteWriter& w)
{
    // One count for each of the pools: ints, uints, doubles, strings, namespaces, namespace sets
    // and multinames.
    for (int i = 0; i < 7; ++i)
        w.writeU30(0);
}

void oneMethodNoMetadataNoClasses(tvx::ByteWriter& w)
{
    w.writeU30(1);   // method_count
    // A u30 below 128 takes one byte, so a zero byte serves for the index fields as well as for
    // the flags.
    for (int i = 0; i < 4; ++i)
        w.writeU8(0);   // param_count, return type, name, flags
    w.writeU30(0);   // metadata
    w.writeU30(0);   // classes
}

// Each block stops, or claims more than it holds, at a different place in the format. Together
// they cover the reads that need a bounds check: variable-length numbers, doubles, strings, counts
// and code.
TEST_P(BytecodeParserErrorTest, ReadsNeverPassTheEnd)
{
    // The largest value a u30 can hold, 1073741823. It is valid as a number, so the refusal has to
    // come from comparing the count with the bytes left; the 2^30 row tests the number itself,
    // being one larger.
    constexpr uint32_t kHugeCount = (1u << 30) - 1;
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"string ending at the block end", rawBlock([](tvx::ByteWriter& w) {
             // No ints, uints or doubles, then a string count of 2, which means one string because
             // entry 0 is not written. The string fits exactly, and it is the next count that is
             // missing.
             w.writeU30(0); w.writeU30(0); w.writeU30(0);
             w.writeU30(2);
             w.writeString("abc");
         }, [](tvx::ByteWriter&) { })},
        {"u30 cut after a continuation byte", rawBlock([](tvx::ByteWriter& w) { w.writeU8(0x82); }, [](tvx::ByteWriter&) { })},
        {"u30 of 2^30", rawBlock([](tvx::ByteWriter& w) { w.writeU30(1u << 30); }, emptyPools)},
        {"double cut short", rawBlock([](tvx::ByteWriter& w) {
             // A double count of 2 promises one double of 8 bytes, and 3 bytes follow.
             w.writeU30(0); w.writeU30(0); w.writeU30(2);
             w.writeU8(0); w.writeU8(0); w.writeU8(0);
         }, [](tvx::ByteWriter&) { })},
        {"pool count above the bytes left", rawBlock([](tvx::ByteWriter& w) { w.writeU30(kHugeCount); }, emptyPools)},
        {"method count above the bytes left", rawBlock(emptyPools, [](tvx::ByteWriter& w) { w.writeU30(kHugeCount); })},
        {"metadata item count above the bytes left", rawBlock([](tvx::ByteWriter& w) {
             // The pool holds the string "m" as entry 1, and the three zero counts close the
             // namespaces, namespace sets and multinames, so the parser gets as far as the
             // metadata.
             w.writeU30(0); w.writeU30(0); w.writeU30(0);
             w.writeU30(2); w.writeString("m");
             for (int i = 0; i < 3; ++i) w.writeU30(0);
         }, [](tvx::ByteWriter& w) {
             w.writeU30(0);   // methods
             w.writeU30(1);   // metadata
             // The metadata's name is string 1, a valid index, which leaves the item count as the
             // fault.
             w.writeU30(1);
             w.writeU30(kHugeCount);
         })},
        {"interface count above the bytes left", rawBlock([](tvx::ByteWriter& w) {
             // The least a class needs to be read: the string "C", one namespace, no namespace
             // sets, and one multiname that refers to entry 1 of both pools.
             w.writeU30(0); w.writeU30(0); w.writeU30(0);
             w.writeU30(2); w.writeString("C");
             w.writeU30(2); w.writeU8(0x16); w.writeU30(0);
             w.writeU30(0);
             w.writeU30(2); w.writeU8(0x07); w.writeU30(1); w.writeU30(1);
         }, [](tvx::ByteWriter& w) {
             w.writeU30(0); w.writeU30(0);
             w.writeU30(1);                 // classes
             // Name 1, no base, no flags. With these fields valid, the interface count is the next
             // thing read.
             w.writeU30(1); w.writeU30(0); w.writeU8(0);
             w.writeU30(kHugeCount);        // interfaces
         })},
        {"exception count above the bytes left", rawBlock(emptyPools, [](tvx::ByteWriter& w) {
             // The method must exist, since the body below refers to method 0.
             oneMethodNoMetadataNoClasses(w);
             w.writeU30(0);   // scripts
             w.writeU30(1);   // bodies
             for (int i = 0; i < 6; ++i)
                 w.writeU30(0);   // method, four sizes, code length
             w.writeU30(kHugeCount);
         })},
        {"code running to the block end", rawBlock(emptyPools, [](tvx::ByteWriter& w) {
             oneMethodNoMetadataNoClasses(w);
             w.writeU30(0);
             w.writeU30(1);
             for (int i = 0; i < 5; ++i)
                 w.writeU30(0);
             // A code length of 2 with exactly two bytes behind it: the code itself fits, and the
             // exception count after it runs off the end.
             w.writeU30(2);
             w.writeU8(0x47);
             w.writeU8(0x47);
         })},
        {"trait count above the bytes left", rawBlock(emptyPools, [](tvx::ByteWriter& w) {
             oneMethodNoMetadataNoClasses(w);
             w.writeU30(1);   // scripts
             w.writeU30(0);   // init
             // The script's initializer is method 0 and valid, so the trait count is what fails.
             w.writeU30(kHugeCount);
         })},
    };
    for (const auto& c : cases)
        expectRaises(this, core(), [&] { parseBytes(c.bytes); }, 1107, {}, c.what);
}

// Every byte of a block is needed: any shorter prefix is refused with 1107.
TEST_P(BytecodeParserErrorTest, EveryTruncationIsRefused)
{
    parseObjectLibrary();
    Bytes bytes = tvx::writeBlock(makeRichBlock().block);
    // Starts at 4, a complete version header, because shorter input is covered above, and stops
    // one byte short of the whole block, which is valid.
    for (size_t length = 4; length < bytes.size(); ++length) {
        // Copied into a buffer of its own length, so that the rest of the block does not lie
        // behind the prefix where a read past the end would find plausible data.
        Bytes prefix(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
        expectRaises(this, core(), [&] { parseBytes(prefix); }, 1107, {}, "prefix of " + std::to_string(length));
    }
}

QX_CORE_TEST_MODES(BytecodeParserErrorTest);

} // namespace
} // namespace qorex::test
