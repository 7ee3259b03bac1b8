#pragma once
// An assembled program over the host classes and the legacy XML classes:
// doc(source) is new XMLDocument(source), node(type, value) new XMLNode,
// ei() the ExternalInterface class, classOf(name) a class of the library by
// its qualified name, didareruv1/2 the package function with one or two
// arguments; get, set and callN use a property found by name at run time,
// and echoArgs(a, b) answers [a, b] (a closure to register).

#include "tests/player/vm/AssemblyPieces.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "vm/builtins/amf3/Amf3Types.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/StringCopies.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace coreplayer::test {

inline const std::string kHostProgram = R"(
.method doc
    .param *
.method node
    .param *
    .param *
.method ei
.method classOf
    .param *
.method didareruv1
    .param *
.method didareruv2
    .param *
    .param *
.method echoArgs
    .param *
    .param *
.method throwing
    .param *
.method get
    .param *
    .param *
.method set
    .param *
    .param *
    .param *
)" + lateCallMethod(0) + lateCallMethod(1) + lateCallMethod(2) + lateCallMethod(3) + R"(.method init
.body doc max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.xml"), "XMLDocument")
    getlocal1
    constructprop qname(package("zolvo.xml"), "XMLDocument"), 1
    returnvalue
.body ei max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.external"), "ExternalInterface")
    returnvalue
.body classOf max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.utils"), "getDefinitionByName")
    getlocal1
    callproperty qname(package("zolvo.utils"), "getDefinitionByName"), 1
    returnvalue
.body didareruv1 max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.system"), "didareruv")
    getlocal1
    callpropvoid qname(package("zolvo.system"), "didareruv"), 1
    returnvoid
.body didareruv2 max_stack=4 local_count=3 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.system"), "didareruv")
    getlocal1
    getlocal2
    callpropvoid qname(package("zolvo.system"), "didareruv"), 2
    returnvoid
.body echoArgs max_stack=3 local_count=3 init_scope_depth=0 max_scope_depth=1
    getlocal1
    getlocal2
    newarray 2
    returnvalue
)" + throwingBody("throwing") + constructTwoBody("node", "zolvo.xml", "XMLNode") + lateGetBody() + lateSetBody("set") + lateCallBody(0) + lateCallBody(1)
    + lateCallBody(2) + lateCallBody(3) + R"(.body init max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    returnvoid
.script init
    .trait method "doc" doc
    .trait method "node" node
    .trait method "ei" ei
    .trait method "classOf" classOf
    .trait method "didareruv1" didareruv1
    .trait method "didareruv2" didareruv2
    .trait method "echoArgs" echoArgs
    .trait method "throwing" throwing
    .trait method "get" get
    .trait method "set" set
    .trait method "call0" call0
    .trait method "call1" call1
    .trait method "call2" call2
    .trait method "call3" call3
)";

// Calls into a BoundPlayer that loaded kHostProgram.
class HostRun {
public:
    explicit HostRun(BoundPlayer& bound) : m_bound(bound) { }

    qorex::Atom text(const std::string& s)
    {
        return m_bound.core()->strings().newStringUTF8(s.c_str(), int32_t(s.size()))->toAtom();
    }
    // Null of any type: the null object, or a null String.
    static bool isNull(qorex::Atom value)
    {
        return value == qorex::kNullObjectAtom || qorex::isNullAtom(value);
    }
    // The value's string conversion; "(null)" for null.
    std::string asText(qorex::Atom value)
    {
        if (isNull(value))
            return "(null)";
        return std::string(qorex::StringUtf8Copy(m_bound.core()->atomToString(value)).data());
    }
    qorex::Atom call(qorex::Atom object, const char* name, std::vector<qorex::Atom> args = {})
    {
        static const char* const kCalls[] = {"call0", "call1", "call2", "call3"};
        std::vector<qorex::Atom> all = {object, text(name)};
        all.insert(all.end(), args.begin(), args.end());
        return m_bound.call(kCalls[args.size()], all);
    }
    qorex::Atom get(qorex::Atom object, const char* name) { return m_bound.call("get", {object, text(name)}); }
    void set(qorex::Atom object, const char* name, qorex::Atom value) { m_bound.call("set", {object, text(name), value}); }
    // The class of the library named 'name' (qualified), an instance of it
    // made with 'args', and an alias registered for it through the script
    // function zolvo.net.registerClassAlias.
    qorex::ClassClosure* classOf(const std::string& name)
    {
        return qorex::atomPointer<qorex::ClassClosure>(m_bound.call("classOf", {text(name)}));
    }
    qorex::Atom make(const std::string& name, std::initializer_list<qorex::Atom> args = {})
    {
        qorex::ClassClosure* cls = classOf(name);
        std::vector<qorex::Atom> argv = {cls->atom()};
        argv.insert(argv.end(), args.begin(), args.end());
        return cls->construct(int32_t(args.size()), argv.data());
    }
    void registerAlias(const std::string& alias, const std::string& className)
    {
        qorex::Atom function = m_bound.call("classOf", {text("zolvo.net.registerClassAlias")});
        qorex::Atom argv[3] = {qorex::kNullObjectAtom, text(alias), classOf(className)->atom()};
        qorex::atomPointer<qorex::OxmObject>(function)->call(2, argv);
    }
    // An Array of 'elements'; a plain Object of 'members' (names interned).
    qorex::ArrayObject* array(std::initializer_list<qorex::Atom> elements)
    {
        qorex::ArrayObject* made = qorex::newAmf3Array(m_bound.toplevel(), 0);
        uint32_t i = 0;
        for (qorex::Atom e : elements)
            made->setUintProperty(i++, e);
        return made;
    }
    qorex::OxmObject* object(std::initializer_list<std::pair<const char*, qorex::Atom>> members)
    {
        qorex::OxmObject* made = qorex::atomPointer<qorex::OxmObject>(make("Object"));
        for (const auto& [name, value] : members)
            made->setAtomProperty(m_bound.core()->strings().internConstantString(name)->toAtom(), value);
        return made;
    }
    qorex::Atom doc(const std::string& source) { return m_bound.call("doc", {text(source)}); }
    qorex::Atom docOf(qorex::Atom source) { return m_bound.call("doc", {source}); }
    std::string toString(qorex::Atom object) { return asText(call(object, "toString")); }

    BoundPlayer& bound() { return m_bound; }

private:
    BoundPlayer& m_bound;
};

} // namespace coreplayer::test
