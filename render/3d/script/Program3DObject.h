#pragma once
// The native half of zolvo.display3D::Program3D: a counted reference to a
// context's core program, which upload fills with a vertex and fragment
// program pair. Only Context3D.createProgram makes one (script
// construction raises ArgumentError 2012). After dispose, upload does
// nothing; after its context's dispose, upload raises Error 3694 while
// dispose still works.

#include "render/3d/core/ProgramCore3D.h"
#include "render/3d/script/ScriptResource3D.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"

namespace render { class RenderContext3D; }

namespace coreplayer {

class PlayerToplevel;

class Program3DObject final : public qorex::OxmObject {
public:
    static constexpr DisposeRecord kDisposeRecord = { ".3d.as.VertexBuffer.dispose", "Program3D_dispose", "programId" };

    Program3DObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate) : OxmObject(ivtable, delegate) { }
    // The finaliser: the dispose record as the collector's, then the reference goes.
    ~Program3DObject() override;

    // A new Program3D of 'top' over a core program of 'context'.
    static Program3DObject* create(PlayerToplevel& top, render::RenderContext3D& context, Context3DRecords* records);

    // ---- Natives ----
    void upload(qorex::OxmObject* vertexProgram, qorex::OxmObject* fragmentProgram);
    void dispose();

    render::ProgramCore3D* program() const { return m_program.core(); }

private:
    ScriptResource3D<render::ProgramCore3D> m_program;
};

class Program3DClass final : public qorex::ClassClosure {
public:
    explicit Program3DClass(qorex::DispatchTable* cvtable) : ClassClosure(cvtable) { }
    Program3DClass(qorex::DispatchTable* cvtable, qorex::CreateInstanceProc createInstance)
        : ClassClosure(cvtable, createInstance)
    {
    }
};

} // namespace coreplayer
