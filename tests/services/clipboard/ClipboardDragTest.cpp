// A Clipboard handed to NativeDragManager.doDrag, as script code meets it.
// This platform starts no drag, so its manager holds nothing and the
// clipboard stays alive. A platform that drags (here one that holds the
// drag's clipboard from doDrag until the drag ends) makes the clipboard
// dead when the manager lets go of it: its data members raise the
// life-time error, while its formats and a JSClipboard's types still
// answer. Letting go also empties reference table 1 of the VM core and
// tells the collector's table observer.

#include "gc/collector/GC.h"
#include "gc/sampling/AllocationSampler.h"
#include "gc/sampling/ReferenceTableObserver.h"
#include "player/core/drag/PlatformDragManager.h"
#include "player/core/reftables/ReferenceTablePair.h"
#include "player/platformobjects/PlatformObjects.h"
#include "tests/services/clipboard/ClipboardScript.h"
#include "vm/core/atomtable/AtomHashtable.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/errors/Exception.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using namespace qorex;

// make() a private Clipboard, drag(clipboard) NativeDragManager.doDrag(null,
// clipboard), manager() the NativeDragManager class, adapter(clipboard) a
// writable JSClipboard for dragging over it, and the late calls.
const std::string kDragProgram = R"(
.method make
.method drag
    .param *
.method manager
.method adapter
    .param *
.method get
    .param *
    .param *
)" + lateCallMethod(0) + lateCallMethod(1) + lateCallMethod(2) + R"(.method init
.body make max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.desktop"), "Clipboard")
    constructprop qname(package("zolvo.desktop"), "Clipboard"), 0
    returnvalue
.body drag max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.desktop"), "NativeDragManager")
    pushnull
    getlocal1
    callpropvoid "doDrag", 2
    returnvoid
.body manager max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.desktop"), "NativeDragManager")
    returnvalue
.body adapter max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.desktop"), "JSClipboard")
    pushtrue
    pushtrue
    getlocal1
    constructprop qname(package("zolvo.desktop"), "JSClipboard"), 3
    returnvalue
.body init max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    returnvoid
)" + lateGetBody() + lateCallBody(0) + lateCallBody(1) + lateCallBody(2) + R"(.script init
    .trait method "make" make
    .trait method "drag" drag
    .trait method "manager" manager
    .trait method "adapter" adapter
    .trait method "get" get
    .trait method "call0" call0
    .trait method "call1" call1
    .trait method "call2" call2
)";

// A platform whose drags run until the platform ends them: doDrag holds
// the clipboard and allows copy and link.
class DraggingManager final : public PlatformDragManager {
public:
    using PlatformDragManager::PlatformDragManager;
    void doDrag(OxmObject* initiator, OxmObject* clipboard, OxmObject*, OxmObject*, OxmObject*) override
    {
        beginDrag(initiator, clipboard, kCopy | kLink);
    }
};

struct DraggingFactory final : MainPlatformObjectFactory {
    std::unique_ptr<PlatformDragManager> createDragManager(CorePlayer& player) override
    {
        return std::make_unique<DraggingManager>(player.gc(), [&player] { return player.oxmCore(); });
    }
};

// A sampler that samples nothing and records which reference tables were emptied.
class TableObserver final : public KKgc::AllocationSampler, public KKgc::ReferenceTableObserver {
public:
    void recordNew(const void*, size_t) override { }
    void recordDelete(const void*, size_t) override { }
    void recordType(const void*, uintptr_t) override { }
    void takeDueSamples() override { }
    void referenceTableCleared(const void* table) override { cleared.push_back(table); }
    std::vector<const void*> cleared;
};

struct DragRun : ClipboardRun {
    using ClipboardRun::ClipboardRun;
    std::string get(Atom object, const char* name) { return asText(bound.call("get", {object, text(name)})); }
    // The message of what was raised, or why there is none to check.
    std::string deadError(const Thrown& raised)
    {
        if (!raised.raised)
            return "(nothing raised)";
        ClassClosure* illegal = bound.toplevel()->getBuiltinClass(BuiltinClassId::IllegalOperationError);
        if (!bound.toplevel()->instanceOf(raised.exception->atom(), illegal->atom()) || raised.id != 0)
            return "(another error)";
        return asText(bound.toplevel()->getPublicProperty(raised.exception->atom(), bound.core()->strings().internConstantString("message")));
    }
};

TEST(ClipboardDrag, ThisPlatformsDragHoldsNoClipboardSoLettingGoLeavesItAlive)
{
    PlayerFixture fixture;
    DragRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kDragProgram, true));
        Atom clipboard = run.bound.call("make");
        ASSERT_TRUE(run.setData(clipboard, "qri:text", "dragged"));
        run.bound.call("drag", {clipboard});
        EXPECT_EQ(run.get(run.bound.call("manager"), "isDragging"), "false");
        ASSERT_NE(run.bound.player()->dragManager(), nullptr);
        EXPECT_EQ(run.bound.player()->dragManager()->dragClipboard(), nullptr);
        run.bound.player()->dragManager()->clearDrag();
        EXPECT_EQ(run.call(clipboard, "hasFormat", {run.text("qri:text")}), kTrueAtom);
        EXPECT_EQ(run.data(clipboard), "dragged");
    });
}

