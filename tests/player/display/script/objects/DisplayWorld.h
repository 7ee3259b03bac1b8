/*
 * Builds a running player around a script-made Sprite, lets test code drive script objects from
 * C++, and takes it all apart again. A test goes in through run, which opens a player entry,
 * constructs the world and hands it to the body. Script values travel as atoms: make, call and get
 * pass their results through keep, which stores them in a block registered as a garbage collection
 * root, so a test can hold them in plain C++ variables. The constructor's steps depend on one
 * another, and the destructor detaches the player from the world's members before those members
 * die.
 */
#pragma once
// A test player with its own VM core, a display list whose root holds a
// script Sprite standing for the stage's content, the node hooks with the
// display classes' answers, and the calls of script code: construction,
// property reads and writes and method calls through the bindings, run as
// code of one movie.

#include "gc/roots/GCRoot.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/DisplayNodeAnswers.h"
#include "player/display/script/objects/SpriteObject.h"
#include "player/events/nodes/NodeEventHooks.h"
#include "player/entry/PlayerEntryGuard.h"
#include "player/entry/PlayerScopes.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/eventtest/EventtestBlockIds.h"
#include "scriptblocks/eventtest/ids/RecorderIds.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/player/events/EventTestNatives.h"
#include "tests/player/vm/core/TestBlockLoading.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/exec/domainlookup/DomainManager.h"
#include "vm/exec/loading/BlockLoader.h"
#include "vm/exec/loading/BuiltinRuntime.h"
#include "vm/exec/loading/LibraryClassMaker.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace coreplayer::test {

class DisplayWorld {
public:
    // Slots are never given back during a world's life. Each make, call, get and number takes one
    // and each listener takes two, so a test that loops over these can run out.
    static constexpr int kKept = 256;

    // Runs 'body' inside one entry of a new world's player, as code of a
    // movie of 'version', which is also the root movie's. 'debugging': the core has its debugger object, so
    // error messages carry their templates and arguments.
    static void run(const std::function<void(DisplayWorld&)>& body, int32_t version = 32, bool debugging = false)
    {
        PlayerFixture fixture;
        TestPlayer* player = fixture.makePlayer();
        // The world lives and dies inside this entry, because its teardown still uses the player.
        // The player is deleted only after the entry has ended.
        PlayerEntryGuard::enter(*player, [&] {
            DisplayWorld world(player, version, debugging);
            body(world);
        });
        delete player;
    }

    // The player must outlive the world, which keeps only the pointer and writes to the player
    // again in the destructor.
    explicit DisplayWorld(TestPlayer* p, int32_t version = 32, bool debugging = false)
        : player(p), core(p->gc(), p, debugging), realm(p->gc()), movie(p->gc(), &realm, "app:/display.qvx", version),
          list(p, p->gc()), m_root(p->gc(), &m_kept, sizeof m_kept)
    {
        // The player gets its core, root movie version and display list before the hooks are
        // created on it.
        player->setOxmCore(&core);
        player->rootMovie().version = version;
        player->displayTree().rootList = &list;
        hooks.emplace(*player);
        hooks->setObjectAnswers(&answers);
        top = core.toplevelFor(movie);
        // From here on the VM runs under the toplevel's domain environment, which has to be in
        // place before the first script object is constructed below.
        m_code.enter(&core, top->domainEnvironment()->asCodeContext());
        stage = make("Sprite");
        // The node leaves the detached state before it becomes the root's child at index 0.
        stageObject()->node()->clearFlags(SObject::kDetached);
        list.root()->insertChild(stageObject()->node(), 0);
        set(stage, "name", str("stage"));
    }
    // The code frame is left while the core is still installed, and the hooks go before the
    // display tree is reset. Replacing the tree state drops its pointer to list, and clearing the
    // core pointer comes before core itself is destroyed with the members.
    ~DisplayWorld()
    {
        m_code.exit(&core);
        hooks.reset();
        player->displayTree() = DisplayTreeState();
        player->setOxmCore(nullptr);
        realm.clear();
    }

    // ---- Values ----
    qorex::Atom keep(qorex::Atom value)
    {
        // A full block ends the process, since a value without a slot would not be held by the
        // root.
        if (m_kept.count == kKept)
            std::abort();
        m_kept.atoms[m_kept.count++] = value;
        return value;
    }
    qorex::Atom num(double v) { return core.doubleToAtom(v); }
    qorex::Atom str(const char* s) { return core.strings().newStringUTF8(s)->toAtom(); }
    std::string text(qorex::Atom value)
    {
        qorex::StringUtf8Copy copy(core.atomToString(value));
        // The length is passed explicitly, so a string with embedded zero characters is copied
        // whole.
        return std::string(copy.data(), size_t(copy.length()));
    }
    qorex::Multiname name(const char* text) { return qorex::Multiname(core.namespaces().getPublicNamespace(qorex::kMaxApiVersion), core.strings().internStringLatin1(text)); }

