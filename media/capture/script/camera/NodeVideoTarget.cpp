#include "media/capture/script/camera/NodeVideoTarget.h"

#include "player/display/character/SCharacter.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "vm/core/coreservices/CoreStrings.h"

namespace coreplayer {

render::SBitmapCore& NodeVideoTarget::bitmap()
{
    if (!m_node.aux().bitmapCore)
        m_node.setBitmapCore(new render::SBitmapCore());
    return *m_node.aux().bitmapCore;
}

bool NodeVideoTarget::isVideoCharacter() const
{
    const SCharacter* character = m_node.character();
    return character && character->kind == kCharVideo;
}

bool NodeVideoTarget::rotatedOrSkewed() const
{
    const render::MATRIX& m = m_node.matrix();
    return render::MATRIX::getB(m) != 0 || render::MATRIX::getC(m) != 0;
}

int64_t NodeVideoTarget::stageArea() const
{
    const DisplayList* list = m_node.getDisplayList();
    return list ? int64_t(list->stageWidth()) * list->stageHeight() : 0;
}

int32_t NodeVideoTarget::deblocking() const
{
    const SCharacter* character = m_node.character();
    return character ? (character->videoFlags & SCharacter::kVideoDeblockingMask) >> SCharacter::kVideoDeblockingShift : 0;
}

void NodeVideoTarget::markChanged() { m_node.modify(SObject::kChanged | SObject::kBitmapChanged); }

void NodeVideoTarget::freeCache() { m_node.freeCache(); }

void NodeVideoTarget::dispatchRenderState(const char* status, const std::string* codecInfo)
{
    auto* video = dynamic_cast<EventDispatcherObject*>(m_node.displayObject());
    if (!video)
        return;
    qorex::CoreStrings& strings = qorex::CoreStrings::of(video->core());
    dispatchVideoEvent(video, strings.internConstantString("renderState"), false, false, strings.newStringUTF8(status),
                       codecInfo ? strings.newStringUTF8(codecInfo->c_str()) : nullptr);
}

} // namespace coreplayer