TEST(ClipboardDrag, ADragsClipboardIsDeadOnceTheManagerLetsGoWhileItsTypesStillAnswer)
{
    PlayerFixture fixture;
    DragRun run(fixture);
    run.bound.player()->setPlatformObjectFactory(std::make_unique<DraggingFactory>());
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kDragProgram, true));
        Atom manager = run.bound.call("manager");
        Atom dragged = run.bound.call("make");
        Atom other = run.bound.call("make");
        ASSERT_TRUE(run.setData(dragged, "qri:text", "dragged"));
        Atom adapter = run.bound.call("adapter", {dragged});
        run.bound.call("drag", {dragged});
        EXPECT_EQ(run.get(manager, "isDragging"), "true");
        EXPECT_EQ(run.get(manager, "dropAction"), "copy");
        // While the drag runs the clipboard is read as any other.
        EXPECT_EQ(run.call(dragged, "hasFormat", {run.text("qri:text")}), kTrueAtom);

        run.bound.player()->dragManager()->clearDrag();
        EXPECT_EQ(run.get(manager, "isDragging"), "false");
        EXPECT_EQ(run.get(manager, "dropAction"), "none");
        const struct {
            const char* what;
            std::function<void()> act;
        } refused[] = {
            {"hasFormat", [&] { run.call(dragged, "hasFormat", {run.text("qri:text")}); }},
            {"getData", [&] { run.call(dragged, "getData", {run.text("qri:text")}); }},
            {"setData", [&] { run.call(dragged, "setData", {run.text("qri:text"), run.text("x")}); }},
            {"setDataHandler", [&] { run.call(dragged, "setDataHandler", {run.text("qri:text"), run.method("make")}); }},
            {"the adapter's getData", [&] { run.call(adapter, "getData", {run.text("text/plain")}); }},
            {"the adapter's setData", [&] { run.call(adapter, "setData", {run.text("text/plain"), run.text("x")}); }},
        };
        for (const auto& r : refused)
            EXPECT_EQ(run.deadError(run.bound.raisedBy(r.act)), "Attempt to access a dead clipboard") << r.what;
        EXPECT_EQ(run.formats(dragged), "qri:text");
        OxmObject* types = atomPointer<OxmObject>(run.bound.call("get", {adapter, run.text("types")}));
        ASSERT_EQ(types->getLengthProperty(), 1u);
        EXPECT_EQ(run.asText(types->getUintProperty(0)), "text/plain");
        // Only the drag's clipboard died.
        EXPECT_TRUE(run.setData(other, "qri:text", "alive"));
        EXPECT_EQ(run.data(other), "alive");
        // A manager that lets go again has no clipboard left to kill.
        run.bound.player()->dragManager()->clearDrag();
        EXPECT_EQ(run.data(other), "alive");
    });
}

TEST(ClipboardDrag, LettingGoEmptiesReferenceTableOneAndTellsTheTableObserver)
{
    PlayerFixture fixture;
    DragRun run(fixture);
    run.bound.enter([&] {
        ASSERT_NE(ReferenceTablePair::of(run.bound.core()), nullptr);
        ReferenceTablePair& tables = *ReferenceTablePair::of(run.bound.core());
        const uint32_t fresh = tables.table(1).capacityWords();
        const Atom one = run.text("one"), two = run.text("two");
        for (int32_t i = 0; i < 20; ++i)
            tables.table(1).add(run.bound.core()->intToAtom(i), one);
        tables.table(0).add(one, two);
        ASSERT_GT(tables.table(1).capacityWords(), fresh);
        // Making the manager lets go of a drag too.
        ASSERT_NE(run.bound.player()->dragManager(), nullptr);
        EXPECT_FALSE(tables.table(1).contains(run.bound.core()->intToAtom(0)));
        EXPECT_EQ(tables.table(1).capacityWords(), fresh);
        EXPECT_EQ(tables.table(0).get(one), two);

        TableObserver observer;
        KKgc::GC* gc = run.bound.player()->gc();
        tables.table(1).add(one, two);
        gc->setSampler(&observer);
        run.bound.player()->dragManager()->clearDrag();
        tables.clear(0);
        tables.clear(2);
        gc->setSampler(nullptr);
        EXPECT_EQ(observer.cleared, (std::vector<const void*> {&tables.table(1), &tables.table(0)}));
        EXPECT_FALSE(tables.table(1).contains(one));
        EXPECT_FALSE(tables.table(0).contains(one));
        // A table emptied without an observer tells nobody, and takes entries again.
        tables.clear(1);
        tables.table(1).add(one, two);
        EXPECT_EQ(tables.table(1).get(one), two);
        EXPECT_EQ(observer.cleared.size(), 2u);
    });
}

} // namespace
} // namespace coreplayer::test
