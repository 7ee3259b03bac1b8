#include "player/events/input/InputEventObjects.h"

#include "base/Saturating.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/renderpass/Units.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "render/raster/primitives/Matrix.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cmath>
#include <cstring>

namespace coreplayer {

using namespace qorex;

namespace {

// The display node of an event target that is a display object.
SObject* nodeOfTarget(OxmObject* target)
{
    auto* dispatcher = dynamic_cast<EventDispatcherObject*>(target);
    return dispatcher && dispatcher->isDisplayObject() ? dispatcher->displayNode() : nullptr;
}

ByteArrayObject* checkedBytes(OxmObject* self, OxmObject* bytes)
{
    auto* array = dynamic_cast<ByteArrayObject*>(bytes);
    if (!array)
        self->vtable()->toplevel()->throwNullArgumentError("bytes");
    return array;
}

} // namespace

// ---- PointerEventObject ----

void PointerEventObject::updateAfterEvent() { requestUpdateAfterEvent(); }

double PointerEventObject::stageCoordinate(double x, double y, bool wantX) const
{
    SObject* node = nodeOfTarget(target());
    if (!node)
        return 0;
    render::SPOINT p {base::saturatingToInt32(x * 20), base::saturatingToInt32(y * 20)};
    // Under a 3D node the point goes through its projection.
    if (node->is3D() || node->findAncestorWith3D()) {
        p = node->localToGlobal(TwipsPoint(p)).p;
        return (wantX ? p.x : p.y) / 20.0;
    }
    for (SObject* n = node; n; n = n->parent()) {
        render::SPOINT mapped;
        render::MATRIX::transformPoint(n->matrix(), p, mapped);
        p = mapped;
    }
    return (wantX ? p.x : p.y) / 20.0;
}

// ---- TouchEventObject ----

TouchEventObject::~TouchEventObject()
{
    m_words.reset();
    m_wordCount = 0;
}

void TouchEventObject::setNativeSamples(std::unique_ptr<uint32_t[]> words, uint32_t count)
{
    m_words = std::move(words);
    m_wordCount = m_words ? count : 0;
    m_needsConversion = m_wordCount > 0;
}

// Samples of the input path are in view pixels: mapped once, when first
// read, back through the stage's scale and alignment and the display
// root's matrix into stage pixels (SObject::viewToLocalF). The list is the
// target's, or the player's own when the target has left the stage since
// it was touched (a listener dropping what it dragged, say).
void TouchEventObject::convertSamples()
{
    SObject* node = nodeOfTarget(target());
    DisplayList* list = node ? node->getDisplayList() : nullptr;
    if (!list) {
        CorePlayer* player = corePlayerOf(core());
        list = player ? rootDisplayListOf(*player) : nullptr;
    }
    SObject* root = list ? list->root() : nullptr;
    if (!root)
        return;
    for (uint32_t i = 0; i + 1 < m_wordCount; i += 3) {
        float view[2];
        std::memcpy(&view[0], &m_words[i], sizeof(float));
        std::memcpy(&view[1], &m_words[i + 1], sizeof(float));
        const render::FloatPoint stage = root->viewToLocalF(double(view[0]) * kTwipsPerPixel, double(view[1]) * kTwipsPerPixel);
        const float x = float(double(stage.x) / kTwipsPerPixel);
        const float y = float(double(stage.y) / kTwipsPerPixel);
        std::memcpy(&m_words[i], &x, sizeof(float));
        std::memcpy(&m_words[i + 1], &y, sizeof(float));
    }
    m_needsConversion = false;
}

uint32_t TouchEventObject::getSamples(OxmObject* array, bool append)
{
    ByteArrayObject* bytes = checkedBytes(this, array);
    if (!append)
        bytes->clear();
    if (m_needsConversion)
        convertSamples();
    for (uint32_t i = 0; i < m_wordCount; ++i)
        bytes->writeUnsignedInt(m_words[i]);
    return m_wordCount / 3;
}

void TouchEventObject::setSamples(OxmObject* array)
{
    ByteArrayObject* bytes = checkedBytes(this, array);
    // The whole array, whatever its position (a clone's array was just
    // written), which is left as it was.
    uint32_t count = bytes->get_length() / 4;
    uint32_t position = bytes->get_position();
    bytes->set_position(0);
    auto words = count ? std::make_unique<uint32_t[]>(count) : nullptr;
    for (uint32_t i = 0; i < count; ++i)
        words[i] = uint32_t(bytes->readInt());
    bytes->set_position(position);
    m_words = std::move(words);
    m_wordCount = count;
    m_needsConversion = false;
}

// ---- KeyboardEventObject ----

void KeyboardEventObject::updateAfterEvent() { requestUpdateAfterEvent(); }

} // namespace coreplayer
