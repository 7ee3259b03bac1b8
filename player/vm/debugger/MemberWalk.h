#pragma once
// The members of a value as the debugger lists them: an XML value's
// children, the bindings of its class and each base, its own dynamic
// properties, the dynamic properties of its prototype chain (read-only),
// and the statics of the classes on its class scope. Each member is offered
// to a MemberVisitor with the holder (the value itself, or the class object
// of a static) and its shown name (QualifiedNames.h).
//
// Walking runs no getter; enumerating dynamic properties may run script
// code (a proxy's), inside an exception frame: a throw ends that
// enumeration quietly.

#include "vm/core/atoms/Atom.h"
#include "vm/core/traits/Binding.h"

#include <cstdint>
#include <string>
#include <unordered_set>

namespace qorex {
class MethodInfo;
class Multiname;
class Traits;
}

namespace coreplayer {

class ExportedObjects;
class PlayerOxmCore;
class RecordWriter;

class MemberVisitor {
public:
    virtual ~MemberVisitor() = default;
    // The class marker of 'type', before its members (walks with class markers).
    virtual void beginType(qorex::Atom holder, uint32_t parentId, qorex::Traits* type) { }
    // 'includeFunctions' false: a function value is not listed.
    virtual void slotMember(qorex::Atom holder, uint32_t parentId, const std::string& name, uint32_t flags,
                            qorex::Atom value, bool includeFunctions) = 0;
    virtual void methodMember(qorex::Atom holder, uint32_t parentId, const std::string& name, uint32_t flags,
                              qorex::MethodInfo* method) = 0;
    virtual void accessorMember(qorex::Atom holder, uint32_t parentId, const std::string& name,
                                qorex::Binding binding, uint32_t flags) = 0;
};

// What a walk needs: the core, the table the namespace ids of shown names
// go to, and its holder.
struct WalkContext {
    PlayerOxmCore* core;
    ExportedObjects& ids;
    const void* owner;
};

// Offers every member of 'value' (methods only with 'includeFunctions').
void walkMembers(WalkContext& cx, MemberVisitor& visitor, uint32_t parentId, qorex::Atom value,
                 bool includeFunctions, bool classMarkers);

// Writes each member as a record, once per name: a member overridden in a
// subclass is listed from the most derived class.
class MemberWriter final : public MemberVisitor {
public:
    explicit MemberWriter(RecordWriter& records) : m_records(records) { }
    void beginType(qorex::Atom holder, uint32_t parentId, qorex::Traits* type) override;
    void slotMember(qorex::Atom holder, uint32_t parentId, const std::string& name, uint32_t flags, qorex::Atom value,
                    bool includeFunctions) override;
    void methodMember(qorex::Atom holder, uint32_t parentId, const std::string& name, uint32_t flags,
                      qorex::MethodInfo* method) override;
    void accessorMember(qorex::Atom holder, uint32_t parentId, const std::string& name, qorex::Binding binding,
                        uint32_t flags) override;

private:
    bool firstTime(const std::string& name) { return m_seenNames.insert(name).second; }

    RecordWriter& m_records;
    std::unordered_set<std::string> m_seenNames;
};

// Finds the holder of a name: the first member named exactly so, else the
// first whose shown name ends in "::" and the name (then 'name()' is that
// shown name). Holders are undefined until found.
class MemberFinder final : public MemberVisitor {
public:
    explicit MemberFinder(std::string sought) : m_sought(std::move(sought)) { }
    void slotMember(qorex::Atom holder, uint32_t, const std::string& name, uint32_t, qorex::Atom, bool) override
    {
        offer(holder, name);
    }
    void methodMember(qorex::Atom holder, uint32_t, const std::string& name, uint32_t, qorex::MethodInfo*) override
    {
        offer(holder, name);
    }
    void accessorMember(qorex::Atom holder, uint32_t, const std::string& name, qorex::Binding, uint32_t) override
    {
        offer(holder, name);
    }

    bool found() const { return result() != qorex::kUndefinedAtom; }
    qorex::Atom result() const { return m_holder != qorex::kUndefinedAtom ? m_holder : m_qualifiedHolder; }
    // The name to evaluate: the qualified match's shown name when only that matched.
    const std::string& name() const { return m_holder == qorex::kUndefinedAtom && m_qualifiedHolder != qorex::kUndefinedAtom ? m_foundName : m_sought; }

private:
    void offer(qorex::Atom holder, const std::string& name);

    std::string m_sought;
    std::string m_foundName;
    qorex::Atom m_holder = qorex::kUndefinedAtom;
    qorex::Atom m_qualifiedHolder = qorex::kUndefinedAtom;
};

// Offers a frame's scope objects to 'records' as members named "0", "1" ...
// (values below 5, null and undefined kinds, are skipped; class objects are
// flagged).
class ScopeChainWriter {
public:
    ScopeChainWriter(RecordWriter& records, uint32_t parentId) : m_records(records), m_parentId(parentId) { }
    void offer(qorex::Atom scope);

private:
    RecordWriter& m_records;
    uint32_t m_parentId;
    int32_t m_count = 0;
};

} // namespace coreplayer
