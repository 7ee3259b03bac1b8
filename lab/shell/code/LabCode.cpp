/*
 * Finds a method environment inside the lab block and keeps a method frame entered on it for as
 * long as a LabCode lives. The constructor resolves one class of the block in the given domain and
 * takes the environment of its init method; env() hands that same environment to callers. Entry
 * and exit are paired by the object's lifetime.
 */
#include "lab/shell/code/LabCode.h"

#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/exec/domainlookup/DomainManager.h"
#include "vm/exec/loading/BuiltinRuntime.h"

namespace lab {

namespace {

// Any class of the block serves; the catalogue's is always there.
qorex::MethodEnv* labEnvironment(coreplayer::PlayerToplevel* toplevel, qorex::DomainEnv* domain)
{
    using namespace qorex;
    OxmCore* core = toplevel->core();
    Namespace* package = core->namespaces().internNamespace(core->namespaces().newNamespace(
        core->strings().internConstantString("com.zent.data.db"), NamespaceKind::Public, kMaxApiVersion));
    Multiname name(package, core->strings().internConstantString("Database"));
    ScriptEnv* script = toplevel->playerCore()->builtins()->domains().findScriptEnvByMultiname(domain, name);
    if (!script)
        CoreErrors::of(core).throwErrorV(BuiltinClassId::ReferenceError, kUndefinedVariable, multinameText(core, name));
    // initGlobal has to come before the read, because the class is a property of the global object
    // it returns.
    OxmObject* global = script->initGlobal();
    Atom cls = toplevel->getProperty(global->atom(), name, global->vtable());
    return atomPointer<ClassClosure>(cls)->vtable()->init();
}

} // namespace

// The lookup runs in the initializer list, before the frame is entered. If it throws, the body and
// the destructor do not run, so no frame is left open.
LabCode::LabCode(coreplayer::PlayerToplevel* toplevel, qorex::DomainEnv* domain)
    : m_core(toplevel->core())
    , m_env(labEnvironment(toplevel, domain))
{
    m_frame.enter(m_core, m_env);
}

LabCode::~LabCode() { m_frame.exit(m_core); }

} // namespace lab
