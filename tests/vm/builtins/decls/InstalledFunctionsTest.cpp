// The dynamic properties every builtin class object and prototype holds once
// its class is made, hidden ones included, against the listing in
// installed_functions.txt. The candidate names are the builtin block's pool
// strings and the listing's own names, so a property that goes missing, a
// name that turns visible, a function whose parameter count changes or an
// alias that stops sharing its function object all show as a changed line.

#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"

#include "vm/core/atomtable/AtomHashtable.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/pool/PoolObject.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qorex::test {
namespace {

namespace block = scriptblocks::builtin;

std::vector<std::string> readLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

class InstalledFunctionsTest : public BuiltinCoreTest {
protected:
    // One line per own dynamic property of 'object' among 'names':
    // "<Class> <where> <name> <enumerable|hidden> <value>", where the value is
    // "function/<length>", "same-as <name>" for a function stored under an
    // earlier name too, or the value's text.
    void list(const std::string& owner, const char* where, OxmObject* object, const std::set<std::string>& names,
              std::vector<std::string>& out)
    {
        AtomHashtable* table = object ? object->dynamicPropertyTable() : nullptr;
        if (!table)
            return;
        std::map<Atom, std::string> seen;
        for (const std::string& name : names) {
            Atom key = core()->strings().internStringUTF8(name.c_str())->toAtom();
            if (!table->contains(key))
                continue;
            Atom value = table->get(key);
            std::string text;
            if (auto it = seen.find(value); it != seen.end() && isObjectAtom(value))
                text = "same-as " + it->second;
            else if (auto* f = isObjectAtom(value) ? dynamic_cast<FunctionObject*>(atomPointer<OxmObject>(value)) : nullptr)
                text = "function/" + utf8Of(core()->atomToString(get(f->atom(), "length")));
            else
                text = utf8Of(core()->atomToString(value));
            seen.emplace(value, name);
            out.push_back(owner + " " + where + " " + name + " " + (table->propertyIsEnumerable(key) ? "enumerable" : "hidden")
                          + " " + text);
        }
    }
};

TEST_P(InstalledFunctionsTest, EveryClassHoldsTheListedProperties)
{
    const std::string fixture = std::string(QX_NUMBERS_TEST_DIR) + "/installed_functions.txt";
    std::vector<std::string> expected = readLines(fixture);
    ASSERT_FALSE(expected.empty()) << fixture;

    std::set<std::string> names {"constructor"};
    PoolObject* pool = m_runtime->pool();
    for (uint32_t i = 1; i < pool->stringCount(); ++i)
        if (String* s = pool->getString(i))
            names.insert(utf8Of(s));
    for (const std::string& line : expected) {
        std::istringstream fields(line);
        std::string owner, where, name;
        fields >> owner >> where >> name;
        names.insert(name);
    }

    std::vector<std::string> actual;
    for (uint32_t id = 0; id < block::kClassCount; ++id) {
        ClassClosure* cls = builtinClass(BuiltinClassId(id));
        ASSERT_NE(cls, nullptr) << id;
        std::string owner = block::kClassNames[id].name;
        if (*block::kClassNames[id].package)
            owner = std::string(block::kClassNames[id].package) + "." + owner;
        list(owner, "class", cls, names, actual);
        list(owner, "prototype", cls->prototype(), names, actual);
    }

    std::set<std::string> want(expected.begin(), expected.end()), have(actual.begin(), actual.end());
    for (const std::string& line : want)
        EXPECT_TRUE(have.count(line)) << "missing or changed: " << line;
    for (const std::string& line : have)
        EXPECT_TRUE(want.count(line)) << "not listed: " << line;
    if (HasFailure()) {
        std::string all;
        for (const std::string& line : actual)
            all += line + "\n";
        ADD_FAILURE() << "the listing now:\n" << all;
    }
}

// Making all classes under greedy collection takes minutes; the listing does
// not depend on the collector's mode.
INSTANTIATE_TEST_SUITE_P(Incremental, InstalledFunctionsTest, ::testing::Values(KKgc::GCConfig::kModeIncremental));

} // namespace
} // namespace qorex::test
