// DisplayObject's rendering properties (bitmap caching, opaque background,
// scroll rectangle, scale-nine grid, blend mode, filters, transform) and
// its side of the node's 3D transform. Most of them live in the node's
// cached-surface record, made on first need; every setter marks the node
// changed so that the renderer rebuilds the surface.

#include "player/display/script/objects/DisplayObject.h"

#include "base/Saturating.h"
#include "gc/collector/GC.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/DisplayGeometry.h"
#include "player/display/script/objects/TransformObject.h"
#include "player/display/script/objects/TransformValues.h"
#include "player/display/surface/RenderSurface.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "render/bitmaps/filters/FilterEffect.h"
#include "render/bitmaps/filters/ShaderEffect.h"
#include "player/filters/script/FilterObjects.h"
#include "player/geom/script/Matrix3DNatives.h"
#include "player/geom/script/RectangleConversion.h"
#include "render/raster/projection3d/Projection3D.h"
#include "scriptblocks/player/classes/Rectangle.h"
#include "scriptblocks/player/ids/BevelFilterIds.h"
#include "scriptblocks/player/ids/BlurFilterIds.h"
#include "scriptblocks/player/ids/ColorMatrixFilterIds.h"
#include "scriptblocks/player/ids/ConvolutionFilterIds.h"
#include "scriptblocks/player/ids/DisplacementMapFilterIds.h"
#include "scriptblocks/player/ids/DropShadowFilterIds.h"
#include "scriptblocks/player/ids/GlowFilterIds.h"
#include "scriptblocks/player/ids/GradientBevelFilterIds.h"
#include "scriptblocks/player/ids/GradientGlowFilterIds.h"
#include "scriptblocks/player/ids/ShaderFilterIds.h"
#include "scriptblocks/player/ids/TransformIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <cmath>
#include <iterator>
#include <string>

namespace coreplayer {

using namespace qorex;
namespace ids = qorex::scriptblocks::player;

namespace {

// Blend-mode names by code; 0 "opaque" is accepted but reads null.
constexpr const char* kBlendModeNames[] = {"opaque", "normal", "layer", "multiply", "screen", "lighten",
                                           "darken", "difference", "add", "subtract", "invert", "alpha",
                                           "erase", "overlay", "hardlight", "shader"};
// Index of the last name in the table above. Both blend mode accessors bound their index by it, so
// the table and this value must change together.
constexpr uint8_t kLastBlendMode = 15;

// Marks the node for the renderer and records that script has touched it. Setters that need only
// one of the two marks make that call themselves.
void changed(SObject* node)
{
    node->modify(SObject::kChanged);
    node->setFlags(SObject::kScriptMoved);
}

// Asks for the surface to be drawn anew and its cached copy replaced. It leaves the node alone, so
// callers also mark the node changed.
void setRebuild(RenderSurface* surface)
{
    surface->setRepaint(true);
    surface->setCacheDirty(true);
}

// Raises a flag for the whole display tree, not for one node. A node without a player has no tree
// to tell and is passed over.
void noteSurfaceEffects(SObject* node)
{
    if (CorePlayer* player = node->player())
        displayTreeOf(*player).hasCachedSurfaceContent = true;
}

// Integer division drops the fraction toward zero: at 20 twips to a pixel, 39 gives 1 and -39
// gives -1.
int32_t twipsToPixels(int32_t twips) { return twips / kTwipsPerPixel; }

// The script class of a node's effect; 0 for a kind without one here.
uint32_t filterClassOf(render::FilterId id)
{
    switch (id) {
    case render::FilterId::DropShadow: return ids::classes::DropShadowFilter::id;
    case render::FilterId::Blur: return ids::classes::BlurFilter::id;
    case render::FilterId::Glow: return ids::classes::GlowFilter::id;
    case render::FilterId::Bevel: return ids::classes::BevelFilter::id;
    case render::FilterId::GradientGlow: return ids::classes::GradientGlowFilter::id;
    case render::FilterId::GradientBevel: return ids::classes::GradientBevelFilter::id;
    case render::FilterId::ColorMatrix: return ids::classes::ColorMatrixFilter::id;
    case render::FilterId::Convolution: return ids::classes::ConvolutionFilter::id;
    case render::FilterId::DisplacementMap: return ids::classes::DisplacementMapFilter::id;
    case render::FilterId::Shader: return ids::classes::ShaderFilter::id;
    default: return 0;
    }
}

// The Shader of a shader effect among 'shaders' (the object's Array of
// them); null when it is not there.
OxmObject* shaderOf(const render::ShaderEffect& effect, OxmObject* shaders)
{
    // Matches by address and returns the Array's entry. A null 'shaders' counts as empty.
    const uint32_t count = shaders ? shaders->getLengthProperty() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        Atom shader = shaders->getUintProperty(i);
        if (isObjectAtom(shader) && atomPointer<OxmObject>(shader) == effect.shader())
            return atomPointer<OxmObject>(shader);
    }
    return nullptr;
}

// A new script filter object holding the effect's parameters; null for a
// kind without a script class here, and for a shader effect whose Shader is
// not among 'shaders'. A shader effect's Shader goes through the filter's
// setter, so a Shader whose data was taken away since raises 2171.
OxmObject* newFilterObject(PlayerToplevel* top, const render::FilterEffect& effect, OxmObject* shaders)
{
    // A null result makes get_filters leave the effect out of its Array.
    const uint32_t classId = filterClassOf(effect.filterId());
    if (!classId)
        return nullptr;
    ClassClosure* cls = top->playerClass(classId);
    // The class goes first as receiver and is not counted in argc; the second slot is passed only
    // for a shader effect.
    Atom argv[2] = {cls->atom(), kNullObjectAtom};
    int32_t argc = 0;
    if (effect.filterId() == render::FilterId::Shader) {
        OxmObject* shader = shaderOf(static_cast<const render::ShaderEffect&>(effect), shaders);
        if (!shader)
            return nullptr;
        argv[1] = shader->atom();
        argc = 1;
    }
    // The filter is constructed first and takes the effect's parameters afterwards, so they
    // replace what the constructor set.
    auto* made = static_cast<BitmapFilterObject*>(atomPointer<OxmObject>(cls->construct(argc, argv)));
    made->assignEffect(effect);
    return made;
}

// Gives null both for a non-object and for an object of another class, so set_filters has a single
// test for a wrong element.
BitmapFilterObject* asFilter(Atom value)
{
    if (!isObjectAtom(value))
        return nullptr;
    return dynamic_cast<BitmapFilterObject*>(atomPointer<OxmObject>(value));
}

} // namespace

