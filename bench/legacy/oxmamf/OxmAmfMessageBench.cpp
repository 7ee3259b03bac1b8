// Messages per second of writing and reading one object of 1,000 members
// (integers, doubles, short strings and booleans in turn) as the VM values
// of a message: AMF0 (Amf0AtomWriter, Amf0AtomReader) and AMF3 behind 0x11,
// through the message codecs over the player's classes. The anchor is
// ByteArray.writeObject of the same object (the VM's AMF3 writer into a
// ByteArray) and ByteArray.readObject of its bytes.

#include "gc/collector/GC.h"
#include "gc/config/GCConfig.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/roots/GCRoot.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/oxmamf/OxmAmfReader.h"
#include "legacy/oxmamf/OxmAmfWriter.h"
#include "net/script/amf/PlayerAmfClasses.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace coreplayer;
using namespace qorex;

// Compares the legacy AMF codecs with the VM's own ByteArray path on one shared object. The first
// benchmark to run builds a World, and the later ones reuse it, so all six work on the same rooted
// value and the same collector. Each benchmark enters that collector for its own scope, prepares
// what it needs, and only then starts the timed loop. The AMF0 and AMF3 cases run the same two
// functions and differ just in the encoding number handed to ownerWith.
constexpr int kMembers = 1000;

// The player, its toplevel, a legacy heap and the object, made once for
// the process (never torn down: the process ends with the benchmarks).
struct World {
    // The order matters: the page heap must be initialised before a GC can be made on its
    // instance, and the collector must be entered before the player objects are created. The frame
    // and the enter are locals, so the collector is left again when construction ends and each
    // benchmark has to enter it for itself.
    World()
    {
        KKgc::GCHeapConfig config;
        config.initialPages = 4096;
        KKgc::GCHeap::init(config);
        gc = std::make_unique<KKgc::GC>(KKgc::GCHeap::instance(), KKgc::GCConfig {});
        KKgc::HeapEnterFrame frame;
        KKgc::GCAutoEnter enter(gc.get());
        core = std::make_unique<PlayerOxmCore>(gc.get(), nullptr, false);
        core->setHeadlessTraceSink([](std::string_view) { });
        realm = std::make_unique<SecurityRealm>(gc.get());
        movie = std::make_unique<ScriptMovie>(gc.get(), realm.get(), "app:/bench.qvx", 32);
        toplevel = core->toplevelFor(*movie);
        heap = std::make_unique<legacy::ScriptHeap>(*gc);
        classes = std::make_unique<PlayerAmfClasses>(toplevel);
        // Registers the address of the value field, which still holds undefined here. World is
        // made with new and never moved, so the address stays good.
        root = std::make_unique<KKgc::GCRoot>(gc.get(), &value, sizeof(value));
        OxmObject* object = ClassClosure::newInstanceObject(toplevel->getBuiltinClass(BuiltinClassId::Object));
        for (int i = 0; i < kMembers; ++i) {
            const std::string name = "member" + std::to_string(i);
            Atom member;
            // Gives 250 members of each kind. By i: 0 is the integer 0, 1 the double 1.5, 2 the
            // string "member2". The booleans fall on i = 3, 7, 11 and so on, and bit 2 of i makes
            // them alternate: 3 is false, 7 is true.
            switch (i % 4) {
            case 0: member = core->intToAtom(i); break;
            case 1: member = core->doubleToAtom(i + 0.5); break;
            case 2: member = core->strings().newStringUTF8(name.c_str())->toAtom(); break;
            default: member = (i & 4) ? kTrueAtom : kFalseAtom; break;
            }
            // The key goes through internString, while the string stored as a value above does
            // not.
            object->setAtomProperty(core->strings().internString(core->strings().newStringUTF8(name.c_str()))->toAtom(), member);
        }
        // From this assignment on, the root reaches the finished object.
        value = object->atom();
    }

    std::unique_ptr<KKgc::GC> gc;
    std::unique_ptr<PlayerOxmCore> core;
    std::unique_ptr<SecurityRealm> realm;
    std::unique_ptr<ScriptMovie> movie;
    // Not owned here: it comes from core.
    PlayerToplevel* toplevel = nullptr;
    std::unique_ptr<legacy::ScriptHeap> heap;
    std::unique_ptr<PlayerAmfClasses> classes;
    Atom value = kUndefinedAtom;
    std::unique_ptr<KKgc::GCRoot> root;
};

