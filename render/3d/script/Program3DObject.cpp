/*
 * Makes, fills and releases a script object's hold on a core program. create adopts the core into
 * m_program, upload checks and locks the two byte arrays before passing them to uploadProgramPair,
 * and both dispose and the destructor release through m_program, differing just in the last
 * argument.
 */
#include "render/3d/script/Program3DObject.h"

#include "player/vm/toplevel/PlayerToplevel.h"
#include "render/3d/core/RenderContext3D.h"
#include "render/3d/script/Context3DErrorIds.h"
#include "render/3d/script/ProgramPairUpload.h"
#include "render/3d/script/ScriptContext3DEnvironment.h"
#include "render/3d/script/ScriptResource3DMaking.h"
#include "scriptblocks/player/ids/Program3DIds.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/errors/ErrorIds.h"

#include <span>

namespace coreplayer {

using namespace qorex;
namespace ids = qorex::scriptblocks::player;
using namespace context3d_errors;

namespace {

// The cast is unchecked and the pointer is dereferenced, so callers must have ruled out null.
ByteArrayBuffer& bufferOf(OxmObject* bytes) { return static_cast<ByteArrayObject*>(bytes)->array()->buffer(); }

std::span<const uint8_t> wholeBytes(const ByteArrayBuffer& buffer) { return { buffer.getData(), buffer.getLength() }; }

} // namespace

Program3DObject::~Program3DObject() { m_program.release(this, kDisposeRecord, true); }

Program3DObject* Program3DObject::create(PlayerToplevel& top, render::RenderContext3D& context, Context3DRecords* records)
{
    auto* object = makeScriptResource3D<Program3DObject>(top, ids::classes::Program3D::id);
    render::ProgramCore3D* core = context.createProgram();
    // The core can be null; the script object is still returned, and its upload then does nothing.
    if (core)
        core->setCounted(true);
    object->m_program.adopt(core, records);
    return object;
}

void Program3DObject::upload(OxmObject* vertexProgram, OxmObject* fragmentProgram)
{
    render::ProgramCore3D* core = m_program.core();
    if (!core)
        return;
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    if (!core->context())
        top->throwError(kDisposed);
    // Both null checks must come before bufferOf, which dereferences its argument.
    top->checkNullArgument(vertexProgram ? vertexProgram->atom() : kNullObjectAtom, "source_vertex");
    top->checkNullArgument(fragmentProgram ? fragmentProgram->atom() : kNullObjectAtom, "source_fragment");
    ByteArrayBuffer& vertex = bufferOf(vertexProgram);
    ByteArrayBuffer& fragment = bufferOf(fragmentProgram);
    // Both locks last until the function returns, so they cover the checks, the record and the
    // upload, which all use the arrays' own bytes without a copy.
    ByteArrayLock vertexLock(vertex, true);
    ByteArrayLock fragmentLock(fragment, true);
    // Tested before the byte order, so an empty big-endian array raises kProgramTooShort.
    if (vertex.getLength() == 0 || fragment.getLength() == 0)
        top->throwArgumentError(kProgramTooShort);
    if (vertex.endian() != Endian::Little || fragment.endian() != Endian::Little)
        top->throwArgumentError(kProgramsLittleEndian);
    // Written before the upload, so a pair that then fails to compile is on record as well.
    writeContext3DRecord(m_program.records(), ".3d.as.Program3D.upload", "Program3D_upload",
                         { Context3DField::id("programId", this), Context3DField::data("vertexProgram", wholeBytes(vertex)),
                           Context3DField::data("fragmentProgram", wholeBytes(fragment)) });
    core->waitUntilIdle();
    core->renewId();
    ScriptContext3DEnvironment environment(*top);
    render::uploadProgramPair(*core, wholeBytes(vertex), wholeBytes(fragment), &environment);
}

void Program3DObject::dispose() { m_program.release(this, kDisposeRecord, false); }

} // namespace coreplayer
