#pragma once
// The lab's harness for code that runs on the player's clock: a fresh
// player on the manual clock whose movie code is the lab block, Math.random
// seeded with a fixed value, and the document's registry (main's statics)
// holding only what a test puts there. 'run' runs the body as the lab's own
// code; its clock callback advances the manual clock in 10 ms frames, each
// with the interval manager's pass. LabPlayer is one such player on a
// fixture of the test's own.

#include "tests/player/vm/BoundPlayerProgram.h"

#include "scriptblocks/lab/LabBlockIds.h"

#include "lab/shell/code/LabCode.h"
#include "player/core/intervals/IntervalMgr.h"
#include "vm/builtins/primitives/MathClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/tvx/TvxFormat.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

namespace lab::test {

// A player of 'fixture' whose movie code is the lab block (decoded on the
// first run), for tests that hold several at once: each has its own
// collector and its own copy of the block's classes. The block's compiled
// code must be registered (qorex::ScopedCompiledBlock) while it lives.
class LabPlayer {
public:
    explicit LabPlayer(coreplayer::test::PlayerFixture& fixture) : bound(fixture) { }

    // 'body' as the lab's own code in an entry of the player; a script
    // error escaping it fails the test.
    void run(const std::function<void(qorex::script::Env)>& body)
    {
        bound.enter([&] {
            if (!m_decoded) {
                std::array<uint8_t, qorex::kTvxReferenceFormLength> reference {};
                std::memcpy(reference.data() + 4, qorex::scriptblocks::lab::descriptor.identifier, qorex::kCompiledBlockIdLength);
                bound.core()->decodeBytecodeBlock(reference.data(), reference.size(), bound.movie(), false);
                m_decoded = true;
            }
            coreplayer::test::Thrown raised = bound.raisedBy([&] {
                LabCode lab(bound.toplevel(), bound.movie().domainEnv());
                body(lab.env());
            });
            EXPECT_FALSE(raised.raised) << "#" << raised.id;
        });
    }

    coreplayer::test::BoundPlayer bound;

private:
    bool m_decoded = false;
};

class LabHarness {
public:
    static constexpr uint32_t kSeed = 20261229;
    using Clock = std::function<void(double untilMs)>;

    void run(const std::function<void(qorex::script::Env, const Clock&)>& body)
    {
        coreplayer::test::PlayerFixture fixture;
        qorex::ScopedCompiledBlock code(&qorex::scriptblocks::lab::descriptor);
        LabPlayer lab(fixture);
        double now = 0;
        Clock runTo = [&](double until) {
            for (now += 10; now <= until; now += 10) {
                fixture.setMs(now);
                lab.bound.player()->intervals()->framePass();
            }
            now -= 10;
        };
        lab.run([&](qorex::script::Env env) {
            auto* math = static_cast<qorex::MathClass*>(env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Math));
            math->randomState().seed = kSeed;
            body(env, runTo);
        });
    }
};

} // namespace lab::test