    // ---- Script operations ----
    qorex::ClassClosure* playerClass(const char* qualified) { return top->getClassForTypeName(movie.domainEnv(), core.strings().newStringUTF8(qualified)); }
    // new zolvo.display.<className>(args) or, with a dot, the qualified class.
    qorex::Atom make(const char* className, std::initializer_list<qorex::Atom> args = {})
    {
        const std::string name = className;
        const bool builtin = name == "Object" || name == "Array";
        // "Sprite" becomes "zolvo.display.Sprite", while "Object", "Array" and names containing a
        // dot are looked up as given.
        const std::string qualified = builtin || name.find('.') != std::string::npos ? name : "zolvo.display." + name;
        qorex::ClassClosure* cls = playerClass(qualified.c_str());
        // Slot 0 holds the receiver, here the class itself, and is not counted: two arguments give
        // a vector of three atoms and a count of 2.
        std::vector<qorex::Atom> argv {cls->atom()};
        argv.insert(argv.end(), args.begin(), args.end());
        return keep(cls->construct(int32_t(args.size()), argv.data()));
    }
    qorex::Atom call(qorex::Atom object, const char* method, std::initializer_list<qorex::Atom> args = {})
    {
        // The object goes in slot 0 as the receiver, outside the argument count. It must be an
        // object atom, because it is turned into an OxmObject pointer without a check here.
        std::vector<qorex::Atom> argv {object};
        argv.insert(argv.end(), args.begin(), args.end());
        return keep(qorex::callPropertyByBinding(qorex::atomPointer<qorex::OxmObject>(object), name(method), int32_t(args.size()), argv.data()));
    }
    qorex::Atom get(qorex::Atom object, const char* property)
    {
        return keep(qorex::getPropertyByBinding(qorex::atomPointer<qorex::OxmObject>(object), name(property)));
    }
    void set(qorex::Atom object, const char* property, qorex::Atom value)
    {
        qorex::setPropertyByBinding(qorex::atomPointer<qorex::OxmObject>(object), name(property), value);
    }
    // A listener (the bound handle method of a recorder of the event tests'
    // block) that runs 'action' with each event it receives.
    qorex::Atom listener(std::function<void(EventObject*)> action)
    {
        using namespace qorex;
        namespace ids = scriptblocks::eventtest;
        // The recorder's block is loaded on first use only; later listeners find the class stored
        // and reuse it.
        if (!m_kept.recorderClass) {
            ScriptEnv* script = prepareTestBlock(core, top, movie, {ids::descriptor, ids::kMethodCount, ids::kClassCount,
                                                                    ids::nativeMethods, ids::nativeClasses});
            // The script's global must be initialized first, as its atom is passed to the class
            // maker below.
            script->initGlobal();
            // The first callback supplies Object as the base class, and the second stores the
            // finished class in the rooted block.
            makeLibraryClass({top, script->bytecodeEnv(), script->global()->atom(), ids::classes::Recorder::id,
                              [this](Traits*) -> ClassClosure* { return top->getBuiltinClass(BuiltinClassId::Object); },
                              [this](ClassClosure* made) { m_kept.recorderClass = made; }});
        }
        Atom argv[1] = {m_kept.recorderClass->atom()};
        // The recorder is kept before the next lookup, so it stays alive even while nothing else
        // refers to it.
        auto* recorder = static_cast<test::RecorderObject*>(atomPointer<OxmObject>(keep(m_kept.recorderClass->construct(0, argv))));
        recorder->action = std::move(action);
        return keep(top->getPublicProperty(recorder->atom(), core.strings().internStringLatin1("handle")));
    }
    double number(qorex::Atom object, const char* property) { return core.atomToNumber(get(object, property)); }
    // "" when 'f' returns, else "<error class> #<errorID>".
    std::string raised(const std::function<void()>& f)
    {
        // The frame is set up before the try, so that it is in place when f raises. Only
        // ScriptException is caught; other C++ exceptions pass through.
        qorex::ExceptionFrame frame(&core);
        try {
            f();
            return "";
        } catch (const qorex::ScriptException&) {
            // The catch is begun before the handler reads the error, as that runs VM code again. A
            // RangeError whose errorID is 2006 gives "RangeError #2006".
            frame.beginCatch();
            qorex::Atom e = core.errors().pendingException()->atom();
            qorex::String* type = top->toTraits(e)->name();
            return (type ? text(type->toAtom()) : std::string("?")) + " #" + text(top->getPublicProperty(e, core.strings().internStringLatin1("errorID")));
        }
    }

    // The message of the error 'f' raises; "" when it returns.
    std::string raisedMessage(const std::function<void()>& f)
    {
        qorex::ExceptionFrame frame(&core);
        try {
            f();
            return "";
        } catch (const qorex::ScriptException&) {
            frame.beginCatch();
            // Reading through get also uses up a kept slot, which raised avoids by asking the
            // toplevel directly.
            return text(get(core.errors().pendingException()->atom(), "message"));
        }
    }

    DisplayObject* object(qorex::Atom value) { return DisplayObject::cast(qorex::atomPointer<qorex::OxmObject>(value)); }
    // The cast result is used at once, so the value must be a display object.
    SObject* node(qorex::Atom value) { return object(value)->node(); }
    SpriteObject* stageObject() { return static_cast<SpriteObject*>(object(stage)); }

    TestPlayer* player;
    PlayerOxmCore core;
    // Declared right after core, so the scope is open while the later members are built and closes
    // only after they are gone, just before core is destroyed.
    PlayerOxmCoreEnterScope scope {&core};
    SecurityRealm realm;
    ScriptMovie movie;
    DisplayList list;
    // Optional so that the hooks can be created in the constructor body, once the player is set
    // up, and removed early in the destructor, while answers, to which they point, still exists.
    std::optional<NodeEventHooks> hooks;
    DisplayNodeAnswers answers {core};
    PlayerToplevel* top = nullptr;
    qorex::Atom stage = qorex::kNullObjectAtom;

private:
    // The whole struct is registered as one root, so the recorder class is held along with the
    // atoms. Unused slots stay zero.
    struct Kept {
        qorex::ClassClosure* recorderClass = nullptr;
        qorex::Atom atoms[kKept] = {};
        int count = 0;
    } m_kept;
    // Declared after m_kept, so the registration ends before the memory it covers.
    KKgc::GCRoot m_root;
    qorex::MethodFrame m_code;
};

} // namespace coreplayer::test
