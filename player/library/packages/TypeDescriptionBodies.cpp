// The type-description functions of zolvo.utils over the builtin ones: the
// description takes the library's standard flags and carries the value's
// registered alias as an attribute "alias".

#include "scriptblocks/builtin/BuiltinScriptBodies.h"
#include "scriptblocks/player/PlayerScriptBodies.h"

#include "player/library/packages/PackageFunctions.h"
#include "vm/builtins/typedesc/DescribeTypeClass.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex::scriptblocks::player {

String* PlayerScriptBodies::getQualifiedClassName(script::Env, OxmObject* global, Atom value)
{
    return DescribeTypeClass::getQualifiedClassName(global, value);
}

String* PlayerScriptBodies::getQualifiedSuperclassName(script::Env, OxmObject* global, Atom value)
{
    return DescribeTypeClass::getQualifiedSuperclassName(global, value);
}

// The builtin description is built first and the alias added to it afterwards. Since the alias
// lookup throws for undefined, that value ends in a TypeError here even once its description has
// been built.
OxmObject* PlayerScriptBodies::describeType(script::Env env, OxmObject* global, Atom value)
{
    XMLObject* x = builtin::BuiltinScriptBodies::describeType(env, global, value, DescribeTypeClass::kZolvo10Flags);
    String* alias = coreplayer::ZolvoUtilScript::getAliasName(global, value);
    // Covers a null value as well as a type with no alias or an empty one; the description then
    // goes back without the attribute, and a null description is returned as it is.
    if (!alias)
        return x;
    // Only reached with an alias to attach, which needs an element to carry it.
    if (!x)
        env.toplevel()->throwTypeError(kNullReference);
    OxmCore* core = env.core();
    Multiname name(CoreNamespaces::of(core).getPublicNamespace(kMaxApiVersion), CoreStrings::of(core).internStringUTF8("alias", 5));
    // Marks the name as an attribute name, so the assignment below writes @alias on the element
    // and not a child element called alias.
    name.setAttribute(true);
    x->setMultinameProperty(name, alias->toAtom());
    return x;
}

} // namespace qorex::scriptblocks::player