RenderSurface* DisplayObject::ensureCachedSurface()
{
    // A missing node is the only case that returns null, so setters that have tested m_node use
    // the result without a further check.
    if (!m_node)
        return nullptr;
    if (RenderSurface* own = m_node->aux().cacheSurface)
        return own;
    auto* made = new RenderSurface(m_node->getDisplayList(), m_node->player());
    m_node->setCacheSurface(made);
    made->release();   // the node holds the one reference
    return made;
}

// ---- cacheAsBitmap ----

// Set by script, or implied by filters (a placement may leave the option on
// over an empty list) or by a 3D transform: both draw through a surface.
bool DisplayObject::get_cacheAsBitmap()
{
    if (!m_node)
        return false;
    if (m_node->is3D())
        return true;
    // The filters option alone is not enough; the list must also hold at least one effect.
    const RenderSurface* own = m_node->aux().cacheSurface;
    return own
        && (own->cacheAsBitmap() || ((own->options() & RenderSurface::kFiltersOption) && own->filters().count() > 0));
}

void DisplayObject::set_cacheAsBitmap(bool value)
{
    if (!m_node)
        return;
    // Turning caching on may create the surface; turning it off only looks for one, so nothing is
    // allocated just to store false.
    RenderSurface* own = value ? ensureCachedSurface() : m_node->aux().cacheSurface;
    // Compares with the surface's own setting, not with the getter. On a node that reads true only
    // because of its filters, writing false ends here and the property still reads true.
    if (!own || own->cacheAsBitmap() == value)
        return;
    own->setCacheAsBitmap(value);
    if (value)
        noteSurfaceEffects(m_node);
    m_node->modify(SObject::kChanged);
    setRebuild(own);
}

OxmObject* DisplayObject::get_cacheAsBitmapMatrix()
{
    const CacheAsBitmapRecord* record = m_node ? m_node->aux().cacheAsBitmap : nullptr;
    // Script gets a new Matrix on each read; to change the node's matrix it has to assign one
    // back.
    return record ? newScriptMatrix(top(), record->matrix) : nullptr;
}

