// drawPath, drawTriangles and copyFrom: the vectors are checked, copied
// and handed to the drawing list's path buffer.

#include "player/display/script/graphics/GraphicsObject.h"

#include "player/display/drawinglist/DrawingList.h"
#include "player/display/list/SObject.h"
#include "player/display/script/graphics/GraphicsArguments.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/core/coreservices/CoreStrings.h"

#include <vector>

namespace coreplayer {

using namespace qorex;
using namespace graphics;

namespace {

// The read-back reports winding 2 as "nonZero" and anything else as "evenOdd", so these numbers
// have to agree with it.
constexpr int32_t kEvenOdd = 1;
constexpr int32_t kNonZero = 2;

// Copies a typed vector into plain contiguous memory that the drawing list can take as pointer and
// count. A null object, or one that is not of the asked vector type, gives an empty result.
template<class Vector>
auto elementsOf(OxmObject* object)
{
    std::vector<typename Vector::Element> out;
    if (Vector* v = object ? Vector::fromAtom(object->atom()) : nullptr) {
        out.reserve(v->length());
        for (uint32_t i = 0; i < v->length(); ++i)
            out.push_back(v->getAt(i));
    }
    return out;
}

uint32_t lengthOf(OxmObject* object)
{
    if (!object)
        return 0;
    if (auto* v = IntVectorObject::fromAtom(object->atom()))
        return v->length();
    if (auto* v = DoubleVectorObject::fromAtom(object->atom()))
        return v->length();
    return object->getLengthProperty();
}

} // namespace

void GraphicsObject::drawPath(OxmObject* commands, OxmObject* data, String* winding)
{
    DrawingList* l = list();
    if (lengthOf(commands) == 0 || lengthOf(data) == 0)
        return;
    // The data is read as x, y pairs, so an odd count such as 5 is refused. An empty argument has
    // already returned quietly above.
    if (lengthOf(data) % 2)
        invalidParameters();
    PlayerOxmCore& core = *top()->playerCore();
    int32_t rule = kEvenOdd;
    if (winding && isConstant(core, winding, text::kNonZero))
        rule = kNonZero;
    else if (winding && !isConstant(core, winding, text::kEvenOdd))
        top()->throwArgumentError(kNotAcceptedValue, core.strings().newStringUTF8("winding"));
    // The test for a list waits until the arguments are checked, so a bad winding throws even when
    // there is no node to draw on.
    if (!l)
        return;
    const std::vector<int32_t> c = elementsOf<IntVectorObject>(commands);
    const std::vector<double> d = elementsOf<DoubleVectorObject>(data);
    l->drawPath(c.data(), int32_t(c.size()), d.data(), int32_t(d.size()), rule);
}

void GraphicsObject::drawTriangles(OxmObject* vertices, OxmObject* indices, OxmObject* uvtData, String* culling)
{
    DrawingList* l = list();
    const uint32_t n = lengthOf(vertices);
    if (n == 0)
        return;
    // Without indices each triangle takes three points of two numbers, so 12 vertex numbers make
    // two triangles and 8 are refused. With indices it is their count that must divide by three.
    if (indices ? lengthOf(indices) % 3 != 0 : n % 6 != 0)
        invalidParameters();
    if (uvtData) {
        const uint32_t uvt = lengthOf(uvtData);
        // n / 2 is the number of points, and each has either two or three texture values: 12
        // vertex numbers are 6 points and accept 12 or 18 values.
        if (uvt != 2 * (n / 2) && uvt != 3 * (n / 2))
            invalidParameters();
    }
    PlayerOxmCore& core = *top()->playerCore();
    // The sign carries the culling, and the read-back tests it the same way: above zero positive,
    // below zero negative, zero none. A null culling stays at zero.
    int32_t mode = 0;
    if (isConstant(core, culling, text::kPositive))
        mode = 1;
    else if (isConstant(core, culling, text::kNegative))
        mode = -1;
    else if (culling && !isConstant(core, culling, text::kNone))
        top()->throwArgumentError(kNotAcceptedValue, core.strings().newStringUTF8("culling"));
    if (!l)
        return;
    const std::vector<double> v = elementsOf<DoubleVectorObject>(vertices);
    const std::vector<int32_t> i = elementsOf<IntVectorObject>(indices);
    const std::vector<double> t = elementsOf<DoubleVectorObject>(uvtData);
    l->drawTriangles(v.data(), int32_t(v.size()), i.data(), int32_t(i.size()), t.data(), int32_t(t.size()), mode);
}

void GraphicsObject::copyFrom(GraphicsObject* sourceGraphics)
{
    SObject* n = node();
    if (!n)
        return;
    // The old drawing goes first, so a null source, or one without a node or a list, leaves this
    // node with no drawing.
    n->setDrawingList(nullptr);
    SObject* from = sourceGraphics ? sourceGraphics->node() : nullptr;
    if (DrawingList* source = from ? from->drawingList() : nullptr)
        n->setDrawingList(DrawingList::copy(*source, n));
    n->modify(SObject::kChanged);
}

} // namespace coreplayer
