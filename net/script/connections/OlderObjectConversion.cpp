/*
 * Copies an object of the script VM, with everything it refers to, into objects on the legacy
 * heap. convertToOlderObject starts the copy, after which object and member call each other:
 * object creates a copy and fills it, member decides whether a value is converted, replaced by a
 * legacy value it already carries, or copied in turn. A map from source to copy, shared by the
 * whole conversion, keeps shared references shared and lets cycles end.
 */
#include "net/script/connections/OlderObjectConversion.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "legacy/script/OxmValueConversion.h"
#include "vm/core/multinames/MultinameTable.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Binding.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace coreplayer {

using legacy::ScriptAtom;
using namespace qorex;

namespace {

// One instance serves one conversion; copies are not remembered between conversions.
class ToOlder {
public:
    explicit ToOlder(const legacy::OxmBridge& bridge) : m_bridge(bridge) { }

    ScriptAtom member(Atom value)
    {
        if (!isObjectAtom(value) || isNullAtom(value))
            return legacy::convertOxmAtomToScriptAtom(m_bridge, value);
        OxmObject* source = atomPointer<OxmObject>(value);
        ScriptAtom carried;
        // An object that already stands for a legacy value is passed on as that value, not copied
        // member by member.
        if (m_bridge.carriers && m_bridge.carriers->legacyValueOf(m_bridge.toplevel, source, carried))
            return carried;
        return object(source);
    }

    ScriptAtom object(OxmObject* source)
    {
        // Matches by identity: two members holding the same object get the same copy, while two
        // equal but separate objects get two.
        if (auto known = m_made.find(source); known != m_made.end())
            return ScriptAtom::object(known->second.get());
        Toplevel* top = m_bridge.toplevel;
        // Nesting in the source becomes native recursion, so a very long chain of objects is
        // checked at each level.
        top->core()->stackOverflowCheck();
        legacy::ScriptObject* copy = m_bridge.heap.makeObject();
        // Registered before any member is read. With a.self = a, the inner call finds this entry
        // and returns the unfinished copy; registering later would recurse without end.
        m_made.emplace(source, legacy::ScriptObjectRoot(copy));
        for (String* name : publicVariables(source)) {
            // Converted before the store: the copy's slots are not held across the recursion.
            const ScriptAtom value = member(top->getPublicProperty(source->atom(), name));
            store(copy, name, value);
        }
        // Dynamic members follow the declared ones. Index 0 both starts the walk and marks its
        // end, and names that are not strings are turned into text.
        for (int32_t i = source->nextNameIndex(0); i > 0; i = source->nextNameIndex(i)) {
            String* name = top->core()->atomToString(source->nextName(i));
            const ScriptAtom value = member(source->nextValue(i));
            store(copy, name, value);
        }
        return ScriptAtom::object(copy);
    }

private:
    // The names of the type's public variables in slot order (the order
    // they are declared in).
    static std::vector<String*> publicVariables(OxmObject* source)
    {
        // The walk goes from the type up to its bases, so inherited variables are found last.
        // Sorting by slot puts them right: slots found as 3, 1, 2 come out as 1, 2, 3.
        std::vector<std::pair<uint32_t, String*>> found;
        for (TraitsBindings* bindings = source->traits()->getTraitsBindings(); bindings; bindings = bindings->base()) {
            MultinameTable* table = bindings->table();
            if (!table)
                continue;
            for (int32_t p = table->next(0); p > 0; p = table->next(p)) {
                Namespace* ns = table->namespaceAt(p);
                const Binding binding = Binding(table->valueAt(p));
                // Accessors, methods and constants are left out, as are variables outside a public
                // namespace.
                if (ns && ns->isPublic() && bindingKind(binding) == BindingKind::Var)
                    found.emplace_back(bindingIndex(binding), table->nameAt(p));
            }
        }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<String*> names;
        for (const auto& [slot, name] : found)
            names.push_back(name);
        return names;
    }

    static void store(legacy::ScriptObject* copy, String* name, const ScriptAtom& value)
    {
        // Must outlive the view made from it in the next statement.
        StringUtf8Copy text(name);
        copy->setMemberByName(std::string_view(text.data(), size_t(text.length())), value);
    }

    // Held by reference, so the bridge has to outlive the converter.
    const legacy::OxmBridge& m_bridge;
    std::unordered_map<OxmObject*, legacy::ScriptObjectRoot> m_made;
};

} // namespace

ScriptAtom convertToOlderObject(const legacy::OxmBridge& bridge, Atom value)
{
    if (isNullAtom(value))
        return ScriptAtom::null();
    if (!isObjectAtom(value))
        return ScriptAtom();
    // Calls object directly, so the outermost value is always copied; only its members are checked
    // for a carried legacy value.
    return ToOlder(bridge).object(atomPointer<OxmObject>(value));
}

} // namespace coreplayer
