/*
 * Serves the script methods of button objects through one entry point, call, which switches on the
 * method id. Id 0 turns a plain object under construction into a button object; the other ids
 * first need that object's node. They are then answered here with help from TV2Natives, or handed
 * to ClipNatives, with the button's id translated to the clip's where the display properties are
 * concerned.
 */
#include "player/display/clipnatives/ButtonNatives.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "player/display/character/SCharacter.h"
#include "player/display/clipnatives/ClipNatives.h"
#include "player/display/clipnatives/TV2Natives.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/list/SObject.h"

#include <span>

namespace coreplayer {

namespace {

constexpr const char* kProperties[] = { "tabIndex" };
constexpr int32_t kScale9GridFromVersion = 8;

// The clip's index of a button's display property.
int32_t clipIndexOf(int32_t id)
{
    // Each pair is a read followed by a write: 6 and 7 reach the filters, 8 and 9 cache-as-bitmap,
    // 10 and 11 the blend mode. -1 marks an id with no clip counterpart.
    switch (id) {
    case 6: return 417;
    case 7: return 418;
    case 8: return 401;
    case 9: return 402;
    case 10: return 500;
    case 11: return 501;
    default: return -1;
    }
}

} // namespace

void ButtonNatives::call(legacy::NativeCall& call)
{
    legacy::ScriptObject* self = call.thisObject;
    if (call.id == 0) {
        if (call.isConstruct && self && self->isPlainObject()) {
            self->setKind(kButtonKind);
            self->addNativeProperties(std::span<const char* const>(kProperties), this, 1);
        }
        return;
    }
    SObject* node = self && self->kind() == kButtonKind ? LegacyClips::nodeOf(self) : nullptr;
    if (!node || node->characterType() != kCharButton)
        return;
    switch (call.id) {
    case 1:
    case 2:
        ClipNatives::tabIndex(call, node, call.id == 2);
        return;
    case 3:
        call.result.setInt(call.heap, node->depth() - TV2Natives::kDepthOffset);
        return;
    case 4:
        // For older movies the result is left as it came in.
        if (node->movieVersion() >= kScale9GridFromVersion)
            call.result = TV2Natives::scale9GridValue(call.heap, *node);
        return;
    case 5:
        if (node->movieVersion() >= kScale9GridFromVersion)
            TV2Natives::setScale9Grid(node, call);
        return;
    default:
        break;
    }
    const int32_t clipIndex = clipIndexOf(call.id);
    if (clipIndex < 0)
        return;
    m_clips.displayPropertyAs(call, node, clipIndex);
}

} // namespace coreplayer
