// Shader, ShaderData, ShaderInput and ShaderParameter natives.

#include "player/bitmaps/script/BitmapNatives.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/shaders/script/ShaderNatives.h"

#include "gc/collector/GC.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/shaders/script/ShaderCompile.h"
#include "render/bitmaps/shader/FilterShaderProgram.h"
#include "render/bitmaps/shader/RasterShaders.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include <memory>
#include "vm/core/toplevel/Toplevel.h"

namespace coreplayer {

using namespace qorex;

namespace {


// The type tests of shader inputs and job targets, in their order.
bool isShaderData(Atom value)
{
    // This test has to come first: the payload of a number or string atom is not an OxmObject
    // pointer, and the casts below would misread it.
    if (!isObjectAtom(value))
        return false;
    auto* object = atomPointer<OxmObject>(value);
    return BitmapDataObject::cast(object) || dynamic_cast<ByteArrayObject*>(object) ||
           dynamic_cast<DoubleVectorObject*>(object);
}

} // namespace

// ---- Shader ----

bool ShaderObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    // Reports the data to the collector in addition to what the base class reports; a marking pass
    // would otherwise miss a ShaderData that only this Shader holds.
    gc->markPointer(m_data.get());
    return false;
}

void ShaderObject::setData(ShaderDataObject* data) { m_data.set(gc(), this, data); }

render::ShaderProgramData* ShaderObject::compileForFilter()
{
    // Compiles anew on each call with the data and precision of that moment, so a later change of
    // precisionHint does not touch programs already handed out. The reference received here goes
    // on to the FilterShaderProgram and is not released in this method.
    render::CompiledShader* compiled = compileShaderData(m_data.get(), 1, m_precision);
    return compiled ? new render::FilterShaderProgram(compiled) : nullptr;
}

std::unique_ptr<render::BlendShaderInstance> ShaderObject::compileForBlend()
{
    render::CompiledShader* compiled = compileShaderData(m_data.get(), 0, m_precision);
    // Null is answered here so that create is only ever given a real program.
    if (!compiled)
        return nullptr;
    return render::BlendShaderProgram::create(compiled);
}

namespace {

// The shader of drawing-list fills: the fill instances of one program,
// counted by the lists that hold it (on the player thread).
class ShaderFillProgram final : public DrawingShader {
public:
    explicit ShaderFillProgram(render::CompiledShader* compiled) : m_fill(render::ShaderFillInstance::create(compiled)) { }
    void retain() override { ++m_count; }
    // The holder must not use the object after its own release, since the last one deletes it.
    // With one retain after creation the count runs 1, 2, and two releases take it through 1 to 0.
    void release() override
    {
        if (--m_count == 0)
            delete this;
    }
    render::PixelShaderInstance* fillInstance() override { return m_fill.get(); }

private:
    std::unique_ptr<render::ShaderFillInstance> m_fill;
    // Starts at 1 for the caller of compileForFill, who therefore owes one release without a
    // retain. The count is a plain integer, so retain and release must stay on one thread.
    int32_t m_count = 1;
};

} // namespace

DrawingShader* ShaderObject::compileForFill()
{
    render::CompiledShader* compiled = compileShaderData(m_data.get(), 0, m_precision);
    return compiled ? new ShaderFillProgram(compiled) : nullptr;
}

String* ShaderObject::get_precisionHint()
{
    return CoreStrings::of(core()).internConstantString(m_precision == kPrecisionFast ? "fast" : "full");
}

void ShaderObject::set_precisionHint(String* p)
{
    // Interning gives equal texts the same String, which is why the comparisons below can be by
    // pointer. A null hint stays null, fails both name tests and ends in the error, with
    // m_precision unchanged as for any unknown name.
    String* name = p ? CoreStrings::of(core()).internString(p) : nullptr;
    if (name && name == CoreStrings::of(core()).internConstantString("full"))
        m_precision = kPrecisionFull;
    else if (name && name == CoreStrings::of(core()).internConstantString("fast"))
        m_precision = kPrecisionFast;
    else
        toplevel()->throwArgumentError(kInvalidParameter);
}

// ---- ShaderData ----

void ShaderDataObject::_setByteCode(OxmObject* byteCode)
{
    if (!byteCode)
        toplevel()->throwNullArgumentError("byteCode");
}

// ---- ShaderInput ----

bool ShaderInputObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_input.get());
    return false;
}

void ShaderInputObject::set_input(Atom input)
{
    if (!isShaderData(input))
        toplevel()->throwArgumentError(kInvalidParameter);
    // Only an object that passed the type test gets here, so the atom can be read as a pointer; a
    // refused input leaves the earlier one in place.
    m_input.set(gc(), this, atomPointer<OxmObject>(input));
}

// ---- ShaderParameter ----

bool ShaderParameterObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_value.get());
    return false;
}


} // namespace coreplayer