void DisplayObject::set_cacheAsBitmapMatrix(OxmObject* value)
{
    if (!m_node)
        return;
    if (!value) {
        m_node->setCacheAsBitmapMatrix(nullptr);
        return;
    }
    render::MATRIX m, inverse;
    scriptMatrixToMATRIX(value, m_node->usesFloatMatrices(), m);
    // The inverse is computed only to learn whether it exists. A matrix that flattens the plane,
    // such as one with a and b both 0, has none: the stored matrix is cleared before the error is
    // raised, so the earlier one does not survive a failed assignment.
    if (!render::MATRIX::invert(m, inverse, m_node->usesFloatMatrices())) {
        m_node->setCacheAsBitmapMatrix(nullptr);
        top()->throwArgumentError(kInvalidParameter);
    }
    m_node->setCacheAsBitmapMatrix(&m);
}

// ---- opaqueBackground ----

Atom DisplayObject::get_opaqueBackground()
{
    const RenderSurface* own = m_node ? m_node->aux().cacheSurface : nullptr;
    // The option bit, not the colour, tells whether there is a background, so black is distinct
    // from none.
    if (!own || !(own->options() & RenderSurface::kOpaqueBackgroundOption))
        return kNullObjectAtom;
    // Drops the alpha byte that the setter added: a stored 0xff336699 reads 0x336699.
    return core()->intToAtom(int32_t(own->opaqueColour() & 0xffffffu));
}

void DisplayObject::set_opaqueBackground(Atom value)
{
    if (!m_node)
        return;
    // Clearing takes away the option bit and leaves the old colour in the surface, where the
    // getter no longer looks. A node without a surface has nothing to clear, and none is made.
    if (isNullOrUndefinedAtom(value)) {
        if (RenderSurface* own = m_node->aux().cacheSurface) {
            own->setOptions(own->options() & ~RenderSurface::kOpaqueBackgroundOption);
            m_node->modify(SObject::kChanged);
            setRebuild(own);
        }
    } else {
        // Only the low 24 bits count, and the background is stored fully opaque: 0x80336699
        // becomes 0x336699 and is kept as 0xff336699.
        const uint32_t colour = uint32_t(core()->atomToInt32(value)) & 0xffffffu;
        RenderSurface* own = ensureCachedSurface();
        own->setOptions(own->options() | RenderSurface::kOpaqueBackgroundOption);
        own->setOpaqueColour(0xff000000u | colour);
        noteSurfaceEffects(m_node);
        m_node->modify(SObject::kChanged);
        setRebuild(own);
    }
    m_node->setFlags(SObject::kScriptMoved);
}

// ---- scrollRect ----

OxmObject* DisplayObject::get_scrollRect()
{
    const RenderSurface* own = m_node ? m_node->aux().cacheSurface : nullptr;
    if (!own || !(own->options() & RenderSurface::kScrollRectOption))
        return nullptr;
    // The setter stores whole pixels times the twips factor, so the division back loses nothing.
    const RenderSurface::ScrollRect& r = own->scrollRect();
    return newScriptRectangle(top(), twipsToPixels(r.x), twipsToPixels(r.y), twipsToPixels(r.width),
                              twipsToPixels(r.height));
}

void DisplayObject::set_scrollRect(OxmObject* value)
{
    if (!m_node)
        return;
    if (value) {
        // This rectangle is in whole pixels; it is scaled to twips only when stored below.
        render::SRECT r = rectangleToSRECT(top(), value);
        // A negative width or height becomes 0: the right and bottom edges are pulled up to the
        // left and top ones.
        r.xmax = std::max(r.xmax, r.xmin);
        r.ymax = std::max(r.ymax, r.ymin);
        RenderSurface* own = ensureCachedSurface();
        // Tested before the option is set, since switching scrolling on needs a rebuild even if
        // the size equals the one left from earlier use.
        if (!(own->options() & RenderSurface::kScrollRectOption))
            setRebuild(own);
        own->setOptions(own->options() | RenderSurface::kScrollRectOption);
        noteSurfaceEffects(m_node);
        RenderSurface::ScrollRect stored = own->scrollRect();
        // Only a new size makes the surface stale. Moving the same window, say from x 0 to x 5,
        // stores 100 twips and keeps the cached surface, so scrolling does not force a rebuild.
        const int32_t width = (r.xmax - r.xmin) * kTwipsPerPixel, height = (r.ymax - r.ymin) * kTwipsPerPixel;
        if (width != stored.width || height != stored.height)
            setRebuild(own);
        stored = {r.xmin * kTwipsPerPixel, r.ymin * kTwipsPerPixel, width, height};
        own->setScrollRect(stored);
    } else if (RenderSurface* own = m_node->aux().cacheSurface; own && (own->options() & RenderSurface::kScrollRectOption)) {
        // The stored rectangle stays behind; without the option bit the getter returns null.
        own->setOptions(own->options() & ~RenderSurface::kScrollRectOption);
        setRebuild(own);
    }
    // Reached on each path with a node, so a pure move, which rebuilds nothing, is still drawn.
    changed(m_node);
}

