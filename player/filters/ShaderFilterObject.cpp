/*
 * Holds a script shader and the render effect that runs it, and moves values between the two and
 * the script properties. Assigning the shader checks that it has byte code and stores it with a
 * null program; prepare later compiles that byte code and gives the program to the effect. The
 * checks depend on the throw calls not returning, because the lines after them use the pointers
 * just tested.
 */
#include "player/filters/PlayerFilterObjects.h"

#include "player/display/script/objects/TransformValues.h"
#include "player/filters/FilterShader.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/geom/script/RectangleConversion.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

namespace coreplayer {

using namespace qorex;

namespace {

PlayerToplevel* topOf(OxmObject* self) { return static_cast<PlayerToplevel*>(self->toplevel()); }

} // namespace

// The effect runs its program with instances from this core's pool.
ShaderFilterObject::ShaderFilterObject(DispatchTable* ivtable, OxmObject* delegate)
    : BitmapFilterObject(ivtable, delegate), m_effect(core())
{
}

bool ShaderFilterObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    BitmapFilterObject::gcTrace(gc, cursor);
    // The base class knows nothing of m_shader, so its reference has to be reported here.
    gc->markPointer(m_shader.get());
    return false;
}

// FilterShader is not derived from OxmObject, so this is a cross-cast that needs the run-time
// type. A null m_shader gives null too.
FilterShader* ShaderFilterObject::filterShader() const { return dynamic_cast<FilterShader*>(m_shader.get()); }

BitmapFilterObject* ShaderFilterObject::prepare()
{
    FilterShader* shader = filterShader();
    if (!shader || !shader->hasByteCode())
        topOf(this)->throwArgumentError(kNoByteCode);
    render::ShaderProgramData* program = shader->compileForFilter();
    if (!program)
        topOf(this)->throwArgumentError(kInvalidParameter);
    m_effect.setShader(m_shader.get(), program);
    // compileForFilter handed over one reference. It is dropped only after the effect has been
    // given the program, since the other order could free the program first.
    program->release();
    return this;
}

void ShaderFilterObject::copyEffect(const render::FilterEffect& from)
{
    // The cast is unchecked, so the caller must pass a ShaderEffect.
    const auto& e = static_cast<const render::ShaderEffect&>(from);
    m_effect.setShader(m_shader.get(), e.program());
    m_effect.leftExtension = e.leftExtension;
    m_effect.rightExtension = e.rightExtension;
    m_effect.topExtension = e.topExtension;
    m_effect.bottomExtension = e.bottomExtension;
}

Atom ShaderFilterObject::get_shader() { return m_shader ? m_shader->atom() : kNullObjectAtom; }

void ShaderFilterObject::set_shader(Atom value)
{
    PlayerToplevel* top = topOf(this);
    if (isNullOrUndefinedAtom(value))
        top->throwArgumentError(kNullParameter, core()->strings().newStringLatin1("shader"));
    // A primitive such as the number 5 becomes a null pointer here, so it ends in the same
    // TypeError as an object of the wrong class.
    auto* object = isObjectAtom(value) ? atomPointer<OxmObject>(value) : nullptr;
    FilterShader* shader = dynamic_cast<FilterShader*>(object);
    if (!shader)
        top->throwTypeError(kCoercionFailed, core()->atomToString(value), core()->strings().newStringLatin1("zolvo.display.Shader"));
    if (!shader->hasByteCode())
        top->throwArgumentError(kNoByteCode);
    // Nothing is stored until every check has passed, so a refused value leaves the old shader in
    // place. The null program drops the one that belonged to the previous shader.
    m_shader.set(gc(), this, object);
    m_effect.setShader(object, nullptr);
}

OxmObject* ShaderFilterObject::get__extendBy()
{
    const render::ShaderEffect& e = m_effect;
    // Extensions left 10 and right 30 give x 10 and width 20.
    return newScriptRectangle(topOf(this), e.leftExtension, e.topExtension, double(e.rightExtension) - e.leftExtension,
                              double(e.bottomExtension) - e.topExtension);
}

void ShaderFilterObject::set__extendBy(OxmObject* value)
{
    render::SRECT r;
    r.xmin = r.xmax = r.ymin = r.ymax = 0;
    if (value)
        r = rectangleToSRECT(topOf(this), value);
    // All four edges are tested before the first is stored, so a RangeError leaves the previous
    // extensions whole.
    if (r.xmin < 0 || r.xmax < 0 || r.ymin < 0 || r.ymax < 0)
        topOf(this)->throwRangeError(kIndexOutOfBounds);
    m_effect.leftExtension = r.xmin;
    m_effect.rightExtension = r.xmax;
    m_effect.topExtension = r.ymin;
    m_effect.bottomExtension = r.ymax;
}

} // namespace coreplayer
