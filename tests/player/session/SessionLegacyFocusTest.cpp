// The focus notices of TV1/TV2 content on a played movie with two input
// fields "a" and "b": a Tab through the stage's View moves the focus from
// a to b, and the notices reach native listener functions in the display
// list's order: a.onKillFocus(b), b.onSetFocus(a), then the Selection
// listeners' onSetFocus(a, b). The fields' objects come from their paths,
// with the library's TextField class.

#include "tests/player/session/SessionRun.h"

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/input/ZolvoKey.h"
#include "player/display/actions/LegacyActions.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/events/view/RecordingViewClient.h"
#include "player/events/view/View.h"
#include "tools/qvx/QvxText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;

std::vector<uint8_t> twoFieldsMovie()
{
    return qvx::readMovieText("movie version=8 frame=0,8000,0,6000 rate=12\n"
                              "DefineEditText id=3 bounds=0,4000,0,400 flags=0x20\n"
                              "PlaceObject depth=1 id=3 name=\"a\"\n"
                              "PlaceObject version=2 depth=2 id=3 name=\"b\" matrix=1,0,0,1,0,1000\n"
                              "ShowFrame\nShowFrame\nEnd\n")
        .writer.movieBytes();
}

// Each call as "name(argument names)": an object is named by the field it
// stands for, null as "null".
class Recorder final : public legacy::NativeHandler {
public:
    void call(legacy::NativeCall& call) override
    {
        std::string line = std::string(call.id == 1 ? "onKillFocus" : "onSetFocus") + "(";
        for (size_t i = 0; i < call.args.size(); ++i) {
            SObject* node = LegacyClips::nodeOf(legacy::atomToObjectStrict(call.args[i]));
            line += (i ? "," : "") + (node ? node->name() : std::string(call.args[i].value().isNull() ? "null" : "?"));
        }
        const SObject* self = LegacyClips::nodeOf(call.thisObject);
        calls.push_back((self ? self->name() + "." : std::string("listener.")) + line + ")");
    }
    std::vector<std::string> calls;
};

TEST(SessionLegacyFocus, ATabSendsTheKillSetAndSelectionNoticesInOrder)
{
    View* view = nullptr;
    test::SessionRun run(twoFieldsMovie(), true, [&](PlayerSession& session) {
        view = &session.openView(std::make_unique<RecordingViewClient>(400, 300));
    });
    ASSERT_NO_FATAL_FAILURE(run.ticks(1));
    run.session().enter([&] {
        LegacyClips* clips = LegacyClips::of(run.player());
        ASSERT_NE(clips, nullptr);
        legacy::ScriptHeap& heap = run.player().legacyHeap();
        SObject* root = run.session().movie().displayNode();
        ASSERT_NE(root, nullptr);
        ScriptObject* rootClip = clips->clipOf(root);
        ScriptObject* a = legacy::atomToObjectStrict(rootClip->getMember("a"));
        ScriptObject* b = legacy::atomToObjectStrict(rootClip->getMember("b"));
        ASSERT_TRUE(a && b);
        // The library's TextField class made them.
        EXPECT_EQ(legacy::atomToCString(a->getMember("type")), "input");
        Recorder recorder;
        for (ScriptObject* field : {a, b}) {
            field->setMemberByName("onKillFocus", ScriptAtom::object(heap.makeNativeFunction(&recorder, 1)));
            field->setMemberByName("onSetFocus", ScriptAtom::object(heap.makeNativeFunction(&recorder, 2)));
        }
        // The Selection object of the movie's globals.
        LegacyActions* actions = LegacyActions::of(run.player());
        ASSERT_NE(actions, nullptr);
        ScriptObject* globals = actions->globalObjectsOf(run.session().movie());
        ASSERT_NE(globals, nullptr);
        ScriptObject* selection = globals->getMember("Selection").objectValue();
        ASSERT_NE(selection, nullptr);
        ScriptObject* listeners = selection->getMember("_listeners").objectValue();
        ASSERT_NE(listeners, nullptr);
        ScriptObject* listener = heap.makeObject();
        listener->setMemberByName("onSetFocus", ScriptAtom::object(heap.makeNativeFunction(&recorder, 2)));
        listeners->pushElement(ScriptAtom::object(listener));

        DisplayList* list = root->getDisplayList();
        ASSERT_NE(list, nullptr);
        SObject* aNode = LegacyClips::nodeOf(a);
        SObject* bNode = LegacyClips::nodeOf(b);
        list->setFocus(aNode, DisplayList::kFocusByKey, 0);
        ASSERT_EQ(list->textFocus(), aNode);
        EXPECT_EQ(recorder.calls, (std::vector<std::string> {"a.onSetFocus(null)", "listener.onSetFocus(null,a)"}));
        recorder.calls.clear();
        // Tab as the View takes it from the keyboard.
        const ZolvoKey tab(ZolvoKey::kTab, true);
        view->keyDown(tab);
        view->keyPress(tab);
        ASSERT_EQ(list->textFocus(), bNode);
        EXPECT_EQ(recorder.calls,
            (std::vector<std::string> {"a.onKillFocus(b)", "b.onSetFocus(a)", "listener.onSetFocus(a,b)"}));
        // Clearing the focus: the kill notice and the listeners, no set notice.
        recorder.calls.clear();
        list->setFocus(nullptr, DisplayList::kFocusByKey, 0);
        EXPECT_EQ(recorder.calls, (std::vector<std::string> {"b.onKillFocus(null)", "listener.onSetFocus(b,null)"}));
        listeners->popElement();
    });
    run.session().enter([&] { run.session().closeView(); });
}

} // namespace
} // namespace coreplayer
