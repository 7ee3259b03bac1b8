// readGraphicsData's native: the node's drawing list read command by
// command and turned back into drawing-data objects. Fills and line styles
// become fill and stroke objects (a line style's gradient, bitmap or
// shader becomes its stroke's fill), runs of moves, lines and curves one
// GraphicsPath, and each path and triangle entry its own path object.
// With 'recurse' the children's drawings follow, depth first, their
// coordinates mapped into this node's space; children without a script
// object, or of a movie the owner's code may not access, are passed over
// with their subtrees.

#include "player/display/script/graphics/GraphicsObject.h"

#include "player/display/drawinglist/DrawingCommands.h"
#include "player/display/drawinglist/DrawingList.h"
#include "player/display/drawinglist/DrawingRecords.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/DisplayObject.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerClassInstances.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/classes/GraphicsStroke.h"
#include "scriptblocks/player/ids/BitmapDataIds.h"
#include "scriptblocks/player/ids/GraphicsBitmapFillIds.h"
#include "scriptblocks/player/ids/GraphicsEndFillIds.h"
#include "scriptblocks/player/ids/GraphicsGradientFillIds.h"
#include "scriptblocks/player/ids/GraphicsPathIds.h"
#include "scriptblocks/player/ids/GraphicsShaderFillIds.h"
#include "scriptblocks/player/ids/GraphicsSolidFillIds.h"
#include "scriptblocks/player/ids/GraphicsTrianglePathIds.h"
#include "scriptblocks/player/ids/MatrixIds.h"
#include "vm/builtins/vector/TypedVectorClass.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/telemetry/Telemetry.h"

#include <limits>

#include <initializer_list>
#include <vector>

namespace coreplayer {

using namespace qorex;
using namespace drawing;
namespace ids = qorex::scriptblocks::player::classes;

namespace {

// A node's matrix into the reading node's space, in twips.
struct Placement {
    // The defaults are the identity, which the tree walk starts from. A point maps to x' = a*x +
    // c*y + tx and y' = b*x + d*y + ty.
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Placement of(const render::MATRIX& m)
    {
        Placement p;
        if (m.isFloat()) {
            p.a = m.fl.a, p.b = m.fl.b, p.c = m.fl.c, p.d = m.fl.d;
        } else {
            // The fixed form has 16 fraction bits, so a stored 32768 becomes 0.5. The translation
            // is outside both forms and is taken as it is, in twips.
            p.a = m.fx.a / 65536.0, p.b = m.fx.b / 65536.0, p.c = m.fx.c / 65536.0, p.d = m.fx.d / 65536.0;
        }
        p.tx = m.tx;
        p.ty = m.ty;
        return p;
    }
    // 'inner' applied first, then this.
    Placement after(const Placement& inner) const
    {
        // The inner translation passes through this matrix before this one's own is added: with a
        // = 2 and tx = 100 here, an inner tx of 40 gives 2 * 40 + 100 = 180. Swapping the operands
        // would place nested children wrongly.
        return { a * inner.a + c * inner.b, b * inner.a + d * inner.b, a * inner.c + c * inner.d,
            b * inner.c + d * inner.d, a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty };
    }
    // A point in twips, mapped and given back in pixels.
    void map(double x, double y, double& outX, double& outY) const
    {
        outX = (a * x + c * y + tx) / 20;
        outY = (b * x + d * y + ty) / 20;
    }
};

// One writer serves the whole tree and appends to a single output vector, in the order the
// commands are read. The placement and the latest stroke belong to the list being written and are
// set anew by write(); the gathered outline is empty between lists because write() ends by
// flushing it.
class DataWriter {
public:
    DataWriter(PlayerToplevel* top, ObjectVectorObject* out) : m_top(top), m_core(*top->playerCore()), m_out(out) { }

    void write(const DrawingList& list, const Placement& place);

private:
    // The arguments go to the script class's constructor by position, so their order at the call
    // sites matters.
    OxmObject* make(uint32_t classId, std::initializer_list<Atom> args) { return constructPlayerClass(*m_top, classId, args); }
    void push(OxmObject* item) { Atom a = item->atom(); m_out->pushValues(1, &a); }
    Atom text(const char* s) { return m_core.strings().internConstantString(s)->toAtom(); }
    Atom number(double v) { return m_core.doubleToAtom(v); }
    template<class VectorClass, class T>
    Atom vectorOf(BuiltinClassId type, const std::vector<T>& values);
    Atom intVector(const std::vector<int32_t>& values);
    Atom numberVector(const std::vector<double>& values);
    // A script Matrix of a fill matrix record; 'scale' divides a..d.
    Atom matrix(const render::MATRIX* m, double scale);