// ---- scale9Grid ----

OxmObject* DisplayObject::get_scale9Grid()
{
    // An empty grid stands for no grid; it is also what the setter stores for null.
    if (!m_node || m_node->aux().scale9Grid.isEmpty())
        return nullptr;
    const render::SRECT& g = m_node->aux().scale9Grid;
    // The edges and sizes are cut to whole pixels, so a grid set at x 1.5 is kept as 30 twips but
    // reads 1.
    return newScriptRectangle(top(), twipsToPixels(g.xmin), twipsToPixels(g.ymin), twipsToPixels(g.xmax - g.xmin),
                              twipsToPixels(g.ymax - g.ymin));
}

void DisplayObject::set_scale9Grid(OxmObject* value)
{
    if (!m_node)
        return;
    if (!value) {
        // The empty rectangle is the value the getter reports as null.
        m_node->setScale9Grid(render::SRECT());
        changed(m_node);
        return;
    }
    using S = ids::RectangleSlots;
    const double x = S::get_x(value), y = S::get_y(value), w = S::get_width(value), h = S::get_height(value);
    // Rounded to nearest even, then saturated (NaN 0).
    auto twips = [](double pixels) { return base::saturatingToInt32(std::nearbyint(pixels * kTwipsPerPixel)); };
    // The fields run xmin, xmax, ymin, ymax. Rounding half to even makes 0.125 pixels (2.5 twips)
    // 2 and 0.375 pixels (7.5 twips) 8. The grid is stored and the node marked before the check
    // below, so they stay in effect when the error is raised: x 10 with width 0 gives both edges
    // 200 and raises.
    const render::SRECT grid {twips(x), twips(x + w), twips(y), twips(y + h)};
    m_node->setScale9Grid(grid);
    changed(m_node);
    // A flat or inverted grid cannot divide the node.
    if (!(grid.xmin < grid.xmax && grid.ymin < grid.ymax))
        top()->throwArgumentError(kInvalidParameter);
}

// ---- blendMode ----

String* DisplayObject::get_blendMode()
{
    if (!m_node)
        return nullptr;
    const uint8_t code = m_node->aux().blendMode;
    // Code 0 and codes past the table read null, which also keeps the index below within the
    // table.
    if (code < 1 || code > kLastBlendMode)
        return nullptr;
    return core()->strings().internConstantString(kBlendModeNames[code]);
}

void DisplayObject::set_blendMode(String* value)
{
    // The name is checked before the node, so a null or unknown mode raises even on an object
    // without one.
    requireArgument(value, "blendMode");
    StringUtf8Copy text(value);
    const std::string name(text.data(), size_t(text.length()));
    uint8_t code = 0;
    // The code is the name's position: "multiply" stops at 3. An unknown name runs through to 16,
    // one past the last, which the test below rejects. The comparison is exact, so case matters.
    while (code <= kLastBlendMode && name != kBlendModeNames[code])
        ++code;
    if (code > kLastBlendMode)
        top()->throwArgumentError(kNotAcceptedValue, core()->strings().internConstantString("blendMode"));
    if (!m_node)
        return;
    // Writing the current mode again does not mark the node changed, though the script flag is
    // still set.
    if (m_node->aux().blendMode != code) {
        m_node->setBlendMode(code);
        m_node->modify(SObject::kChanged);
    }
    m_node->setFlags(SObject::kScriptMoved);
}

// ---- filters ----