// The static is made on the first call. The benchmarks call this ahead of their loops, so building
// the World is not timed.
World& world()
{
    static World* made = new World;
    return *made;
}

// Encodes the object once for the read benchmark, outside its timing. The result is the caller's
// own vector and outlives the writer.
std::vector<uint8_t> message(World& w, uint32_t encoding)
{
    legacy::OxmAmfWriter writer(*w.heap, w.classes->ownerWith(encoding), false);
    writer.writeScriptValue(w.value);
    return writer.stream().bytes();
}

void writeMessages(benchmark::State& state, uint32_t encoding)
{
    World& w = world();
    KKgc::HeapEnterFrame frame;
    KKgc::GCAutoEnter enter(w.gc.get());
    size_t bytes = 0;
    for (auto _ : state) {
        // A new writer per iteration keeps each message complete: AMF can send a repeated object
        // as a short reference, which a reused writer could do from the second write on.
        legacy::OxmAmfWriter writer(*w.heap, w.classes->ownerWith(encoding), false);
        if (!writer.writeScriptValue(w.value))
            state.SkipWithError("the object could not be written");
        // With a fresh writer, the position after one write is the size of one message.
        bytes = writer.stream().position();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = double(bytes);
}

void readMessages(benchmark::State& state, uint32_t encoding)
{
    World& w = world();
    KKgc::HeapEnterFrame frame;
    KKgc::GCAutoEnter enter(w.gc.get());
    const std::vector<uint8_t> bytes = message(w, encoding);
    for (auto _ : state) {
        legacy::OxmAmfReader reader(bytes.data(), bytes.size(), *w.heap, w.classes->ownerWith(encoding));
        benchmark::DoNotOptimize(reader.readScriptValue());
        if (reader.stream().failed())
            state.SkipWithError("the message could not be read");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_WriteAmf0(benchmark::State& state) { writeMessages(state, 0); }
void BM_ReadAmf0(benchmark::State& state) { readMessages(state, 0); }
void BM_WriteAmf3(benchmark::State& state) { writeMessages(state, 3); }
void BM_ReadAmf3(benchmark::State& state) { readMessages(state, 3); }

void BM_AnchorByteArrayWriteObject(benchmark::State& state)
{
    World& w = world();
    KKgc::HeapEnterFrame frame;
    KKgc::GCAutoEnter enter(w.gc.get());
    ByteArrayObject* bytes = ByteArrayObject::create(w.toplevel->getBuiltinClass(BuiltinClassId::ByteArray));
    // Roots the local pointer variable; declared after the enter, it is gone before the collector
    // is left.
    KKgc::GCRoot hold(w.gc.get(), &bytes, sizeof(bytes));
    for (auto _ : state) {
        // Without this, each write would append to the last one and the length reported below
        // would be that of many messages.
        bytes->clear();
        bytes->writeObject(w.value);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = double(bytes->array()->buffer().getLength());
}

void BM_AnchorByteArrayReadObject(benchmark::State& state)
{
    World& w = world();
    KKgc::HeapEnterFrame frame;
    KKgc::GCAutoEnter enter(w.gc.get());
    ByteArrayObject* bytes = ByteArrayObject::create(w.toplevel->getBuiltinClass(BuiltinClassId::ByteArray));
    KKgc::GCRoot hold(w.gc.get(), &bytes, sizeof(bytes));
    bytes->writeObject(w.value);
    for (auto _ : state) {
        // Both the write above and each read leave the position at the end of the object, so it
        // goes back to the start.
        bytes->set_position(0);
        benchmark::DoNotOptimize(bytes->readObject());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_WriteAmf0);
BENCHMARK(BM_ReadAmf0);
BENCHMARK(BM_WriteAmf3);
BENCHMARK(BM_ReadAmf3);
BENCHMARK(BM_AnchorByteArrayWriteObject);
BENCHMARK(BM_AnchorByteArrayReadObject);

} // namespace
