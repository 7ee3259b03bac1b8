#include "text/classic/script/NamedProperties.h"

#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

namespace coreplayer::text {

using namespace qorex;

namespace {

Multiname nameOf(script::Env env, String* name, bool attribute)
{
    Multiname m(env.core()->namespaces().publicNamespaceSet(), env.core()->strings().internString(name));
    m.setAttribute(attribute);
    return m;
}

} // namespace

Atom getNamed(script::Env env, Atom object, String* name, bool attribute)
{
    Toplevel* top = env.toplevel();
    return top->getProperty(object, nameOf(env, name, attribute), top->vtableOf(object));
}

void setNamed(script::Env env, Atom object, String* name, Atom value, bool attribute)
{
    Toplevel* top = env.toplevel();
    top->setProperty(object, nameOf(env, name, attribute), value, top->vtableOf(object));
}

} // namespace coreplayer::text
