// Where a type's trait list starts and the type of a binding.

#include "vm/core/traits/Traits.h"

#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/tvx/BlockReader.h"
#include "vm/core/tvx/TvxFormat.h"

namespace qorex {

// Walks the definition from its start on each call, since entries vary in length and no offset can
// be computed. Null means the type has no trait list to read, so callers test for it.
const uint8_t* Traits::traitListPosition() const
{
    if (!m_definitionPosition)
        return nullptr;
    BlockReader reader(core(), m_definitionPosition, m_pool->blockEnd());
    switch (m_kind) {
    case TraitsKind::Instance:
    case TraitsKind::Interface: {
        reader.readU30();   // name
        reader.readU30();   // base
        // The protected namespace is present only when its flag is set; reading it regardless
        // would shift every later field by one.
        if (reader.readU8() & kInstanceProtectedNs)
            reader.readU30();
        uint32_t interfaces = reader.readU30();
        for (uint32_t i = 0; i < interfaces; ++i)
            reader.readU30();
        reader.readU30();   // initializer
        return reader.position();
    }
    case TraitsKind::Class:
    case TraitsKind::Script:
        reader.readU30();   // initializer
        return reader.position();
    case TraitsKind::Activation:
        // An activation's definition position is already its trait list.
        return m_definitionPosition;
    case TraitsKind::AppliedVector:
    case TraitsKind::Catch:
        break;
    }
    return nullptr;
}

// A null result has several meanings: the slot is of any type, the bindings carry no types, or the
// binding is a method, a lone setter or nothing. For accessors the index is the getter's, so its
// return type is the answer.
Traits* Traits::typeOfBinding(Binding b)
{
    TraitsBindings* bindings = getTraitsBindings();
    switch (bindingKind(b)) {
    case BindingKind::Var:
    case BindingKind::Const:
        return bindings->typesValid() ? bindings->slot(bindingIndex(b)).type : nullptr;
    case BindingKind::Get:
    case BindingKind::GetSet:
        if (!bindings->typesValid())
            return nullptr;
        return bindings->method(bindingIndex(b))->getSignature()->returnType();
    default:
        return nullptr;
    }
}

} // namespace qorex
