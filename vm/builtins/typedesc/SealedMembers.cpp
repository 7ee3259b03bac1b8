/*
 * Collects member names by asking TypeDescriber for a description object and walking that, so the
 * traits themselves are not read here. Both public functions go through appendDescribedMembers and
 * differ just in the flags: the class form adds kUseInstanceTraits, so the description covers the
 * instances of the class and not the class object. A member has to pass the access test and then
 * the Transient test before its name is pushed.
 */
#include "vm/builtins/typedesc/SealedMembers.h"

#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/typedesc/TypeDescriber.h"

namespace qorex {

namespace {

// Bases, variables, accessors, metadata, traits, and Object's members left out.
constexpr uint32_t kDescriptionFlags = TypeDescriber::kIncludeBases | TypeDescriber::kIncludeVariables |
                                       TypeDescriber::kIncludeAccessors | TypeDescriber::kIncludeMetadata |
                                       TypeDescriber::kIncludeTraits | TypeDescriber::kHideObject;
// Stops the build when the flag set, or the value of a flag in it, changes without this number.
static_assert(kDescriptionFlags == 1370);

bool hasAccess(Atom access, MemberAccess need, OxmCore* core)
{
    // The empty test guards the read of the first code unit below.
    if (!isStringAtom(access) || atomPointer<String>(access)->isEmpty())
        return false;
    // By the first letter "readonly" and "readwrite" both pass and "writeonly" does not; the
    // ReadWrite case below compares the whole word, so "readonly" fails there.
    if (need == MemberAccess::Readable)
        return atomPointer<String>(access)->codeUnitAt(0) == 'r';
    return String::equals(atomPointer<String>(access), CoreStrings::of(core).internConstantString("readwrite"));
}

uint32_t appendDescribedMembers(Toplevel* toplevel, Atom value, uint32_t flags, MemberAccess access, ArrayObject* names)
{
    OxmCore* core = toplevel->core();
    Atom description = TypeDescriber(toplevel).describeType(value, flags);
    // Anything that is not an object reads as undefined, so when no traits or lists are found the
    // loops below are skipped and the answer is 0, not an error.
    auto field = [&](Atom o, const char* name) {
        return isObjectAtom(o) ? atomPointer<OxmObject>(o)->getAtomProperty(CoreStrings::of(core).internConstantString(name)->toAtom())
                               : kUndefinedAtom;
    };
    Atom traits = field(description, "traits");
    String* transient = CoreStrings::of(core).internConstantString("Transient");
    uint32_t count = 0;
    // The order of this list is the order of the result: the variables' names come before the
    // first accessor's.
    for (const char* list : {"variables", "accessors"}) {
        Atom entries = field(traits, list);
        if (!isObjectAtom(entries))
            continue;
        auto* array = atomPointer<OxmObject>(entries);
        for (uint32_t i = 0; i < array->getLengthProperty(); ++i) {
            Atom member = array->getUintProperty(i);
            if (!hasAccess(field(member, "access"), access, core))
                continue;
            bool isTransient = false;
            Atom metadata = field(member, "metadata");
            if (isObjectAtom(metadata)) {
                auto* mdList = atomPointer<OxmObject>(metadata);
                for (uint32_t m = 0; m < mdList->getLengthProperty() && !isTransient; ++m) {
                    Atom name = field(mdList->getUintProperty(m), "name");
                    isTransient = isStringAtom(name) && String::equals(atomPointer<String>(name), transient);
                }
            }
            if (isTransient)
                continue;
            Atom name = field(member, "name");
            names->push(&name, 1);
            // Counts the pushes of this call; 'names' may have held entries before it.
            ++count;
        }
    }
    return count;
}

} // namespace

uint32_t appendSealedMembers(Toplevel* toplevel, Atom object, MemberAccess access, ArrayObject* names)
{
    return appendDescribedMembers(toplevel, object, kDescriptionFlags, access, names);
}

uint32_t appendSealedMembersOfClass(Toplevel* toplevel, Atom cls, MemberAccess access, ArrayObject* names)
{
    return appendDescribedMembers(toplevel, cls, kDescriptionFlags | TypeDescriber::kUseInstanceTraits, access, names);
}

} // namespace qorex
