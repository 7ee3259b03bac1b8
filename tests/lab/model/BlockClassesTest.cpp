// The block's classes as the lab's bodies find them (script::blockClass):
// the class the global holds, the same one on every later call, and in
// each of several players alive at once in one process that player's own
// class, whose statics the others' code never sees. With the collector
// that runs at every allocation, the kept classes outlast the collections
// between the calls.

#include "tests/lab/LabHarness.h"

#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Geometer.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/classes/WSocket.h"
#include "scriptblocks/lab/classes/ZivUru.h"

#include "gc/config/GCConfig.h"
#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lab::test {
namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::ClassClosure;
using qorex::script::Env;

const uint32_t kNames[] = {ids::classes::main::names::self,    ids::classes::Database::names::self, ids::classes::Window::names::self,
                           ids::classes::ZivUru::names::self,  ids::classes::Geometer::names::self, ids::classes::WSocket::names::self,
                           ids::classes::Ameter::names::self};

// The class the global holds, looked up afresh through the scope.
ClassClosure* lookedUp(Env env, uint32_t name)
{
    const qorex::Atom value = qorex::script::global(env, name);
    return qorex::isObjectAtom(value) ? qorex::atomPointer<qorex::OxmObject>(value)->asClassClosure() : nullptr;
}

class BlockClasses : public ::testing::TestWithParam<uint32_t> { };
INSTANTIATE_TEST_SUITE_P(CollectorModes, BlockClasses, ::testing::Values(0u, KKgc::GCConfig::kModeGreedy),
    [](const ::testing::TestParamInfo<uint32_t>& info) { return info.param ? "Greedy" : "Default"; });

TEST_P(BlockClasses, EachPlayerFindsItsOwnClassesOnEveryCall)
{
    coreplayer::test::CollectorFixture fixture(GetParam());
    qorex::ScopedCompiledBlock code(&ids::descriptor);
    LabPlayer first(fixture), second(fixture);
    std::vector<ClassClosure*> firsts;
    first.run([&](Env env) {
        for (uint32_t name : kNames) {
            firsts.push_back(script::blockClass(env, name));
            ASSERT_NE(firsts.back(), nullptr);
            EXPECT_EQ(firsts.back(), lookedUp(env, name));
        }
        ids::ZivUruStaticSlots::set_lastE(script::blockClass(env, ids::classes::ZivUru::names::self), 1000);
    });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        second.run([&](Env env) {
            for (size_t i = 0; i < std::size(kNames); ++i) {
                ClassClosure* found = script::blockClass(env, kNames[i]);
                EXPECT_EQ(found, lookedUp(env, kNames[i])) << i;
                EXPECT_NE(found, firsts[i]) << i;
            }
            // The statics are the second player's: the first one's write is not here.
            ClassClosure* pairing = lookedUp(env, ids::classes::ZivUru::names::self);
            EXPECT_EQ(ids::ZivUruStaticSlots::get_lastE(script::blockClass(env, ids::classes::ZivUru::names::self)), round ? 2000 : 0);
            ids::ZivUruStaticSlots::set_lastE(pairing, 2000);
        });
        first.run([&](Env env) {
            for (size_t i = 0; i < std::size(kNames); ++i) {
                EXPECT_EQ(script::blockClass(env, kNames[i]), firsts[i]) << i;
                EXPECT_EQ(lookedUp(env, kNames[i]), firsts[i]) << i;
            }
            EXPECT_EQ(ids::ZivUruStaticSlots::get_lastE(script::blockClass(env, ids::classes::ZivUru::names::self)), 1000);
        });
    }
}

} // namespace
} // namespace lab::test
