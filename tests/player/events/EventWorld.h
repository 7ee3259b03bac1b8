#pragma once
// A headless player core with the event tests' block decoded into its movie,
// and the means to build dispatchers, display trees, recorders and events
// from C++ and to run as the movie's code: for the event tests and the
// event benchmarks.

#include "tests/player/vm/core/HeadlessCoreFixture.h"
#include "tests/player/vm/core/TestBlockLoading.h"

#include "gc/roots/GCRoot.h"
#include "player/display/list/SObject.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/event/EventObject.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "scriptblocks/eventtest/EventtestBlockIds.h"
#include "scriptblocks/eventtest/ids/RecorderIds.h"
#include "scriptblocks/eventtest/ids/TestDispatcherIds.h"
#include "scriptblocks/player/ids/EventIds.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "tests/gc/collector/CollectorTestSupport.h"
#include "tests/player/events/EventTestNatives.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/exec/loading/BlockLoader.h"
#include "vm/core/frames/MethodFrame.h"
#include "gc/collector/ZeroCountTable.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/domainlookup/DomainManager.h"
#include "vm/exec/loading/BuiltinRuntime.h"
#include "vm/exec/loading/LibraryClassMaker.h"

#include <cstdlib>
#include <span>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {

// Runs the enclosed calls as code of the movie of 'context'.
class MovieCode {
public:
    MovieCode(qorex::OxmCore* core, PlayerCodeContext* context) : m_core(core) { m_frame.enter(core, context->asCodeContext()); }
    ~MovieCode() { m_frame.exit(m_core); }
    MovieCode(const MovieCode&) = delete;
    MovieCode& operator=(const MovieCode&) = delete;

private:
    qorex::OxmCore* m_core;
    qorex::MethodFrame m_frame;
};

class EventWorld {
public:
    // 'debugging': a core with its debugger (message templates, stack traces).
    explicit EventWorld(bool debugging = false) : m_core(std::make_unique<HeadlessCore>(debugging))
    {
        top = h.core.toplevelFor(h.movie);
        loadTestBlock();
        code = std::make_unique<MovieCode>(&h.core, top->domainEnvironment());
    }
    ~EventWorld()
    {
        plainListenerHook() = nullptr;
        code.reset();
    }

    // The test block as the movie's code, with its native classes bound (a
    // movie's compiled block handed over in its reference form gets its
    // compiled bodies, not its native classes).
    void loadTestBlock()
    {
        using namespace qorex;
        namespace ids = scriptblocks::eventtest;
        m_kept.script = prepareTestBlock(h.core, top, h.movie, {ids::descriptor, ids::kMethodCount, ids::kClassCount,
                                                                ids::nativeMethods, ids::nativeClasses});
        m_kept.script->initGlobal();
    }

    // Keeps 'object' alive for the test.
    template<class T> T* keep(T* object)
    {
        if (m_kept.count == sizeof m_kept.objects / sizeof(void*))
            std::abort();   // more objects than the world keeps
        m_kept.objects[m_kept.count++] = object;
        return object;
    }

    // Class 'id' of the test block. Its compiled script initializer makes
    // no class objects: each is made here as the script's newclass would.
    qorex::ClassClosure* testClass(uint32_t id)
    {
        if (m_kept.classes[id])
            return m_kept.classes[id];
        using namespace qorex;
        ScriptEnv* script = m_kept.script;
        return makeLibraryClass({top, script->bytecodeEnv(), script->global()->atom(), id,
                                 [this](Traits* itraits) { return classOfInstanceTraits(itraits); },
                                 [this, id](ClassClosure* made) { m_kept.classes[id] = made; }});
    }
    qorex::ClassClosure* classOfInstanceTraits(qorex::Traits* itraits)
    {
        return classOfTraits(h.core, top, itraits, [this](uint32_t i) { return testClass(i); });
    }
    qorex::OxmObject* construct(qorex::ClassClosure* cls, std::initializer_list<qorex::Atom> args = {})
    {
        std::vector<qorex::Atom> argv {cls->atom()};
        argv.insert(argv.end(), args.begin(), args.end());
        return qorex::atomPointer<qorex::OxmObject>(cls->construct(int32_t(args.size()), argv.data()));
    }