    void step(int32_t command, std::initializer_list<double> twipsXY);
    void endOutline();
    void fill(const DrawingList& list, const Command& c);
    OxmObject* gradient(const DrawingList& list, const Command& c);
    OxmObject* bitmap(const DrawingList& list, const Command& c);
    OxmObject* stroke(const Command& c);
    // The x, y pairs of the path buffer's data in [start, end), mapped, in pixels.
    std::vector<double> points(const render::GraphicsPathBuffer& buffer, uint32_t start, uint32_t end) const;
    void path(const DrawingList& list, const Command& c);
    void triangles(const DrawingList& list, const Command& c);

    PlayerToplevel* m_top;
    PlayerOxmCore& m_core;
    ObjectVectorObject* m_out;
    Placement m_place;
    // The outline being gathered from moves, lines and curves.
    std::vector<int32_t> m_commands;
    std::vector<double> m_data;
    // The latest stroke, whose fill a line-style fill command sets.
    OxmObject* m_stroke = nullptr;
};

// The class closure is cast without a check, so 'type' must name the very class given as
// VectorClass. The vector is made at its final length and then filled by index.
template<class VectorClass, class T>
Atom DataWriter::vectorOf(BuiltinClassId type, const std::vector<T>& values)
{
    auto* v = static_cast<VectorClass*>(m_top->getBuiltinClass(type))->newVector(uint32_t(values.size()));
    for (uint32_t i = 0; i < values.size(); ++i)
        v->setAt(i, values[i]);
    return v->atom();
}

Atom DataWriter::intVector(const std::vector<int32_t>& values)
{
    return vectorOf<IntVectorClass>(BuiltinClassId::VectorInt, values);
}

Atom DataWriter::numberVector(const std::vector<double>& values)
{
    return vectorOf<DoubleVectorClass>(BuiltinClassId::VectorDouble, values);
}

// The record's matrix is combined with the current placement, so a child's fill comes out in the
// reading node's space, like its outline. The translation is always divided by 20 to give pixels;
// only a..d depend on 'scale'. With scale 20 a stored a of 20 becomes 1, with scale 1 it stays 20.
// A missing record gives a null matrix.
Atom DataWriter::matrix(const render::MATRIX* m, double scale)
{
    if (!m)
        return kNullObjectAtom;
    const Placement p = m_place.after(Placement::of(*m));
    return make(ids::Matrix::id, { number(p.a / scale), number(p.b / scale), number(p.c / scale), number(p.d / scale),
        number(p.tx / 20), number(p.ty / 20) })->atom();
}

// Adds one command and its points to the outline being gathered. The list must hold an even number
// of values, as the loop takes two at a time; a curve, for instance, adds one command and four
// numbers.
void DataWriter::step(int32_t command, std::initializer_list<double> twipsXY)
{
    m_commands.push_back(command);
    for (auto it = twipsXY.begin(); it != twipsXY.end(); it += 2) {
        double x, y;
        m_place.map(it[0], it[1], x, y);
        m_data.push_back(x);
        m_data.push_back(y);
    }
}

// Turns the gathered run into one GraphicsPath and empties both vectors, so the next run starts
// afresh. With nothing gathered it pushes nothing, which lets write() call it before every command
// that is not part of an outline.
void DataWriter::endOutline()
{
    if (m_commands.empty())
        return;
    push(make(ids::GraphicsPath::id, { intVector(m_commands), numberVector(m_data), text("evenOdd") }));
    m_commands.clear();
    m_data.clear();
}

OxmObject* DataWriter::gradient(const DrawingList& list, const Command& c)
{
    // A missing record counts as zero colours: the fill is still made, with three empty arrays.
    const render::GradientRecord* g = list.gradientRecord(c.word(Offset::kGradientRecord));
    const int32_t count = g ? g->count : 0;
    // Each value goes into its array as it is made: a box held only in
    // memory the collector does not scan would not survive the next one.
    const Atom none = kUndefinedAtom;
    OxmObject* colors = m_top->newArray(&none, 0);
    OxmObject* alphas = m_top->newArray(&none, 0);
    OxmObject* ratios = m_top->newArray(&none, 0);
    for (int32_t i = 0; i < count; ++i) {
        // The top byte of a stored colour is its alpha and the rest is the RGB value: 0x80ff0000
        // gives colour 0xff0000 and alpha 128 / 255, about 0.5.
        colors->setUintProperty(uint32_t(i), m_core.uintToAtom(g->colors[i] & 0xffffff));
        alphas->setUintProperty(uint32_t(i), number((g->colors[i] >> 24) / 255.0));
        ratios->setUintProperty(uint32_t(i), m_core.uintToAtom(g->ratios[i]));
    }
    const uint32_t options = c.word(Offset::kGradientOptions);
    const bool radial = c.half(Offset::kGradientKind) == 0;
    // Reflect is tested before repeat, and pad is what remains when neither bit is set.
    const char* spread = options & GradientOptions::kReflect ? "reflect"
                         : options & GradientOptions::kRepeat ? "repeat"
                                                              : "pad";
    // The matrix keeps its a..d unscaled here, unlike that of a bitmap fill. The focal point is
    // read from the options for a radial gradient alone; a linear one reports 0.
    return make(ids::GraphicsGradientFill::id,
        { text(radial ? "radial" : "linear"), colors->atom(), alphas->atom(), ratios->atom(),
            matrix(list.matrixRecord(c.word(Offset::kFillMatrix)), 1), text(spread),
            text(options & GradientOptions::kLinearRgb ? "linearRGB" : "rgb"),
            number(radial ? GradientOptions::focal(options) / 255.0 : 0) });
}

OxmObject* DataWriter::bitmap(const DrawingList& list, const Command& c)
{
    Atom data = kNullObjectAtom;
    if (BitmapDataRef* ref = list.bitmapRecord(c.word(Offset::kBitmapRef))) {
        // The 1 by 1 bitmap is just a shell that is then made to show the list's bitmap. If the
        // object is no drawing source, or showBitmapOf refuses, the data stays null and the fill
        // is still returned with its matrix and flags.
        OxmObject* made = make(ids::BitmapData::id, { m_core.intToAtom(1), m_core.intToAtom(1) });
        if (auto* source = dynamic_cast<DrawingBitmapSource*>(made); source && source->showBitmapOf(*ref))
            data = made->atom();
    }
    // Scale 20 takes the twips out of a..d, so a bitmap drawn at its natural size reads back with
    // a = 1. Repeat is the opposite of the stored clamp flag.
    return make(ids::GraphicsBitmapFill::id, { data, matrix(list.matrixRecord(c.word(Offset::kFillMatrix)), 20),
        booleanAtom(!c.byte(Offset::kBitmapClamp)), booleanAtom(c.byte(Offset::kBitmapSmooth) != 0) });
}

void DataWriter::fill(const DrawingList& list, const Command& c)
{
    OxmObject* item = nullptr;
    switch (c.kind()) {
    case kSolidFill: {
        // A solid fill marked as no fill reads back with the colour 0xffffffff in place of its
        // stored one.
        const uint32_t color = c.byte(Offset::kNoFill) ? 0xffffffffu : c.word(Offset::kSolidColor);
        // A stored alpha of 25500 is fully opaque: 12750 comes back as 0.5.
        item = make(ids::GraphicsSolidFill::id, { m_core.uintToAtom(color), number(c.half(Offset::kSolidAlpha) / 25500.0) });
        break;
    }
    case kGradientFill:
        item = gradient(list, c);
        break;
    case kBitmapFill:
        item = bitmap(list, c);
        break;
    default:
        // The shader of a fill has no script object to give back.
        item = make(ids::GraphicsShaderFill::id, { kNullObjectAtom, matrix(list.matrixRecord(c.word(Offset::kFillMatrix)), 1) });
        break;
    }
    // A fill meant for lines is not an item of its own. It replaces the fill of the latest stroke,
    // which is already in the output; since both refer to the same object, the change shows there.
    // Without a stroke earlier in this list the fill is left out.
    if (c.byte(Offset::kLineFill)) {
        if (m_stroke)
            scriptblocks::player::GraphicsStrokeSlots::set_fill(m_stroke, item);
        return;
    }
    push(item);
}

OxmObject* DataWriter::stroke(const Command& c)
{
    const uint16_t flags = c.half(Offset::kStyleFlags);
    // The scale mode is a field of several bits, so the masked value is compared as a whole and
    // not tested bit by bit.
    const uint16_t scale = flags & Style::kScaleMask;
    const char* scaleMode = scale == Style::kScaleVertical ? "vertical"
                            : scale == Style::kScaleHorizontal ? "horizontal"
                            : scale == Style::kScaleNone ? "none"
                                                           : "normal";
    // Every bit of a cap pattern must be set for it to match, and square is tried before none.
    // Flags that match neither mean round caps.
    const char* caps = (flags & Style::kCapsSquare) == Style::kCapsSquare ? "square"
                       : (flags & Style::kCapsNone) == Style::kCapsNone ? "none"
                                                                         : "round";
    const bool miter = flags & Style::kJoinMiter;
    // The miter bit wins over the bevel bit when both are set.
    const char* joints = miter ? "miter" : flags & Style::kJoinBevel ? "bevel" : "round";
    const bool noLine = c.byte(Offset::kNoLine);
    // A style without a line is told by a NaN thickness and a null fill. Otherwise the width is in
    // twips, so 30 gives 1.5 pixels.
    const double thickness = noLine ? std::numeric_limits<double>::quiet_NaN() : c.half(Offset::kWidth) / 20.0;
    Atom fill = kNullObjectAtom;
    // A visible line starts with its own solid colour as fill; a gradient, bitmap or shader
    // command for lines that follows overrides it through fill().
    if (!noLine)
        fill = make(ids::GraphicsSolidFill::id,
            { m_core.uintToAtom(c.word(Offset::kLineColor)), number(c.half(Offset::kLineAlpha) / 25500.0) })->atom();
    // The miter limit is stored in 256ths, so 768 gives 3. Other joints report 3 whatever the
    // record holds.
    return make(ids::GraphicsStroke::id, { number(thickness), booleanAtom(flags & Style::kPixelHinting), text(scaleMode),
        text(caps), text(joints), number(miter ? c.half(Offset::kMiter) / 256.0 : 3.0), fill });
}

std::vector<double> DataWriter::points(const render::GraphicsPathBuffer& buffer, uint32_t start, uint32_t end) const
{
    std::vector<double> out;
    // Comparing i + 1 keeps a lone last value from being read as a pair: for the range 0 to 5 the
    // pairs at 0 and 2 are taken and the value at 4 is not. It also avoids subtracting from an
    // unsigned end that may be zero. The second test stops at the end of the buffer.
    for (uint32_t i = start; i + 1 < end && i + 1 < buffer.data().size(); i += 2) {
        double x, y;
        m_place.map(buffer.data()[i], buffer.data()[i + 1], x, y);
        out.push_back(x);
        out.push_back(y);
    }
    return out;
}

void DataWriter::path(const DrawingList& list, const Command& c)
{
    const render::GraphicsPathBuffer* buffer = list.pathBuffer();
    if (!buffer)
        return;
    const render::PathEntry e = DrawingList::pathEntry(c);
    // Each entry ends with a move the list adds to close its last sub-path.
    std::vector<int32_t> commands;
    // Stopping one short leaves out that closing move, so a path of move, line, line, stored with
    // a fourth command, comes back with three.
    for (uint32_t i = e.commands.start; i + 1 < e.commands.end; ++i)
        commands.push_back(int32_t(buffer->commands()[i]));
    // The closing move's x and y are the last two numbers of the entry and must be dropped
    // together with its command, or commands and data would no longer match.
    const std::vector<double> data = points(*buffer, e.data.start, e.data.end - 2);
    push(make(ids::GraphicsPath::id, { intVector(commands), numberVector(data), text(e.winding == 2 ? "nonZero" : "evenOdd") }));
}

void DataWriter::triangles(const DrawingList& list, const Command& c)
{
    const render::GraphicsPathBuffer* buffer = list.pathBuffer();
    if (!buffer)
        return;
    const render::TrianglesEntry e = DrawingList::trianglesEntry(c);
    const std::vector<double> vertices = points(*buffer, e.vertices.start, e.vertices.end);
    // Triangle indices are kept in the buffer's command array, which paths share, so the entry's
    // range is what tells them apart.
    std::vector<int32_t> indices(buffer->commands().begin() + e.indices.start, buffer->commands().begin() + e.indices.end);
    // Texture values are copied as stored. They are not positions in the node's space, so neither
    // the placement nor the division by 20 applies.
    std::vector<double> uvt(buffer->uvt().begin() + e.uvt.start, buffer->uvt().begin() + e.uvt.end);
    const char* culling = e.culling > 0 ? "positive" : e.culling < 0 ? "negative" : "none";
    // An entry without indices or texture values gives null and not an empty vector, matching the
    // null a caller may pass to drawTriangles.
    push(make(ids::GraphicsTrianglePath::id, { numberVector(vertices),
        indices.empty() ? kNullObjectAtom : intVector(indices), uvt.empty() ? kNullObjectAtom : numberVector(uvt),
        text(culling) }));
}

// Reads one list from its start. Moves, lines and curves are only gathered; any other command but
// a marker first closes the gathered outline and then adds its own object.
void DataWriter::write(const DrawingList& list, const Placement& place)
{
    m_place = place;
    // Without this reset a line fill early in this list could change the last stroke of the node
    // written before.
    m_stroke = nullptr;
    Command c;
    // The loop has no step of its own: read() moves the offset on to the next command and returns
    // false at the end.
    for (uint32_t offset = 0; list.read(offset, c);) {
        const uint8_t kind = c.kind();
        auto at = [&](int o) { return double(c.coordinate(o)); };
        switch (kind) {
        case kMove:
            // A hidden move adds no command and leaves the gathered outline open.
            if (!c.byte(Offset::kHidden))
                step(1, { at(4), at(8) });
            continue;
        case kLine:
            step(2, { at(4), at(8) });
            continue;
        case kCurve:
            // The coordinates lie four bytes apart, x before y, so a curve has its control point
            // at 4 and 8 and its anchor at 12 and 16.
            step(3, { at(4), at(8), at(12), at(16) });
            continue;
        case kCubic:
            step(6, { at(4), at(8), at(12), at(16), at(20), at(24) });
            continue;
        case kMarker:
            // Skipping the marker here, and not after the switch, keeps it from splitting an
            // outline into two paths.
            continue;
        default:
            break;
        }
        // The outline was drawn before this command, so it has to be pushed before the command's
        // object. For move, line, end fill the output is a path and then the end fill.
        endOutline();
        if (isFill(kind)) {
            fill(list, c);
        } else if (kind == kLineStyle) {
            m_stroke = stroke(c);
            push(m_stroke);
        } else if (kind == kEndFill) {
            push(make(ids::GraphicsEndFill::id, {}));
        } else if (kind == kPath) {
            path(list, c);
        } else if (kind == kTriangles) {
            triangles(list, c);
        }
    }
    // An outline at the very end has no later command to close it and would otherwise run into the
    // next node's drawing.
    endOutline();
}

// Writes a node before its children, and the children in sibling order. 'owner' is passed down
// unchanged, so access is judged at every depth for the code of the object that was asked.
void writeTree(DataWriter& writer, SObject* node, const Placement& place, bool recurse, const PlayerCodeContext* owner)
{
    // A node without a drawing adds nothing itself, but its children are still visited.
    if (const DrawingList* list = node->drawingList())
        writer.write(*list, place);
    if (!recurse)
        return;
    for (SObject* child = node->firstChild(); child; child = child->nextSibling()) {
        const DisplayObject* object = DisplayObject::ofNode(child);
        if (!object || !EventDispatcherObject::mayAccess(owner, object->origin()))
            continue;
        // The child's matrix is applied first and the way up to the reading node after it, so each
        // level needs just its parent's placement.
        writeTree(writer, child, place.after(Placement::of(child->matrix())), true, owner);
    }
}

} // namespace

void GraphicsObject::nativeGetGraphicsData(OxmObject* ret, bool recurse)
{
    // The result is appended to the caller's object vector, and elements already in it stay. A
    // null or different object, or an owner without a node, ends the call with nothing written.
    ObjectVectorObject* out = ret ? ObjectVectorObject::fromAtom(ret->atom()) : nullptr;
    SObject* n = node();
    if (!out || !n)
        return;
    TelemetrySpan span(top()->playerCore()->telemetry(), ".as.readGraphicsData");
    DataWriter writer(top(), out);
    // The walk starts from the identity and not from the node's own matrix, so coordinates come
    // out in the node's own space, unaffected by where it is placed.
    writeTree(writer, n, Placement {}, recurse, m_owner->origin());
}

} // namespace coreplayer