OxmObject* DisplayObject::get_filters()
{
    if (!m_node)
        return nullptr;
    // The Array and its filters are built anew on each read, so editing them has no effect on the
    // node until the Array is assigned back.
    OxmObject* array = top()->newArray(nullptr, 0);
    const RenderSurface* own = m_node ? m_node->aux().cacheSurface : nullptr;
    if (!own)
        return array;
    uint32_t index = 0;
    // The index moves only when a filter was made, so an effect that is left out leaves no hole in
    // the Array.
    for (render::FilterEffect* e = own->filters().head(); e; e = e->nextInList()) {
        if (OxmObject* made = newFilterObject(top(), *e, m_filterShaders.get()))
            array->setUintProperty(index++, made->atom());
    }
    return array;
}

void DisplayObject::set_filters(OxmObject* value)
{
    if (!m_node)
        return;
    // Null on a node without a surface has nothing to clear and ends here; null on one with a
    // surface empties the list.
    RenderSurface* own = value ? ensureCachedSurface() : m_node->aux().cacheSurface;
    if (!own)
        return;
    render::FilterEffectList& list = own->filters();
    // The effects and the Array of their Shaders are emptied together, as newFilterObject looks up
    // each shader effect in that Array.
    list.clear();
    m_filterShaders.set(gc(), this, nullptr);
    // The effect names its Shader (an OxmObject) by address only; the filter
    // being appended holds it, and from here the Array does.
    auto keepShader = [&](const render::ShaderEffect& e) {
        if (!e.shader())
            return;
        // The Array is made at the first Shader, so objects with only plain filters carry none.
        if (!m_filterShaders)
            m_filterShaders.set(gc(), this, top()->newArray(nullptr, 0));
        // Appends at the end without looking for duplicates; a Shader used by two filters is
        // listed twice, and shaderOf returns the first match.
        OxmObject* shaders = m_filterShaders.get();
        const OxmObject* shader = static_cast<const OxmObject*>(e.shader());
        shaders->setUintProperty(shaders->getLengthProperty(), shader->atom());
    };
    // Runs on both the normal and the error path, so the surface options match the list even when
    // an element is refused halfway.
    auto finish = [&] {
        noteSurfaceEffects(m_node);
        // The option follows the list's count: an empty Array, or one whose filters gave no
        // effect, switches it off.
        own->setOptions(list.count() ? own->options() | RenderSurface::kFiltersOption
                                     : own->options() & ~RenderSurface::kFiltersOption);
        own->setOptionsChanged(true);
        own->setFilterFlags(own->filterFlags() | RenderSurface::kFiltersReplaced);
        setRebuild(own);
        changed(m_node);
    };
    if (value) {
        const uint32_t length = value->getLengthProperty();
        for (uint32_t i = 0; i < length; ++i) {
            BitmapFilterObject* filter = asFilter(value->getUintProperty(i));
            // Filters before the wrong element stay applied: for a blur, a number and a glow, the
            // node ends with the blur and the error is raised.
            if (!filter) {
                finish();
                top()->throwArgumentError(kIncorrectType, core()->strings().internConstantString("0"),
                                          core()->strings().internConstantString("Filter"));
            }
            // A filter that yields no effect is skipped without an error.
            render::FilterEffect* effect = filter->prepare()->effect();
            if (!effect)
                continue;
            // The list links its effects to one another, so it takes a clone; the filter object
            // keeps its own effect and can be given to several display objects.
            list.append(effect->clone());
            if (effect->filterId() == render::FilterId::Shader)
                keepShader(static_cast<const render::ShaderEffect&>(*effect));
        }
    }
    finish();
}

// ---- transform ----

TransformObject* DisplayObject::get_transform()
{
    if (!m_node)
        return nullptr;
    // Constructs a Transform with this object as its one argument, so the result refers to this
    // object; each read gives a new one.
    ClassClosure* cls = top()->playerClass(ids::classes::Transform::id);
    Atom argv[2] = {cls->atom(), atom()};
    return static_cast<TransformObject*>(atomPointer<OxmObject>(cls->construct(1, argv)));
}