    TestDispatcherObject* newDispatcher()
    {
        return keep(static_cast<TestDispatcherObject*>(construct(testClass(qorex::scriptblocks::eventtest::classes::TestDispatcher::id))));
    }
    // A dispatcher that is the display object of a new node under 'parent' (none: a tree's top).
    TestDispatcherObject* newDisplayObject(TestDispatcherObject* parent = nullptr)
    {
        TestDispatcherObject* object = newDispatcher();
        SObject* node = keep(SObject::create(&h.gc, nullptr));
        if (parent)
            parent->displayNode()->insertChild(node, 0);
        object->attach(node);
        return object;
    }
    // A recorder whose bound method runs 'action'.
    RecorderObject* newRecorder(std::function<void(EventObject*)> action)
    {
        auto* recorder = keep(static_cast<RecorderObject*>(construct(testClass(qorex::scriptblocks::eventtest::classes::Recorder::id))));
        recorder->action = std::move(action);
        return recorder;
    }
    // A fresh closure of the recorder's bound method.
    qorex::OxmObject* handleOf(RecorderObject* recorder)
    {
        qorex::Atom f = top->getPublicProperty(recorder->atom(), h.core.strings().internStringLatin1("handle"));
        return qorex::atomPointer<qorex::OxmObject>(f);
    }
    // A listener that appends 'name' to the log, then runs 'then'.
    qorex::OxmObject* logger(std::string name, std::function<void(EventObject*)> then = nullptr)
    {
        return handleOf(newRecorder([this, name, then](EventObject* e) {
            log.push_back(name + ":" + std::to_string(e->phase()));
            if (then)
                then(e);
        }));
    }
    qorex::OxmObject* newPlainListener()
    {
        qorex::ClassClosure* cls = testClass(qorex::scriptblocks::eventtest::classes::Recorder::id);
        qorex::Atom f = top->getPublicProperty(cls->atom(), h.core.strings().internStringLatin1("newPlainListener"));
        qorex::Atom argv[1] = {cls->atom()};
        return qorex::atomPointer<qorex::OxmObject>(qorex::atomPointer<qorex::OxmObject>(f)->call(0, argv));
    }

    EventObject* newEvent(const char* type, bool bubbles = false, bool cancelable = false,
                          uint32_t classId = qorex::scriptblocks::player::classes::Event::id)
    {
        qorex::ClassClosure* cls = top->playerClass(classId);
        return keep(static_cast<EventObject*>(construct(cls, {str(type)->toAtom(), bubbles ? qorex::kTrueAtom : qorex::kFalseAtom,
                                                              cancelable ? qorex::kTrueAtom : qorex::kFalseAtom})));
    }

    qorex::String* str(const char* text) { return h.core.strings().internStringLatin1(text); }
    qorex::Atom s(const char* value) { return h.core.strings().newStringLatin1(value)->toAtom(); }
    qorex::Atom n(double value) { return h.core.doubleToAtom(value); }
    qorex::Atom get(qorex::Atom object, const char* name) { return top->getPublicProperty(object, str(name)); }
    qorex::Atom get(qorex::OxmObject* object, const char* name) { return get(object->atom(), name); }
    void set(qorex::OxmObject* object, const char* name, qorex::Atom value)
    {
        top->setPublicProperty(object->atom(), str(name), value);
    }
    // The value as the script's String conversion gives it.
    std::string text(qorex::Atom value) { return utf8(h.core.atomToString(value)); }
    // object.name(args...) through the property's function.
    qorex::Atom call(qorex::OxmObject* object, const char* name, std::initializer_list<qorex::Atom> args = {})
    {
        qorex::Atom f = get(object, name);
        std::vector<qorex::Atom> argv {object->atom()};
        argv.insert(argv.end(), args.begin(), args.end());
        return qorex::atomPointer<qorex::OxmObject>(f)->call(int32_t(args.size()), argv.data());
    }
    // A kept instance of player class 'classId'.
    qorex::OxmObject* make(uint32_t classId, std::initializer_list<qorex::Atom> args)
    {
        return keep(construct(top->playerClass(classId), args));
    }

    void add(EventDispatcherObject* d, const char* type, qorex::OxmObject* listener, bool capture = false,
             int32_t priority = 0, bool weak = false)
    {
        d->addListener(str(type), listener, capture, priority, weak);
    }
    bool dispatch(EventDispatcherObject* d, EventObject* event) { return d->dispatchEventFunction(event); }

    void collect()
    {
        KKgc::test::clearStackBelow();
        h.gc.zeroCountTable().reap(false);
        h.gc.collect(KKgc::CollectOptions::kSkipStackScan);
    }

    std::string joinedLog() const
    {
        std::string out;
        for (const std::string& entry : log)
            out += (out.empty() ? "" : " ") + entry;
        return out;
    }

    std::unique_ptr<HeadlessCore> m_core;
    HeadlessCore& h = *m_core;
    PlayerToplevel* top = nullptr;
    std::unique_ptr<MovieCode> code;
    std::vector<std::string> log;

private:
    struct Kept {
        qorex::ScriptEnv* script = nullptr;
        qorex::ClassClosure* classes[qorex::scriptblocks::eventtest::kClassCount] = {};
        void* objects[4096] = {};
        uint32_t count = 0;
    } m_kept;
    KKgc::GCRoot m_root {&h.gc, &m_kept, sizeof m_kept};
};

} // namespace coreplayer::test
