// Random sequences of debugger-agent requests, with random and perturbed
// ids, names and typed values, at the stops of a small running program:
// every answer is well-formed records, and nothing crashes, hangs or reads
// memory the tool named. The program's loops are never named (a headless
// core has no script time-out).

#include "fuzz/support/PlayerFuzzWorld.h"
#include "gc/collector/GC.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/roots/GCRoot.h"
#include "player/entry/PlayerScopes.h"
#include "legacy/formats/ByteBuffer.h"
#include "player/vm/debugger/DebuggerPeer.h"
#include "player/vm/debugger/VmDebuggerAgent.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "tests/player/vm/debugger/LabProgram.h"
#include "tools/tvx/Assembler.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Binding.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/exec/loading/BlockLoader.h"
#include "vm/exec/loading/BuiltinRuntime.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace coreplayer;
using namespace qorex;


const char* const kNames[] = {"", "this", "THIS", "level", "when", "answer", "secret", "Holder::secret",
                              "visit", "helper", "fail", "make", "h", "toString", "constructor", "prototype",
                              "0", "1", "$arguments", "uri", "prefix", "hasOwnProperty", "valueOf"};
const char* const kTypes[] = {"object", "Object", "String", "Number", "Boolean", "null", "undefined", "int", ""};

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) { }
    bool done() const { return m_at >= m_size; }
    uint8_t u8() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t u16() { return uint16_t(u8() | u8() << 8); }
    uint32_t u32() { return uint32_t(u16()) | uint32_t(u16()) << 16; }
    std::string text(size_t max)
    {
        size_t n = u8() % (max + 1);
        std::string s;
        for (size_t i = 0; i < n && !done(); ++i)
            s.push_back(char(u8()));
        return s;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Reads every record of 'buffer' from 'at'; ids and shown names go to the pools.
void checkRecords(const legacy::ByteBuffer& buffer, size_t at, std::vector<uint32_t>& ids, std::vector<std::string>& names)
{
    const std::vector<uint8_t>& b = buffer.bytes();
    auto need = [&](size_t n) {
        if (at + n > b.size())
            std::abort();   // a record runs past the end
    };
    auto u32 = [&] {
        need(4);
        uint32_t v = uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
        at += 4;
        return v;
    };
    auto u16 = [&] {
        need(2);
        uint16_t v = uint16_t(b[at] | b[at + 1] << 8);
        at += 2;
        return v;
    };
    auto text = [&] {
        std::string s;
        for (;;) {
            need(1);
            if (!b[at]) {
                ++at;
                return s;
            }
            s.push_back(char(b[at++]));
        }
    };
    while (at < b.size()) {
        uint32_t parent = u32();
        std::string name = text();
        uint16_t type = u16();
        u32();
        if (parent && ids.size() < 64)
            ids.push_back(parent);
        if (name.find("::") != std::string::npos && names.size() < 64)
            names.push_back(name);
        switch (type) {
        case 0:
        case 2:
            text();
            break;
        case 1:
            need(1);
            ++at;
            break;
        case 3:
        case 18: {
            uint32_t id = u32();
            u32();
            u16();
            u16();
            text();
            if (ids.size() < 64)
                ids.push_back(id);
            break;
        }
        case 5:
        case 6:
        case 19:
            break;
        default:
            std::abort();   // no such type code
        }
    }
}

class FuzzPeer final : public DebuggerPeer {
public:
    bool isConnected() const override { return true; }
    int32_t registeredMovieCount() override { return 1; }
    void sendStopNotice(int32_t, uint32_t, const std::vector<StopFrame>&) override { }
    void runSuspendedLoop() override;
    void sendException(const std::string&, const legacy::ByteBuffer&) override { }
    bool takeHaltRequest() override { return false; }
    void announceModules(int32_t, int32_t, bool) override { }

    VmDebuggerAgent* agent = nullptr;
    Input* input = nullptr;
    std::vector<uint32_t> ids;
    std::vector<std::string> names;
    int stops = 0;

private:
    uint32_t id();
    std::string name();
    TypedValue typed();
};

uint32_t FuzzPeer::id()
{
    uint8_t how = input->u8();
    uint32_t base = ids.empty() ? 0 : ids[input->u8() % ids.size()];
    switch (how % 6) {
    case 0:
    case 1:
        return base;
    case 2:
        return base + 8;
    case 3:
        return base - 8;
    case 4:
        return base ^ (uint32_t(1) << (input->u8() % 32));
    default:
        return input->u32();
    }
}

std::string FuzzPeer::name()
{
    uint8_t pick = input->u8();
    if (pick & 0x80 && !names.empty())
        return names[pick % names.size()];
    return kNames[pick % (sizeof kNames / sizeof kNames[0])];
}

TypedValue FuzzPeer::typed()
{
    TypedValue value;
    value.type = kTypes[input->u8() % (sizeof kTypes / sizeof kTypes[0])];
    uint8_t how = input->u8();
    if (how % 3 == 0)
        value.text = std::to_string(id());
    else if (how % 3 == 1)
        value.text = "0x" + std::to_string(id());
    else
        value.text = input->text(40);
    return value;
}

void FuzzPeer::runSuspendedLoop()
{
    ++stops;
    for (int budget = 0; budget < 64 && !input->done(); ++budget) {
        legacy::ByteBuffer out;
        switch (input->u8() % 12) {
        case 0: {
            agent->writeFrame(out, int8_t(input->u8()));
            if (out.length() == 4)
                break;
            if (out.length() < 8)
                std::abort();
            checkRecords(out, 8, ids, names);
            break;
        }
        case 1: {
            uint32_t parent = id();
            std::string n = name();
            agent->getValue(out, parent, n, input->u8() & 0xF);
            checkRecords(out, 0, ids, names);
            break;
        }
        case 2: {
            uint32_t parent = input->u8() & 1 ? 0 : id();
            std::string n = name();
            (void)agent->setValue(parent, n, typed());
            break;
        }
        case 3: {
            int32_t frame = int8_t(input->u8());
            TypedValue target = typed();
            std::string n = name();
            TypedValue args[3] = {typed(), typed(), typed()};
            agent->callFunction(out, frame, target, n, args, input->u8() % 4, input->u8() & 1);
            checkRecords(out, 0, ids, names);
            break;
        }
        case 4: {
            uint8_t op = input->u8() % 6;
            TypedValue left = typed();
            agent->evalOperator(out, op, left, typed());
            checkRecords(out, 0, ids, names);
            break;
        }
        case 5: {
            uint32_t object = id();
            std::string n = name();
            uint16_t kind = input->u8() % 4;
            (void)agent->setWatch(object, n, kind, input->u16());
            break;
        }
        case 6:
            (void)agent->setBreakpoint(int8_t(input->u8()), int32_t(input->u8()));
            break;
        case 7:
            (void)agent->clearBreakpoint(int8_t(input->u8()), int32_t(input->u8()));
            break;
        case 8:
            switch (input->u8() % 3) {
            case 0:
                agent->stepInto();
                break;
            case 1:
                agent->stepOver();
                break;
            default:
                agent->stepOut();
                break;
            }
            return;
        case 9:
            (void)agent->valueOfId(input->u32());
            (void)agent->parseTypedValue(typed());
            break;
        case 10:
            (void)agent->watchChanged();
            break;
        default:
            return;   // resume
        }
    }
}

struct World : PlayerFuzzWorld {
    std::unique_ptr<KKgc::GCRoot> root;
    OxmObject* global = nullptr;
    FuzzPeer peer;
};

World* g_world;

Atom callGlobal(World& w, const char* name, Atom arg, int32_t argc)
{
    Namespace* ns = nullptr;
    Binding b = w.global->traits()->getTraitsBindings()->findBindingByName(w.core->strings().internConstantString(name), &ns);
    if (bindingKind(b) != BindingKind::Method)
        std::abort();
    Atom argv[2] = {w.global->atom(), arg};
    return w.global->vtable()->methodEnv(bindingIndex(b))->invoke(argc, argv);
}

void setUp(World& w)
{
    w.makePlayer(true);
    w.root = std::make_unique<KKgc::GCRoot>(w.gc.get(), &w.global, sizeof w.global);
    auto* agent = static_cast<VmDebuggerAgent*>(w.core->debugger());
    w.peer.agent = agent;
    agent->setPeer(&w.peer);
    agent->setEnabled(true);
    tvx::AssemblyResult assembled = tvx::assemble(coreplayer::test::kLabProgram);
    if (!assembled.ok())
        std::abort();
    std::vector<uint8_t> bytes = tvx::writeBlock(assembled.block);
    ExceptionFrame frame(w.core.get());
    try {
        PlayerToplevel* toplevel = w.core->toplevelFor(*w.movie);
        BlockLoader loader(w.core.get(), w.core->builtins()->domains());
        ScriptEnv* env = loader.handleActionBlock(bytes, toplevel, w.movie->domainEnv(), nullptr, kMaxApiVersion);
        w.global = env->initGlobal();
    } catch (const ScriptException&) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!g_world)
        g_world = new World;
    World& w = *g_world;
    KKgc::HeapEnterFrame frame;
    bool completed = frame.run([&] {
        KKgc::GCAutoEnter enter(w.gc.get());
        if (!w.core)
            setUp(w);
        PlayerOxmCoreEnterScope scope(w.core.get());
        VmDebuggerAgent* agent = w.peer.agent;
        Input input(data, size);
        w.peer.input = &input;
        w.peer.ids.clear();
        w.peer.names.clear();
        agent->setBreakpoint(1, 21);
        agent->setBreakpoint(1, 24);
        ExceptionFrame exceptions(w.core.get());
        try {
            // A few runs, so that ids of one stop meet the table of the next.
            for (int run = 0; run < 3 && !input.done(); ++run) {
                Atom holder = callGlobal(w, "make", kUndefinedAtom, 0);
                callGlobal(w, "visit", holder, 1);
                if (input.u8() & 1)
                    callGlobal(w, "fail", kUndefinedAtom, 0);
            }
        } catch (const ScriptException&) {
            exceptions.beginCatch();
        }
        // Breakpoints and watches set by the input are forgotten with the next input.
        for (int32_t line = 0; line < 256; ++line)
            agent->clearBreakpoint(1, line);
        agent->removeAllWatches();
        // Outside any stop this puts back the empty stepping state.
        agent->restoreStepping();
        w.peer.input = nullptr;
    });
    if (!completed)
        std::abort();   // the heap's abort: nothing here may exhaust it
    return 0;
}
