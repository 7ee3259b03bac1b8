// The compiled package functions of type description: describeType and its
// steps, over DescribeTypeClass's XML form of the description object.

#include "scriptblocks/builtin/BuiltinScriptBodies.h"

#include "vm/builtins/e4x/ElementE4XNode.h"
#include "vm/builtins/typedesc/DescribeTypeClass.h"
#include "vm/builtins/xml/XMLClass.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex::scriptblocks::builtin {

namespace {

// The element a step adds to: TypeError 1009 for a null XML; null for a
// node that is not an element, to which nothing is added (as a put into it
// is ignored).
ElementE4XNode* target(script::Env env, XMLObject* x)
{
    if (!x)
        env.toplevel()->throwTypeError(kNullReference);
    E4XNode* node = x->node();
    return node && node->isKind(E4XNode::kElement) ? static_cast<ElementE4XNode*>(node) : nullptr;
}

} // namespace

XMLObject* BuiltinScriptBodies::describeType(script::Env env, OxmObject*, Atom value, uint32_t flags)
{
    Toplevel* toplevel = env.toplevel();
    ElementE4XNode* x = DescribeTypeClass(toplevel).describeType(value, flags);
    return XMLObject::create(XMLClass::of(toplevel), x);
}

void BuiltinScriptBodies::describeTraits(script::Env env, OxmObject*, XMLObject* x, Atom o)
{
    if (ElementE4XNode* e = target(env, x))
        DescribeTypeClass(env.toplevel()).describeTraits(e, o);
}

void BuiltinScriptBodies::finish(script::Env env, OxmObject*, XMLObject* e, Atom item)
{
    if (ElementE4XNode* element = target(env, e))
        DescribeTypeClass(env.toplevel()).finish(element, item);
}

void BuiltinScriptBodies::describeMetadata(script::Env env, OxmObject*, XMLObject* x, ArrayObject* a)
{
    ElementE4XNode* e = target(env, x);
    if (!a)
        env.toplevel()->throwTypeError(kNullReference);
    if (e)
        DescribeTypeClass(env.toplevel()).describeMetadata(e, a->toAtom());
}

void BuiltinScriptBodies::describeParams(script::Env env, OxmObject*, XMLObject* x, Atom p)
{
    if (ElementE4XNode* e = target(env, x))
        DescribeTypeClass(env.toplevel()).describeParams(e, p);
}

} // namespace qorex::scriptblocks::builtin
