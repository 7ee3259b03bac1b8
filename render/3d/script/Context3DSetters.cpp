// The render-state natives of a Context3D: each converts its script
// arguments (strings through the tables of Context3DNames), calls one core
// setter and records the call. Every check comes before the core call, so a
// raised error leaves the state as it was. None tests the disposed flag:
// after dispose they act on the placeholder core, whose state is never drawn.

#include "player/geom/script/Matrix3DNatives.h"
#include "player/geom/script/RectangleConversion.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "render/3d/core/RenderContext3D.h"
#include "render/3d/script/Buffer3DObjects.h"
#include "render/3d/script/Context3DNames.h"
#include "render/3d/script/Context3DObject.h"
#include "render/3d/script/Program3DObject.h"
#include "render/3d/script/ScriptContext3DEnvironment.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/vector/TypedVectorObject.h"

#include <cstring>
#include <span>
#include <vector>

namespace coreplayer {

using namespace qorex;
namespace names = context3d_names;

namespace {

// Raised by the vector and byte-array constant setters when the data holds fewer registers than
// the call asks for.
constexpr int32_t kBadInputSize = 3669;

// Gives a view of the values' raw bytes without copying them, so the array must stay alive until
// the record is written; the callers pass locals, which do. The count is in elements, not bytes:
// 16 floats give a span of 64 bytes.
template <class T>
std::span<const uint8_t> bytesOf(const T* values, size_t count)
{
    return { reinterpret_cast<const uint8_t*>(values), count * sizeof(T) };
}

} // namespace

// Both names are converted before the core is touched, so a refused destination name cannot leave
// a new source factor paired with the old destination.
void Context3DObject::setBlendFactors(String* sourceFactor, String* destinationFactor)
{
    const int32_t source = top()->enumStringToInt(names::kBlendFactors, "sourceFactor", sourceFactor);
    const int32_t destination = top()->enumStringToInt(names::kBlendFactors, "destinationFactor", destinationFactor);
    m_core->setBlendFactors(source, destination);
    // The record holds the converted codes, not the script's strings. Its field list is built
    // before writeContext3DRecord tests whether a client is capturing, so keep the fields cheap to
    // compute.
    writeContext3DRecord(records(), ".3d.as.Context3D.setBlendFactors", "Context3D_setBlendFactors",
                         { Context3DField::integer("sourceFactor", source),
                           Context3DField::integer("destFactor", destination) });
}

// The four flags need no conversion, so nothing here can be refused. In the record each becomes
// 1.0 or 0.0 with type Bool.
void Context3DObject::setColorMask(bool red, bool green, bool blue, bool alpha)
{
    m_core->setColorMask(red, green, blue, alpha);
    writeContext3DRecord(records(), ".3d.as.Context3D.setColorMask", "Context3D_setColorMask",
                         { Context3DField::boolean("red", red), Context3DField::boolean("green", green),
                           Context3DField::boolean("blue", blue), Context3DField::boolean("alpha", alpha) });
}

// The face names come from the same table that setStencilActions uses, so a change to that table
// affects both setters.
void Context3DObject::setCulling(String* triangleFaceToCull)
{
    const int32_t face = top()->enumStringToInt(names::kTriangleFaces, "triangleFaceToCull", triangleFaceToCull);
    m_core->setCulling(face);
    writeContext3DRecord(records(), ".3d.as.Context3D.setCulling", "Context3D_setCulling",
                         { Context3DField::unsignedInteger("triangleFaceToCull", uint32_t(face)) });
}

// Only the compare mode can be refused, and that happens before the core call, so the depth mask
// is never changed alone.
void Context3DObject::setDepthTest(bool depthMask, String* passCompareMode)
{
    const int32_t compare = top()->enumStringToInt(names::kCompareModes, "passCompareMode", passCompareMode);
    m_core->setDepthTest(depthMask, compare);
    writeContext3DRecord(records(), ".3d.as.Context3D.setDepthTest", "Context3D_setDepthTest",
                         { Context3DField::boolean("depthMask", depthMask),
                           Context3DField::integer("passCompareMode", compare) });
}

void Context3DObject::setFillMode(String* fillMode)
{
    // The conversion runs as the core call's argument, so a refused name raises before the core is
    // entered.
    m_core->setFillMode(top()->enumStringToInt(names::kFillModes, "fillmode", fillMode));
}

// The five strings are converted in the script's argument order, so when several are bad the error
// names the first of them. The core is called once, after the last conversion, and the actions
// never change in part.
void Context3DObject::setStencilActions(String* triangleFace, String* compareMode, String* actionOnBothPass,
                                        String* actionOnDepthFail, String* actionOnDepthPassStencilFail)
{
    PlayerToplevel* t = top();
    const int32_t face = t->enumStringToInt(names::kTriangleFaces, "triangleFace", triangleFace);
    const int32_t compare = t->enumStringToInt(names::kCompareModes, "compareMode", compareMode);
    const int32_t bothPass = t->enumStringToInt(names::kStencilActions, "actionOnBothPass", actionOnBothPass);
    const int32_t depthFail = t->enumStringToInt(names::kStencilActions, "actionOnDepthFail", actionOnDepthFail);
    const int32_t stencilFail =
        t->enumStringToInt(names::kStencilActions, "actionOnDepthPassStencilFail", actionOnDepthPassStencilFail);
    // The core takes the actions as depth fail, stencil fail, both pass, while the script and the
    // record put both pass first. All are int32_t, so the compiler would not notice a swapped
    // pair.
    m_core->setStencilActions(face, compare, depthFail, stencilFail, bothPass);
    writeContext3DRecord(records(), ".3d.as.Context3D.setStencilActions", "Context3D_setStencilActions",
                         { Context3DField::unsignedInteger("triangleFace", uint32_t(face)),
                           Context3DField::unsignedInteger("compareMode", uint32_t(compare)),
                           Context3DField::unsignedInteger("actionOnBothPass", uint32_t(bothPass)),
                           Context3DField::unsignedInteger("actionOnDepthFail", uint32_t(depthFail)),
                           Context3DField::unsignedInteger("actionOnDepthPassStencilFail", uint32_t(stencilFail)) });
}

// The casts to int32_t keep all 32 bits: a mask of 0xFFFFFFFF reaches the core as -1 with every
// bit still set. The record keeps the unsigned values, which a double holds exactly.
void Context3DObject::setStencilReferenceValue(uint32_t referenceValue, uint32_t readMask, uint32_t writeMask)
{
    m_core->setStencilReference(int32_t(referenceValue), int32_t(readMask), int32_t(writeMask));
    writeContext3DRecord(records(), ".3d.as.Context3D.setStencilReferenceValue", "Context3D_setStencilReferenceValue",
                         { Context3DField::unsignedInteger("referenceValue", referenceValue),
                           Context3DField::unsignedInteger("readMask", readMask),
                           Context3DField::unsignedInteger("writeMask", writeMask) });
}

void Context3DObject::setScissorRectangle(OxmObject* rectangle)
{
    // A null rectangle is accepted and leaves all four at zero, which is what the core and the
    // record then receive.
    int32_t x = 0, y = 0, width = 0, height = 0;
    if (rectangle) {
        const render::SRECT r = rectangleToSRECT(top(), rectangle);
        x = r.xmin;
        y = r.ymin;
        // The core wants an origin and a size, but the converted rectangle holds edges: xmin 10
        // and xmax 110 give x 10 and width 100.
        width = r.xmax - r.xmin;
        height = r.ymax - r.ymin;
    }
    m_core->setScissor(x, y, width, height);
    writeContext3DRecord(records(), ".3d.as.Context3D.setScissorRectangle", "Context3D_setScissorRectangle",
                         { Context3DField::integer("x", x), Context3DField::integer("y", y),
                           Context3DField::integer("w", width), Context3DField::integer("h", height) });
}

// The sampler index is passed on as given, with no range test here. The three names are converted
// first, so a bad name is reported before the core sees the index.
void Context3DObject::setSamplerStateAt(int32_t sampler, String* wrap, String* filter, String* mipfilter)
{
    PlayerToplevel* t = top();
    const int32_t wrapCode = t->enumStringToInt(names::kWrapModes, "wrap", wrap);
    const int32_t filterCode = t->enumStringToInt(names::kTextureFilters, "filter", filter);
    const int32_t mipCode = t->enumStringToInt(names::kMipFilters, "mipfilter", mipfilter);
    // Made on the stack for this one core call, so the pointer handed to the core is valid only
    // until this method returns.
    ScriptContext3DEnvironment environment(*t);
    m_core->setSamplerState(sampler, wrapCode, filterCode, mipCode, &environment);
    writeContext3DRecord(records(), ".3d.as.Context3D.setSamplerStateAt", "Context3D_setSamplerStateAt",
                         { Context3DField::integer("sampler", sampler), Context3DField::integer("wrapi", wrapCode),
                           Context3DField::integer("filteri", filterCode), Context3DField::integer("mipfilteri", mipCode) });
}

void Context3DObject::setProgram(Program3DObject* program)
{
    // A null program, and one whose program() gives null, both unbind by passing null to the core.
    // The sampler usage is read only through a core that exists, hence the second test.
    render::ProgramCore3D* core = program ? program->program() : nullptr;
    m_core->setProgram(core, core ? core->usage().samplers : nullptr);
    writeContext3DRecord(records(), ".3d.as.Context3D.setProgram", "Context3D_setProgram",
                         { Context3DField::id("programId", program) });
}

// Takes four doubles per register. A negative numRegisters means as many whole registers as the
// vector holds; zero or more asks for exactly that count. Unlike the matrix and byte-array
// setters, it checks the size before the program type, so with both wrong the size error is the
// one raised.
void Context3DObject::setProgramConstantsFromVector(String* programType, int32_t firstRegister, OxmObject* data,
                                                    int32_t numRegisters)
{
    PlayerToplevel* t = top();
    t->checkNullArgument(data ? data->atom() : kNullObjectAtom, "data");
    DoubleVectorObject* vector = DoubleVectorObject::fromAtom(data->atom());
    // Data that is not a double vector counts as length 0: asking for one or more registers then
    // raises the size error, while zero or a negative count sets none.
    const uint32_t length = vector ? vector->length() : 0;
    // The division drops an incomplete last register. Ten numbers make 2 registers and the last
    // two numbers are ignored; asking for 3 raises.
    uint32_t registers = length / 4;
    if (numRegisters >= 0) {
        if (registers < uint32_t(numRegisters))
            t->throwRangeError(kBadInputSize);
        registers = uint32_t(numRegisters);
    }
    const int32_t type = t->enumStringToInt(names::kProgramTypes, "programType", programType);
    std::vector<double> values(size_t(registers) * 4);
    // The loop reads 'vector' without a null test because a register count above zero is possible
    // only when the vector exists. The index stays below registers * 4, which never exceeds the
    // length.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = vector->getAt(uint32_t(i));
    ScriptContext3DEnvironment environment(*t);
    m_core->setConstantsFromDoubles(type, values.data(), firstRegister, int32_t(registers), &environment);
    // Has its own record type because the data is doubles, 32 bytes a register, against 16 in the
    // float records. The count written is the resolved one: -1 on ten numbers is recorded as 2.
    writeContext3DRecord(records(), ".3d.as.Context3D.setProgramConstantsDouble", "Context3D_setProgramConstantsDouble",
                         { Context3DField::integer("programType", type),
                           Context3DField::unsignedInteger("firstRegister", uint32_t(firstRegister)),
                           Context3DField::data("data", bytesOf(values.data(), values.size())),
                           Context3DField::unsignedInteger("numRegisters", registers) });
}

// Always sets four registers of four floats, starting at firstRegister. The null check must come
// first, since the matrix is dereferenced below.
void Context3DObject::setProgramConstantsFromMatrix(String* programType, int32_t firstRegister, Matrix3DObject* matrix,
                                                    bool transposedMatrix)
{
    PlayerToplevel* t = top();
    t->checkNullArgument(matrix ? matrix->atom() : kNullObjectAtom, "matrix");
    const int32_t type = t->enumStringToInt(names::kProgramTypes, "programType", programType);
    const render::Matrix44& m = matrix->matrix();
    float block[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            block[4 * i + j] = transposedMatrix ? m[4 * j + i] : m[4 * i + j];
    ScriptContext3DEnvironment environment(*t);
    m_core->setConstantsFromFloats(type, block, firstRegister, 4, &environment);
    writeContext3DRecord(records(), ".3d.as.Context3D.setProgramConstants", "Context3D_setProgramConstants",
                         { Context3DField::integer("programType", type),
                           Context3DField::unsignedInteger("firstRegister", uint32_t(firstRegister)),
                           Context3DField::data("data", bytesOf(block, 16)),
                           Context3DField::unsignedInteger("numRegisters", 4) });
}

// Each register takes 16 bytes, read from byteArrayOffset on. There is no count that means "all
// the data", unlike in the vector setter: a negative numRegisters becomes a huge unsigned number
// and fails the size check.
void Context3DObject::setProgramConstantsFromByteArray(String* programType, int32_t firstRegister, int32_t numRegisters,
                                                       OxmObject* data, uint32_t byteArrayOffset)
{
    PlayerToplevel* t = top();
    t->checkNullArgument(data ? data->atom() : kNullObjectAtom, "data");
    const int32_t type = t->enumStringToInt(names::kProgramTypes, "programType", programType);
    const ByteArrayBuffer& buffer = static_cast<ByteArrayObject*>(data)->array()->buffer();
    const uint32_t length = buffer.getLength();
    // The offset test comes first so that the subtraction cannot wrap; it also refuses an empty
    // array, even for zero registers. The product is 64-bit because 0x10000000 registers times 16
    // would wrap to 0 in 32 bits. With length 100 and offset 40, 60 bytes remain: 3 registers (48)
    // pass, 4 (64) raise.
    if (byteArrayOffset >= length || uint64_t(length - byteArrayOffset) < uint64_t(uint32_t(numRegisters)) * 16)
        t->throwRangeError(kBadInputSize);
    // The floats are read in the device's byte order whatever 'endian' says;
    // copied, as the array's bytes need not be aligned.
    std::vector<float> values(size_t(uint32_t(numRegisters)) * 4);
    // The size check above guarantees this many bytes after the offset, as four floats of 4 bytes
    // match the 16 counted per register.
    std::memcpy(values.data(), buffer.getData() + byteArrayOffset, values.size() * sizeof(float));
    ScriptContext3DEnvironment environment(*t);
    m_core->setConstantsFromFloats(type, values.data(), firstRegister, numRegisters, &environment);
    writeContext3DRecord(records(), ".3d.as.Context3D.setProgramConstants", "Context3D_setProgramConstants",
                         { Context3DField::integer("programType", type),
                           Context3DField::unsignedInteger("firstRegister", uint32_t(firstRegister)),
                           Context3DField::data("data", bytesOf(values.data(), values.size())),
                           Context3DField::unsignedInteger("numRegisters", uint32_t(numRegisters)) });
}

void Context3DObject::setVertexBufferAt(int32_t index, VertexBuffer3DObject* buffer, int32_t bufferOffset, String* format)
{
    // From here the core buffer decides, not the script object: a null argument and an object
    // whose buffer() is null are treated alike.
    render::VertexBufferCore3D* core = buffer ? buffer->buffer() : nullptr;
    int32_t formatCode = 0;
    // Without a core buffer the format string is never examined, so a bad one raises nothing, and
    // the offset is zeroed. The core and the record then both get null, offset 0 and format 0.
    if (core)
        formatCode = top()->enumStringToInt(names::kVertexBufferFormats, "vertexStreamFormat", format);
    else
        bufferOffset = 0;
    ScriptContext3DEnvironment environment(*top());
    m_core->setVertexStream(index, core, bufferOffset, formatCode, &environment);
    writeContext3DRecord(records(), ".3d.as.Context3D.setVertexBufferAt", "Context3D_setVertexBufferAt",
                         { Context3DField::integer("index", index), Context3DField::id("vertexBufferId", core ? buffer : nullptr),
                           Context3DField::integer("bufferOffset", bufferOffset),
                           Context3DField::integer("format", formatCode) });
}

void Context3DObject::setRenderToBackBuffer()
{
    // Clears the target of each of the four colour outputs, 0 to 3, since a texture may be bound
    // to any of them. Each pass writes a setRenderToTexture record with a null id, so one script
    // call shows up as four records.
    for (int32_t slot = 0; slot < 4; ++slot) {
        m_core->setRenderTarget(nullptr, false, 0, 0, slot);
        writeContext3DRecord(records(), ".3d.as.Context3D.setRenderToTexture", "Context3D_setRenderToTexture",
                             { Context3DField::id("textureId", nullptr),
                               Context3DField::boolean("enableDepthAndStencil", false),
                               Context3DField::unsignedInteger("surfaceSelector", 0),
                               Context3DField::unsignedInteger("antiAlias", 0),
                               Context3DField::unsignedInteger("coloroutputindex", uint32_t(slot)) });
    }
}

} // namespace coreplayer
