// The window's StageVideos: the Stage keeps the View's list of them (so
// the collector sees them) and answers it as its stageVideos vector. Its
// Stage3Ds: one vector, made on the first request.

#include "player/display/script/stage/StageObject.h"

#include "player/display/context/DisplayContext.h"
#include "player/display/list/DisplayList.h"
#include "player/display/script/stage/Stage3DObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/events/view/View.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/video/plane/SoftwareVideoPlane.h"
#include "player/video/script/StageVideoObject.h"
#include "scriptblocks/player/ids/Stage3DIds.h"
#include "scriptblocks/player/ids/StageVideoIds.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"

#include <memory>
#include <string>

namespace coreplayer {

using namespace qorex;

namespace {

// Without a View the window offers one software plane: hardware planes are
// always disabled here.
constexpr bool kHardwareVideoPlanesDisabled = true;

// The vector is made at its full length, so callers fill it by index instead of appending.
OxmObject* newStageVideoVector(PlayerToplevel* top, uint32_t length)
{
    auto* vectors = static_cast<VectorClass*>(top->getBuiltinClass(BuiltinClassId::Vector));
    return vectors->newVector(top->playerClass(scriptblocks::player::classes::StageVideo::id), length);
}

// An index outside the list answers null rather than failing, and remakeStageVideos relies on that
// to end its loop. The cast is unchecked: a list passed here must hold StageVideoObjects and
// nothing else.
StageVideoObject* stageVideoIn(OxmObject* list, int32_t n)
{
    if (!list || n < 0 || uint32_t(n) >= list->getLengthProperty())
        return nullptr;
    Atom item = list->getUintProperty(uint32_t(n));
    return isObjectAtom(item) ? static_cast<StageVideoObject*>(atomPointer<OxmObject>(item)) : nullptr;
}

const char* availabilityReasonName(int32_t reason)
{
    switch (reason) {
    case 0: return "noError";
    case 1: return "wModeIncompatible";
    case 2: return "userDisabled";
    case 3: return "oldDriver";
    default: return "unavailable";
    }
}

// The platform gives no reason of its own for unavailable stage video.
constexpr int32_t kPlatformStageVideoReason = 0;

} // namespace

void StageObject::listenerAdded(String* type)
{
    ContainerObject::listenerAdded(type);
    // Compares pointers, not text, which works because both strings are interned.
    if (type != intern("stageVideoAvailability"))
        return;
    // The videos and planes are brought up to date first, so that the plane count read later for
    // the event is current.
    get_stageVideos();
    // The event is not sent from inside the listener call. The flag is kept until
    // sendPendingStageVideoAvailability runs, so several listeners added before then share one
    // event.
    m_stageVideoAvailabilityPending = true;
}

void StageObject::sendPendingStageVideoAvailability()
{
    if (!m_stageVideoAvailabilityPending)
        return;
    // Cleared before the dispatch, so a listener added while the event is being handled can ask
    // for another one. It is also cleared when there is no display context, and that request is
    // then dropped.
    m_stageVideoAvailabilityPending = false;
    View* view = m_displayList ? dynamic_cast<View*>(m_displayList->view()) : nullptr;
    DisplayContext* context = view ? view->displayContext() : nullptr;
    if (!context)
        return;
    const bool available = view->stageVideoPlaneCount() > 0;
    int32_t reason = 0;
    // With the platform reason at 0, no planes gives 1 ("wModeIncompatible") when the view allows
    // hardware and 2 ("userDisabled") when it does not.
    if (!available)
        reason = view->allowsHardware() ? (kPlatformStageVideoReason != 0 ? kPlatformStageVideoReason : 1) : 2;
    const char* driver = "unknown";
    if (available)
        driver = context->isHardwareAccelerated() ? "hardware" : "software";
    // Declared outside the condition because driver may point into this string, which must live
    // until the dispatch below has returned.
    std::string described;
    if (available && context->isHardwareAccelerated() && context->describe(described))
        driver = described.c_str();
    dispatchStageVideoAvailability(available, reason, driver);
}

void StageObject::dispatchStageVideoAvailability(bool available, int32_t reason, const char* driver)
{
    dispatchStageVideoAvailabilityEvent(this, intern("stageVideoAvailability"), false, false,
                                        intern(available ? "available" : "unavailable"),
                                        intern(availabilityReasonName(reason)), CoreStrings::of(core()).newStringUTF8(driver));
}

int32_t StageObject::stageVideoCount()
{
    return m_stageVideoObjects ? int32_t(m_stageVideoObjects->getLengthProperty()) : 0;
}

StageVideoEntry* StageObject::stageVideoEntry(int32_t n)
{
    // The pointer answered leads into the video object, so it must not be kept across
    // remakeStageVideos, which replaces those objects.
    StageVideoObject* video = stageVideoIn(m_stageVideoObjects.get(), n);
    return video ? &video->entry() : nullptr;
}

void StageObject::remakeStageVideos(int32_t count)
{
    PlayerToplevel* top = playerToplevel();
    // The old ones let go of their sources and planes.
    for (int32_t n = 0; StageVideoObject* old = stageVideoIn(m_stageVideoObjects.get(), n); ++n)
        old->dispose();
    // A negative count makes an empty vector; without this the conversion to unsigned would ask
    // for a huge one.
    count = std::max(count, 0);
    OxmObject* objects = newStageVideoVector(top, uint32_t(count));
    // Each new one goes to the head of the list.
    for (int32_t made = 0; made < count; ++made)
        objects->setUintProperty(uint32_t(count - 1 - made), StageVideoObject::create(*top, m_displayList)->atom());
    // The new vector replaces the old one after it is completely filled. For a count of 3 the
    // slots are filled in the order 2, 1, 0, so the video made first ends up last. The set call
    // takes the collector and the owner because the field is a traced reference.
    m_stageVideoObjects.set(gc(), this, objects);
}

void StageObject::adoptStageVideoPlane(int32_t n, std::unique_ptr<VideoPlane> plane)
{
    // When no video has this index, the plane is destroyed as the function returns, since the
    // parameter owns it.
    if (StageVideoObject* video = stageVideoIn(m_stageVideoObjects.get(), n))
        video->setPlane(std::move(plane));
}

OxmObject* StageObject::get_stageVideos()
{
    requireOwnerPermissions();
    PlayerToplevel* top = playerToplevel();
    if (View* view = m_displayList ? dynamic_cast<View*>(m_displayList->view()) : nullptr) {
        // The list is updated before the planes, because planes are handed to videos that must
        // already be in it.
        view->updateStageVideos();
        view->updateStageVideoPlanes();
    } else {
        const int32_t offered = stageVideoPlaneCount(true, nullptr, kHardwareVideoPlanesDisabled, 0);
        // The videos are remade when there are none yet or their number has changed, so script
        // keeps seeing the same objects from one call to the next.
        if (!m_stageVideoObjects || stageVideoCount() != offered) {
            remakeStageVideos(offered);
            for (int32_t i = 0; i < offered; ++i)
                adoptStageVideoPlane(i, std::make_unique<SoftwareVideoPlane>());
        }
    }
    // Makes an empty list if there is still none, so the code below can rely on a vector being
    // there.
    if (!m_stageVideoObjects)
        remakeStageVideos(0);
    const uint32_t count = uint32_t(stageVideoCount());
    // Script gets a separate vector, not the Stage's own list. It is reused while its length fits,
    // so repeated reads answer the same object.
    if (!m_stageVideos || m_stageVideos->getLengthProperty() != count)
        m_stageVideos.set(gc(), this, newStageVideoVector(top, count));
    // Copied on each call, even into a reused vector, since the videos may have been remade in the
    // same number. This also undoes what script wrote into the slots.
    for (uint32_t i = 0; i < count; ++i)
        m_stageVideos->setUintProperty(i, m_stageVideoObjects->getUintProperty(i));
    return m_stageVideos.get();
}

OxmObject* StageObject::get_stage3Ds()
{
    requireOwnerPermissions();
    // The count is read once: a later change of the support object's stage3DCount does not alter a
    // vector already made.
    if (m_stage3Ds)
        return m_stage3Ds.get();
    PlayerToplevel* top = playerToplevel();
    const int32_t count = m_support ? m_support->stage3DCount() : 0;
    auto* vectors = static_cast<VectorClass*>(top->getBuiltinClass(BuiltinClassId::Vector));
    OxmObject* list = vectors->newVector(top->playerClass(scriptblocks::player::classes::Stage3D::id), uint32_t(count));
    // Stored on the Stage before the loop, so the collector can reach the vector while the Stage3D
    // objects are being allocated.
    m_stage3Ds.set(gc(), this, list);
    View* view = m_displayList ? dynamic_cast<View*>(m_displayList->view()) : nullptr;
    for (int32_t i = 0; i < count; ++i) {
        Stage3DObject* made = Stage3DObject::create(*top);
        made->attach(this, i);
        list->setUintProperty(uint32_t(i), made->atom());
        // The view learns of each object here and nowhere else in this getter, so a Stage that has
        // no View at the first request registers none.
        if (view)
            view->setStage3D(i, made, made);
    }
    return list;
}

} // namespace coreplayer