void DisplayObject::set_transform(TransformObject* value)
{
    // Raises on null even when this object has no node; a Transform without a node is ignored.
    requireArgument(value, "transform");
    SObject* other = value->node();
    if (!m_node || !other)
        return;
    m_node->matrix() = other->matrix();
    // The scale and rotation values derive from the matrix, so they are computed again once it has
    // been replaced.
    m_node->recomputeScaleAndRotation();
    if (other->is3D()) {
        if (Surface3D* data = ensure3DData(m_node, true)) {
            // Only the matrix is copied. What was derived from the old one is invalidated, or the
            // node would go on using outdated components.
            data->matrix = surface3DOf(other)->matrix;
            data->invalidateComponents();
            data->matrixValid = false;
        }
        // A Matrix3D held by script has to take up the new values from the node. A perspective
        // projection is copied only when the source is not 3D.
        if (m_matrix3D)
            m_matrix3D->pullFromOwner();
    } else if (const render::Projection3D* projection = other->aux().projection) {
        m_node->setPerspectiveProjection(projection);
    }
    m_node->setColorTransform(other->aux().colorTransform);
    changed(m_node);
}

// ---- The node's 3D transform ----

void DisplayObject::attachMatrix3D(Matrix3DObject* matrix)
{
    // Attaching the same object again must stop here, before its owner is cleared.
    if (m_matrix3D == matrix)
        return;
    if (m_matrix3D)
        m_matrix3D->setOwner(nullptr);
    // The barrier stores the pointer and tells the collector about it; a plain assignment could
    // let an incremental collection miss the new reference. The previous matrix has been told by
    // now that it has no owner, so its later changes do not come here.
    KKgc::GC::writeBarrier(gc(), this, &m_matrix3D, matrix);
    if (matrix)
        matrix->setOwner(this);
}

void DisplayObject::drop3D()
{
    // The script's Matrix3D is detached first, and even when there is no surface, so it no longer
    // names this object as owner once the record is gone.
    attachMatrix3D(nullptr);
    RenderSurface* own = m_node ? m_node->aux().cacheSurface : nullptr;
    if (!own || !own->surface3D())
        return;
    // The record and its active bits go together, and the surface is then redrawn as a flat one.
    own->dropSurface3D();
    own->setThreeDFlags(own->threeDFlags() & ~RenderSurface::k3DActiveBits);
    own->setRepaint(true);
    own->setCacheDirty(true);
    m_node->modify(SObject::kChanged);
}

render::Matrix44* DisplayObject::matrix3DRecord()
{
    // The pointer leads into the node's own 3D record, so it must not be kept across drop3D.
    // Whoever writes through it has to call matrix3DChanged afterwards.
    Surface3D* data = m_node ? surface3DOf(m_node) : nullptr;
    return data ? &data->matrix : nullptr;
}

void DisplayObject::matrix3DChanged()
{
    // Does nothing for a node without 3D data. Where there is data it belongs to the cached
    // surface, so that surface is used below without a null test.
    if (Surface3D* data = m_node ? surface3DOf(m_node) : nullptr) {
        data->invalidateComponents();
        data->matrixValid = false;
        m_node->aux().cacheSurface->setCacheDirty(true);
        changed(m_node);
    }
}

render::Projection3D* DisplayObject::ownProjection(bool markChanged)
{
    if (!m_node)
        return nullptr;
    // For a caller about to write to the projection: the node is marked before the pointer is
    // returned, and even if it turns out to be null.
    if (markChanged)
        m_node->modify(SObject::kChanged);
    return m_node->aux().projection;
}

bool DisplayObject::projectionFrame(int32_t& width, int32_t& height, int32_t& antialias, render::MATRIX& pixelToStage)
{
    // Without a list the result is false and the output parameters keep their values.
    DisplayList* list = m_node ? m_node->getDisplayList() : nullptr;
    if (!list)
        return false;
    // The stage rectangle the list's default projection was centred on.
    const render::Projection3D& stage = list->defaultProjection();
    antialias = list->antialiasFactor();
    // A factor of 0 or less divides as 1, while the caller still receives the raw value in
    // 'antialias'.
    const int32_t aa = antialias > 0 ? antialias : 1;
    // The half size counts device samples, so it is doubled, scaled to twips and divided by the
    // factor: a halfWidth of 1100 at factor 4 gives 1100 * 2 * 20 / 4 = 11000 twips, or 550
    // pixels. Dividing last keeps the integer rounding small.
    width = stage.halfWidth * 2 * kTwipsPerPixel / aa;
    height = stage.halfHeight * 2 * kTwipsPerPixel / aa;
    m_node->pixelToStageMatrix(pixelToStage);
    return true;
}

KKgc::GCTraceableObject* DisplayObject::traced() { return this; }

} // namespace coreplayer
