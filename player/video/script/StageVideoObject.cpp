#include "player/video/script/StageVideoObject.h"

#include "player/display/list/DisplayList.h"
#include "player/display/objects/TransformValues.h"
#include "player/events/view/View.h"
#include "player/host/messages/PlayerErrorIds.h"
#include "player/host/realm/ScriptMovie.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "scriptblocks/player/classes/Point.h"
#include "scriptblocks/player/classes/Rectangle.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/exec/script/ScriptFactories.h"

#include <cmath>
#include <memory>

namespace coreplayer {

using namespace qorex;
namespace ids = qorex::scriptblocks::player;

namespace {

// Stage pixels a viewport may reach.
constexpr double kViewportMin = -8192;
constexpr double kViewportMax = 8191;
constexpr double kEmptyMarker = 134217727.0;

OxmObject* makeStageVideo(ClassClosure* cls) { return script::createInstance<StageVideoObject>(cls); }

} // namespace

StageVideoObject::StageVideoObject(DispatchTable* ivtable, OxmObject* delegate) : EventDispatcherObject(ivtable, delegate) { }

StageVideoObject::~StageVideoObject() = default;

StageVideoObject* StageVideoObject::create(PlayerToplevel& top, DisplayList* list)
{
    ClassClosure* cls = top.playerClass(ids::classes::StageVideo::id);
    Atom argv[1] = { cls->atom() };
    auto* made = static_cast<StageVideoObject*>(atomPointer<OxmObject>(cls->constructWith(&makeStageVideo, 0, argv)));
    made->m_displayList = list;
    return made;
}

void StageVideoObject::adoptPlane(std::unique_ptr<VideoPlane> plane)
{
    m_plane = std::move(plane);
    m_entry.plane = m_plane.get();
}

PlayerToplevel* StageVideoObject::top() const { return static_cast<PlayerToplevel*>(toplevel()); }

void StageVideoObject::throwParameterError(int32_t id)
{
    ScriptMovie* movie = top()->movie();
    if (movie && movie->version() <= 12)
        top()->throwArgumentError(id);
    top()->throwRangeError(id);
}

void StageVideoObject::invalidateView()
{
    if (View* view = m_displayList ? dynamic_cast<View*>(m_displayList->view()) : nullptr)
        view->invalidateStageVideos();
}

OxmObject* StageVideoObject::get_viewPort()
{
    const double* v = m_entry.viewport;
    return newScriptRectangle(top(), v[0], v[1], v[2] - v[0], v[3] - v[1]);
}

void StageVideoObject::set_viewPort(OxmObject* rect)
{
    if (!rect)
        top()->throwTypeError(kNullParameter, CoreStrings::of(core()).internConstantString("rect"));
    using S = ids::RectangleSlots;
    const double x = S::get_x(rect), y = S::get_y(rect), width = S::get_width(rect), height = S::get_height(rect);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height))
        throwParameterError(kInvalidParameter);
    const double left = x, upper = y, right = x + width, lower = y + height;
    if (y > kViewportMax || x < kViewportMin || x > kViewportMax || y < kViewportMin || right - left > kViewportMax ||
        lower - upper > kViewportMax)
        throwParameterError(kIndexOutOfBounds);
    if (left == kEmptyMarker || upper == kEmptyMarker || right == kEmptyMarker || lower == kEmptyMarker || width < 0 ||
        height < 0)
        throwParameterError(kInvalidParameter);
    double* v = m_entry.viewport;
    if (v[0] == left && v[1] == upper && v[2] == right && v[3] == lower)
        return;
    v[0] = left;
    v[1] = upper;
    v[2] = right;
    v[3] = lower;
    invalidateView();
}

void StageVideoObject::readPoint(OxmObject* point, const char* name, double low, double high, double& x, double& y)
{
    if (!point)
        top()->throwTypeError(kNullParameter, CoreStrings::of(core()).internConstantString(name));
    using S = ids::PointSlots;
    x = S::get_x(point);
    y = S::get_y(point);
    if (!std::isfinite(x) || !std::isfinite(y))
        throwParameterError(kInvalidParameter);
    if (x < low || x > high || y < low || y > high)
        throwParameterError(kIndexOutOfBounds);
}

OxmObject* StageVideoObject::get_pan() { return newScriptPoint(top(), m_entry.panZoom[0], m_entry.panZoom[1]); }

void StageVideoObject::set_pan(OxmObject* point)
{
    double x = 0, y = 0;
    readPoint(point, "pan", -1, 1, x, y);
    if (x == m_entry.panZoom[0] && y == m_entry.panZoom[1])
        return;
    m_entry.panZoom[0] = x;
    m_entry.panZoom[1] = y;
    invalidateView();
}

OxmObject* StageVideoObject::get_zoom() { return newScriptPoint(top(), m_entry.panZoom[2], m_entry.panZoom[3]); }

void StageVideoObject::set_zoom(OxmObject* point)
{
    double x = 0, y = 0;
    readPoint(point, "zoom", 1, 16, x, y);
    if (x == m_entry.panZoom[2] && y == m_entry.panZoom[3])
        return;
    m_entry.panZoom[2] = x;
    m_entry.panZoom[3] = y;
    invalidateView();
}

void StageVideoObject::set_depth(int32_t depth)
{
    if (depth == m_entry.depth)
        return;
    m_entry.depth = depth;
    invalidateView();
}

int32_t StageVideoObject::get_videoWidth() { return m_plane ? m_plane->width() : 0; }

int32_t StageVideoObject::get_videoHeight() { return m_plane ? m_plane->height() : 0; }

} // namespace coreplayer
