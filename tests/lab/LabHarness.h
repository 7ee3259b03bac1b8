#pragma once
// The lab's harness for code that runs on the player's clock: a fresh
// player on the manual clock whose movie code is the lab block, Math.random
// seeded with a fixed value, and the document's registry (main's statics)
// holding only what a test puts there. 'run' runs the body as the lab's own
// code; its clock callback advances the manual clock in 10 ms frames, each
// with the interval manager's pass.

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

class LabHarness {
public:
    static constexpr uint32_t kSeed = 20261229;
    using Clock = std::function<void(double untilMs)>;

    void run(const std::function<void(qorex::script::Env, const Clock&)>& body)
    {
        coreplayer::test::PlayerFixture fixture;
        coreplayer::test::BoundPlayer bound(fixture);
        qorex::ScopedCompiledBlock code(&qorex::scriptblocks::lab::descriptor);
        double now = 0;
        Clock runTo = [&](double until) {
            for (now += 10; now <= until; now += 10) {
                fixture.setMs(now);
                bound.player()->intervals()->framePass();
            }
            now -= 10;
        };
        bound.enter([&] {
            std::array<uint8_t, qorex::kTvxReferenceFormLength> reference {};
            std::memcpy(reference.data() + 4, qorex::scriptblocks::lab::descriptor.identifier, qorex::kCompiledBlockIdLength);
            bound.core()->decodeBytecodeBlock(reference.data(), reference.size(), bound.movie(), false);
            coreplayer::test::Thrown raised = bound.raisedBy([&] {
                LabCode lab(bound.toplevel(), bound.movie().domainEnv());
                qorex::script::Env env = lab.env();
                auto* math = static_cast<qorex::MathClass*>(env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Math));
                math->randomState().seed = kSeed;
                body(env, runTo);
            });
            EXPECT_FALSE(raised.raised) << "#" << raised.id;
        });
    }
};

} // namespace lab::test
