// A native legacy function called through the player's call protocol
// (three arguments pushed last first, popped into the call, the result
// pushed and popped), the path every native reached by name or by function
// object takes, against the anchor: the same function called directly with
// an argument array already built (legacy::callFunction). A method found
// by name on `this` adds its member lookup.

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "player/display/actions/LegacyActions.h"
#include "tests/player/display/DisplayTreeTestSupport.h"

#include <benchmark/benchmark.h>

using namespace coreplayer;

namespace {

class Sum final : public legacy::NativeHandler {
public:
    void call(legacy::NativeCall& call) override
    {
        double total = 0;
        for (const legacy::ScriptAtom& a : call.args)
            total += a.numberValue();
        call.result.setInt(call.heap, int32_t(total));
    }
};

struct Bench {
    Bench()
        : runtime(*tree.player, tree.player->legacyHeap(), tree.registry)
        , function(heap().makeNativeFunction(&sum, 1))
        , self(heap().makeObject())
    {
        self->setMemberByName("sum", legacy::ScriptAtom::object(function));
        for (int i = 0; i < 3; ++i)
            args[i] = heap().number(i + 1);
    }
    legacy::ScriptHeap& heap() { return tree.player->legacyHeap(); }

    test::TreeFixture tree;
    LegacyActions runtime;
    Sum sum;
    legacy::ScriptObjectRoot function;
    legacy::ScriptObjectRoot self;
    legacy::ScriptAtom args[3];
};

void DirectCall(benchmark::State& state)
{
    Bench b;
    state.SetLabel("callFunction (anchor)");
    legacy::ScriptAtom result;
    for (auto _ : state) {
        legacy::callFunction(b.function, b.self, b.args, result);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(DirectCall);

void ProtocolCall(benchmark::State& state)
{
    Bench b;
    const bool byName = state.range(0) != 0;
    state.SetLabel(byName ? "callMethod by name" : "callMethod of a function");
    LegacyActions::Call call;
    call.thisObject = b.self;
    call.argumentCount = 3;
    if (byName)
        call.name = "sum";
    else
        call.function = b.function;
    legacy::ValueStack& stack = b.runtime.argumentStack();
    for (auto _ : state) {
        stack.push(b.args[2]);
        stack.push(b.args[1]);
        stack.push(b.args[0]);
        b.runtime.callMethod(call);
        benchmark::DoNotOptimize(stack.pop());
    }
}
BENCHMARK(ProtocolCall)->ArgName("byName")->Arg(0)->Arg(1);

} // namespace
