// MovieClip's scenes and labels: the movie's scene and label table when it
// has one, else one unnamed scene over the whole timeline whose labels are
// the timeline's FrameLabel tags.

#include "player/display/script/objects/MovieClipObject.h"

#include "player/display/runner/SceneData.h"
#include "player/display/runner/ScriptThread.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/FrameLabelIds.h"
#include "scriptblocks/player/ids/SceneIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <cstring>
#include <string>
#include <vector>

namespace coreplayer {

using namespace qorex;

namespace {

// The compatibility bit under which an unknown label raises without scene data.
constexpr uint32_t kStrictLabelsBit = 1;

namespace ids = scriptblocks::player::classes;

// Gives null both for a missing table and for one without scenes, so a result that is not null has
// at least one scene, and callers treat null as the single unnamed scene.
const SceneData* scenesOf(const ScriptThread* t)
{
    const SceneData* data = t ? t->sceneData() : nullptr;
    return data && !data->scenes.empty() ? data : nullptr;
}

std::string utf8(String* s)
{
    StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

}

String* MovieClipObject::intern(const char* text) const
{
    // Text that is not UTF-8 is taken byte by byte.
    String* s = core()->strings().internStringUTF8(text, int32_t(std::strlen(text)));
    return s ? s : core()->strings().internStringLatin1(text);
}

int32_t MovieClipObject::sceneCount() const
{
    const SceneData* data = scenesOf(timeline());
    return data ? int32_t(data->scenes.size()) : 1;
}

// Frames count from 0 here. A bad index and a missing table both give 0, which cannot be told from
// the first frame of the movie.
int32_t MovieClipObject::sceneFirstFrame(int32_t index) const
{
    const SceneData* data = scenesOf(timeline());
    if (!data || index < 0 || index >= int32_t(data->scenes.size()))
        return 0;
    return int32_t(data->scenes[size_t(index)].firstFrame);
}

int32_t MovieClipObject::currentSceneIndex() const
{
    ScriptThread* t = timeline();
    const SceneData* data = scenesOf(t);
    if (!data)
        return 0;
    const int64_t frame = t->currentFrame() < 0 ? 0 : t->currentFrame();
    int32_t index = 0;
    // The loop does not stop at a match: the last scene in table order that starts at or before
    // the frame wins, which relies on scenes being listed by ascending first frame. With first
    // frames 0, 10 and 25, frame 12 gives index 1.
    for (size_t i = 0; i < data->scenes.size(); ++i) {
        if (int64_t(data->scenes[i].firstFrame) <= frame)
            index = int32_t(i);
    }
    return index;
}

// Names are compared exactly, as UTF-8 bytes, and the first of two equal names wins. Without a
// scene table any name is refused, since the one implied scene cannot be asked for by name.
int32_t MovieClipObject::requireScene(String* name)
{
    const SceneData* data = scenesOf(timeline());
    if (data) {
        const std::string wanted = utf8(name);
        for (size_t i = 0; i < data->scenes.size(); ++i) {
            if (data->scenes[i].name == wanted)
                return int32_t(i);
        }
    }
    top()->throwArgumentError(kSceneNotFound, name);
}

// Returns a frame of the whole timeline counted from 0, not one relative to the scene. With a
// scene table 'index' is used unchecked, so it must come from requireScene or currentSceneIndex;
// without one it is ignored.
int32_t MovieClipObject::requireLabel(String* name, int32_t index)
{
    ScriptThread* t = timeline();
    const std::string wanted = utf8(name);
    if (const SceneData* data = scenesOf(t)) {
        const SceneData::Scene& scene = data->scenes[size_t(index)];
        for (const SceneData::Label& label : data->labels) {
            // The scene's range is half open: first frame 10 with 5 frames accepts 10 to 14. The
            // end is computed in 64 bits so that the sum cannot wrap.
            if (label.name == wanted && label.frame >= scene.firstFrame && int64_t(label.frame) < int64_t(scene.firstFrame) + scene.frameCount)
                return int32_t(label.frame);
        }
        top()->throwArgumentError(kLabelNotFound, name, intern(scene.name.c_str()));
    }
    const int32_t frame = t ? t->findLabel(wanted.c_str(), 0, true) : -1;
    // Unless the running code has the strict bit, the negative frame goes back to the caller, who
    // must check for it. The error names the label twice because there is no scene name to give.
    if (frame < 0) {
        CodeContext* running = core()->findCodeContext();
        if (running && PlayerCodeContext::from(running)->compatibility().vm.has(kStrictLabelsBit))
            top()->throwArgumentError(kLabelNotFound, name, name);
    }
    return frame;
}

OxmObject* MovieClipObject::makeScene(int32_t index)
{
    ScriptThread* t = timeline();
    const SceneData* data = scenesOf(t);
    // sceneCount() is 1 without a table, so index 0 is then the one index that passes.
    if (index < 0 || index >= sceneCount())
        return nullptr;
    PlayerToplevel* playerTop = top();
    ClassClosure* labelClass = playerTop->playerClass(ids::FrameLabel::id);
    // Each label is reachable from the array as soon as it is made.
    OxmObject* array = playerTop->newArray(nullptr, 0);
    uint32_t count = 0;
    const auto addLabel = [&](const std::string& name, int32_t frame, int32_t firstFrame) {
        // The first slot holds the class itself and is not counted in the 2 arguments given to
        // construct.
        Atom argv[3] = {labelClass->atom(), intern(name.c_str())->toAtom(), core()->intToAtom(frame)};
        Atom made = labelClass->construct(2, argv);
        static_cast<FrameLabelObject*>(atomPointer<OxmObject>(made))->setSceneFirstFrame(firstFrame);
        array->setUintProperty(count++, made);
    };
    std::string name;
    int32_t frames = 0;
    if (data) {
        const SceneData::Scene& scene = data->scenes[size_t(index)];
        for (const SceneData::Label& label : data->labels) {
            // Labels get scene-relative frames counted from 1, with the scene's start kept beside
            // them. A label on frame 12 of a scene starting at 10 becomes 3, and 10 + 3 - 1 leads
            // back to 12.
            if (label.frame >= scene.firstFrame && int64_t(label.frame) < int64_t(scene.firstFrame) + scene.frameCount)
                addLabel(label.name, int32_t(label.frame - scene.firstFrame) + 1, int32_t(scene.firstFrame));
        }
        name = scene.name;
        frames = int32_t(scene.frameCount);
    } else if (t) {
        for (const auto& [frame, label] : t->frameLabels())
            addLabel(label, frame + 1, 0);
        frames = t->frameCount();
    } else {
        frames = 1;
    }
    ClassClosure* sceneClass = playerTop->playerClass(ids::Scene::id);
    Atom argv[4] = {sceneClass->atom(), intern(name.c_str())->toAtom(), array->atom(), core()->intToAtom(frames)};
    return atomPointer<OxmObject>(sceneClass->construct(3, argv));
}

// Builds new Scene objects on each read, so two reads do not give identical objects. Each is
// stored in the array before the next is made, which keeps it reachable.
OxmObject* MovieClipObject::get_scenes()
{
    const int32_t count = sceneCount();
    OxmObject* scenes = top()->newArray(nullptr, 0);
    for (int32_t i = 0; i < count; ++i)
        scenes->setUintProperty(uint32_t(i), makeScene(i)->atom());
    return scenes;
}

OxmObject* MovieClipObject::get_currentScene() { return makeScene(currentSceneIndex()); }

String* MovieClipObject::get_currentLabel()
{
    ScriptThread* t = timeline();
    if (const SceneData* data = scenesOf(t)) {
        // The last label in table order at or before the current frame, whatever scene it lies in,
        // so a label carries over into later scenes. With labels on 0 and 8, frame 5 gives the
        // first; before the first label the result is null.
        const SceneData::Label* last = nullptr;
        for (const SceneData::Label& label : data->labels) {
            if (int64_t(label.frame) <= int64_t(t->currentFrame()))
                last = &label;
        }
        return last ? intern(last->name.c_str()) : nullptr;
    }
    const char* label = t ? t->currentLabel() : nullptr;
    return label ? intern(label) : nullptr;
}

// Unlike get_currentLabel this asks for a label on exactly the current frame, and it goes to the
// timeline even when there is a scene table.
String* MovieClipObject::get_currentFrameLabel()
{
    ScriptThread* t = timeline();
    const char* label = t ? t->labelOfFrame(t->currentFrame()) : nullptr;
    return label ? intern(label) : nullptr;
}

} // namespace coreplayer
