// The natives of CameraRoll and CameraRollBrowseOptions.

#include "services/cameraroll/CameraRollNatives.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/script/BitmapNatives.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/script/objects/TransformValues.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/vm/caller/CallerContext.h"
#include "player/video/media/MediaBuffer.h"
#include "player/video/media/MediaManager.h"
#include "player/video/media/MediaResults.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "player/geom/script/RectangleConversion.h"
#include "scriptblocks/player/classes/Rectangle.h"
#include "scriptblocks/player/ids/CameraRollIds.h"
#include "vm/core/errors/ErrorIds.h"

#include <cmath>

namespace qorex {

namespace {

// The cast is unchecked, so 'top' must be a PlayerToplevel. The result can be null, and callers
// test it before use.
coreplayer::CorePlayer* playerOf(Toplevel* top)
{
    return coreplayer::corePlayerOf(static_cast<coreplayer::PlayerToplevel*>(top)->playerCore());
}

} // namespace

// ---- CameraRoll's class ----

CameraRollClass::CameraRollClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
CameraRollClass::CameraRollClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }
// Defaulted here and not in the header, where MediaManager is only declared: destroying the
// unique_ptr needs the complete type.
CameraRollClass::~CameraRollClass() = default;

coreplayer::MediaManager* CameraRollClass::manager()
{
    // Without a player nothing is stored, so the result is null and a later call tries again. The
    // class object keeps ownership of the manager it returns.
    if (!m_manager) {
        if (coreplayer::CorePlayer* player = playerOf(toplevel()))
            m_manager = std::make_unique<coreplayer::MediaManager>(*player);
    }
    return m_manager.get();
}

bool CameraRollClass::inRootPlayer()
{
    coreplayer::CorePlayer* player = playerOf(toplevel());
    return player && isRootPlayer(*player);
}

// The order of the tests matters: outside the root player the answer is false before manager() is
// reached, so asking doesn't create a manager there.
bool CameraRollClass::get_supportsAddBitmapData() { return inRootPlayer() && manager() && manager()->supportsAddBitmapData(); }

bool CameraRollClass::get_supportsBrowseForImage() { return inRootPlayer() && manager() && manager()->supportsBrowseForImage(); }

// ---- CameraRoll ----

void CameraRollObject::construct()
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    coreplayer::CorePlayer* player = playerOf(top);
    // The player test comes before the sandbox test, so code that fails both gets 3731 and not
    // 3205.
    if (!player || !isRootPlayer(*player))
        top->throwIllegalOperationError(coreplayer::kNotInThisContext);
    captureCreationStackTrace();
    coreplayer::requireApplicationSandbox(top);
}

// The manager lives on the class object, so camera rolls that share a toplevel go through the same
// one.
CameraRollClass* CameraRollObject::rollClass()
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    return static_cast<CameraRollClass*>(top->playerClass(scriptblocks::player::classes::CameraRoll::id));
}

void CameraRollObject::addBitmapData(coreplayer::BitmapDataObject* bitmapData)
{
    if (!bitmapData)
        toplevel()->throwNullArgumentError("bitmapData");
    // Needs the null test above, since it is called on the bitmap itself.
    bitmapData->checkValid(true);
    coreplayer::MediaManager* manager = rollClass()->manager();
    render::LockablePixelStore* store = bitmapData->bitmap() ? bitmapData->bitmap()->store() : nullptr;
    // The bitmap is judged before the manager, so a bitmap without a pixel store raises an error
    // even where there is no player. With a good bitmap and no manager the call returns quietly
    // and no operation is made.
    if (!store)
        toplevel()->throwArgumentError(coreplayer::kInvalidBitmapData);
    if (!manager)
        return;
    coreplayer::MediaManagerOperation* operation = manager->createOperation();
    // Owner and callback are set before the request starts, so a result finds both in place
    // however soon it comes.
    operation->setOwner(this);
    operation->setSaveCallback(coreplayer::dispatchSaveResult);
    operation->addBitmapData(*store);
}

void CameraRollObject::browseForImage(CameraRollBrowseOptionsObject* value)
{
    coreplayer::MediaManager* manager = rollClass()->manager();
    if (!manager)
        return;
    coreplayer::MediaManagerOperation* operation = manager->createOperation();
    operation->setOwner(this);
    operation->setBrowseCallback(coreplayer::dispatchBrowseResult);
    operation->setImageCallback(coreplayer::dispatchPickedImage);
    // Null and untouched options take the same path. A width of 320 with height 0 and an empty
    // origin is not the default, so it goes to the call with options.
    if (!value || value->isDefault())
        operation->browseForImage();
    else
        operation->browseForImageWithOptions(value->get_width(), value->get_height(), value->originEdges());
}

// ---- CameraRollBrowseOptions ----

void CameraRollBrowseOptionsObject::construct()
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    coreplayer::requireApplicationSandbox(top);
    set_width(0);
    set_height(0);
    set_origin(coreplayer::newScriptRectangle(top, 0, 0, 0, 0));
}

bool CameraRollBrowseOptionsObject::isDefault() const
{
    // Only the extent counts, not the position: a 0 by 0 origin at (10, 20) is empty, while one of
    // 100 by 0 is not, because both pairs of edges must meet.
    const bool emptyOrigin = m_origin.xmin == m_origin.xmax && m_origin.ymin == m_origin.ymax;
    return m_width == 0 && m_height == 0 && emptyOrigin;
}

double CameraRollBrowseOptionsObject::checked(double value)
{
    // NaN needs its own test because NaN < 0 is false. Positive infinity passes.
    if (std::isnan(value) || value < 0)
        toplevel()->throwArgumentError(kInvalidParameter);
    return value;
}

void CameraRollBrowseOptionsObject::set_width(double value) { m_width = checked(value); }

void CameraRollBrowseOptionsObject::set_height(double value) { m_height = checked(value); }

OxmObject* CameraRollBrowseOptionsObject::get_origin()
{
    // Builds a rectangle from the stored edges on each read, so changing the returned object
    // leaves the options alone until it is assigned back. Edges xmin 10 and xmax 110 give x 10 and
    // width 100.
    return coreplayer::newScriptRectangle(static_cast<coreplayer::PlayerToplevel*>(toplevel()), m_origin.xmin, m_origin.ymin,
                                          m_origin.xmax - m_origin.xmin, m_origin.ymax - m_origin.ymin);
}

void CameraRollBrowseOptionsObject::set_origin(OxmObject* value)
{
    // Returns before the slot reads below, which need an object.
    if (!value) {
        m_origin = render::SRECT {0, 0, 0, 0};
        return;
    }
    using Slots = scriptblocks::player::RectangleSlots;
    const double x = Slots::get_x(value), y = Slots::get_y(value);
    const double width = Slots::get_width(value), height = Slots::get_height(value);
    // A negative x or y is accepted, as an origin may lie left of or above zero; only the size
    // must not be negative.
    if (std::isnan(x) || std::isnan(y) || std::isnan(width) || std::isnan(height) || width < 0 || height < 0)
        toplevel()->throwArgumentError(kInvalidParameter);
    // Edges that can't be converted give no value and the same error as above. m_origin is written
    // last, so a refused rectangle leaves the previous origin whole.
    const std::optional<render::SRECT> edges = coreplayer::rectangleEdgesToSRECT(x, y, width, height);
    if (!edges)
        toplevel()->throwArgumentError(kInvalidParameter);
    m_origin = *edges;
}

} // namespace qorex
