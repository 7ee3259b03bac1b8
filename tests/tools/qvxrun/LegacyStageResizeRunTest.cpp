// Window resizes of a qvxrun input file reaching a TV2 movie's Stage
// object: with the Stage in "noScale", a native listener on it hears
// "onResize" once per real change of the window's size, and reads the new
// size from the Stage when it does; a resize to the size it has sends none.

#include "legacy/natives/NativeClassTable.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/DisplayTreeState.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/actions/LegacyActions.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"
#include "tools/qvx/QvxWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;

// Class 666's method 'index' called on the root movie's Stage object.
ScriptAtom stageCall(CorePlayer& player, int32_t index, std::vector<ScriptAtom> args = {})
{
    ScriptAtom function, result;
    LegacyActions* actions = displayTreeOf(player).legacyActions;
    ScriptPlayer* movie = actions ? actions->rootMovie() : nullptr;
    ScriptObject* global = movie ? actions->globalObjectsOf(*movie) : nullptr;
    ScriptObject* stage = global ? global->getMember("Stage").objectValue() : nullptr;
    if (!stage || !player.oxmCore()) {
        ADD_FAILURE() << "no Stage object on the root movie";
        return result;
    }
    EXPECT_TRUE(legacy::makeNativeFunction(player.legacyHeap(), player.oxmCore()->legacyGlobals().table(), 666, uint32_t(index), false, function));
    EXPECT_TRUE(legacy::callFunction(function.objectValue(), stage, args, result, movie));
    return result;
}

// A listener whose onResize is native: each call writes the Stage's size
// as its width and height read it then.
class ResizeListener final : public legacy::NativeHandler {
public:
    explicit ResizeListener(CorePlayer*& player) : m_player(player) { }
    void call(legacy::NativeCall& call) override
    {
        if (!call.args.empty()) {
            heard.push_back("onResize with arguments");
            return;
        }
        heard.push_back("onResize " + std::to_string(int(legacy::atomToNumber(stageCall(*m_player, 5)))) + "x" +
                        std::to_string(int(legacy::atomToNumber(stageCall(*m_player, 7)))));
    }
    std::vector<std::string> heard;

private:
    CorePlayer*& m_player;
};

TEST(LegacyStageResizeRun, NoScaleSendsOneOnResizePerRealChangeOfTheWindow)
{
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("legacy-stage-resize-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // A TV2 movie of 550x400 at 12 frames a second.
    qvx::QvxWriter w(8, {0, 11000, 0, 8000}, 12 << 8);
    for (int i = 0; i < 20; ++i)
        w.showFrame();
    w.end();
    const std::vector<uint8_t> bytes = w.movieBytes();
    const std::string movie = (dir / "stage.qvx").string();
    std::ofstream(movie, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::string input = (dir / "input.txt").string();
    std::ofstream(input) << "100 resize 800 600\n300 resize 800 600\n500 resize 1024 768\n700 resize 1024 768\n900 resize 550 400\n";

    CorePlayer* player = nullptr;
    ResizeListener listener(player);
    size_t heardAtListening = 0;
    MovieRunOptions options;
    options.path = movie;
    options.inputPath = input;
    options.frames = 14;
    options.afterFrame = [&](CorePlayer& running, int frame) {
        if (frame != 0)
            return;
        // On the first frame, before the input's first line: the listener
        // goes on the Stage's list and the Stage into noScale.
        player = &running;
        LegacyActions* actions = displayTreeOf(running).legacyActions;
        ScriptPlayer* root = actions ? actions->rootMovie() : nullptr;
        ScriptObject* global = root ? actions->globalObjectsOf(*root) : nullptr;
        ScriptObject* stage = global ? global->getMember("Stage").objectValue() : nullptr;
        ScriptObject* listeners = stage ? stage->getMember("_listeners").objectValue() : nullptr;
        ASSERT_TRUE(listeners) << "the Stage has no listener list";
        ScriptObject* object = running.legacyHeap().makeObject();
        ScriptObject* method = running.legacyHeap().makeObject();
        method->setNativeMethod(&listener, 0);
        object->setMemberByName("onResize", ScriptAtom::object(method));
        listeners->pushElement(ScriptAtom::object(object));
        ScriptAtom mode;
        mode.setString(running.legacyHeap(), "noScale");
        stageCall(running, 2, {mode});
        heardAtListening = listener.heard.size();
    };
    const MovieRunOutput run = runMovieCapturing(options);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(run.status, 0) << run.text;
    ASSERT_NE(run.text.find("input: 900 resize"), std::string::npos) << run.text;
    // The change to noScale itself fits the stage to the window (the
    // movie's size): one call, before any line.
    EXPECT_EQ(heardAtListening, 1u);
    EXPECT_EQ(listener.heard,
              (std::vector<std::string> {"onResize 550x400", "onResize 800x600", "onResize 1024x768", "onResize 550x400"}))
        << run.text;
}

} // namespace
} // namespace coreplayer::test
