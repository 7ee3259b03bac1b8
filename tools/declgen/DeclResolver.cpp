/*
 * Resolves the parsed declarations of one block into a BlockModel with classes, methods and
 * traits. Namespaces and class names are collected first so that lookups can see them; then
 * 'implement' lines are expanded into members, classes are resolved in source order, package-level
 * members follow, and the script initializer comes last. Class and method ids are indexes into the
 * model's vectors, so the order of creation is the numbering. Used blocks serve for lookup, but
 * their classes get no entries of their own. The first DeclFailure ends the run and is returned by
 * resolveBlock.
 */
#include "tools/declgen/DeclResolver.h"

#include "tools/declgen/NativeMetadata.h"
#include "vm/core/tvx/TvxFormat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

namespace qorex::declgen {

namespace {

// The one package whose class Vector may take a type parameter. A class named Vector in another
// package is an ordinary class to resolveType().
constexpr const char* kVectorPackage = "__TV3__.vec";

// Builds the URI for private, protected and interface names, for example "a.b:C" for class C of
// package a.b and plain "C" without a package. The result goes into the model's qualified names,
// so its form is more than a matter of display.
std::string ownerUri(const std::string& package, const std::string& name)
{
    return package.empty() ? name : package + ":" + name;
}

// The form for messages and debug names, "a.b::C". It differs from ownerUri() by the double colon,
// and the two must not be exchanged.
std::string printedName(const std::string& package, const std::string& name)
{
    return package.empty() ? name : package + "::" + name;
}

// What is known of a class by name before it is resolved. It is enough for lookups and for the
// checks on bases, which therefore do not depend on a ClassModel being there.
struct KnownClass {
    std::string package;
    std::string name;
    bool isInterface = false;
    bool isFinal = false;
    int32_t id = -1;                 // -1: declared by a used block
};

// Works for a single run. Lookups hand out references into m_known, which stay valid because the
// map is filled by collectClasses() and not changed afterwards.
class Resolver {
public:
    Resolver(const std::string& blockName, const DeclUnit& unit, const DeclUnit& used, BlockModel& model)
        : m_unit(unit), m_used(used), m_model(model)
    {
        // The caller's model is emptied before anything else, so content from an earlier run is
        // lost even if this one fails, and a failed run leaves a partly filled model behind.
        m_model = BlockModel {};
        m_model.name = blockName;
    }

    void run()
    {
        collectNamespaces();
        collectClasses();
        // All classes are expanded before the first is resolved. The search for inherited methods
        // goes through base classes, and since a base from this block has to stand earlier, its
        // own 'implement' lines have already become members when the derived class is reached.
        for (ClassDecl& decl : m_unit.classes)
            expandImplementations(decl);
        for (const ClassDecl& decl : m_unit.classes)
            resolveClass(decl);
        // Runs after the classes so that their traits are already in the script's list; a function
        // or variable with the qualified name of a class is then found as a duplicate.
        for (const PackageMember& fn : m_unit.functions)
            resolvePackageMember(fn);
        // Created last, so it has the highest method id. It belongs to no class, hence the class
        // id -1, and has no place in the source.
        MethodModel& init = newMethod(MethodRole::ScriptInit, MethodImpl::Compiled, -1, {"", 0});
        init.debugName = "global$init";
        m_model.scriptInit = init.id;
        collectPackages();
    }

private:
    void collectNamespaces()
    {
        // Used declarations go first, so a conflict between the blocks is reported at this block's
        // line. Repeating a namespace with the same URI is accepted.
        for (const DeclUnit* u : std::initializer_list<const DeclUnit*> {&m_used, &m_unit})
            for (const NamespaceDecl& ns : u->namespaces) {
                auto [it, added] = m_namespaces.try_emplace(ns.name, ns.uri);
                if (!added && it->second != ns.uri)
                    failAt(ns.where, "namespace '" + ns.name + "' is declared again with another URI");
            }
    }

    void collectClasses()
    {
        // The key joins package and name with a dot, so a class without a package is stored as
        // ".Name". Lookups with an empty package build the same key.
        for (const ClassDecl& c : m_used.classes)
            m_known[c.package + "." + c.name] = {c.package, c.name, c.isInterface, c.isFinal, -1};
        int32_t id = 0;
        for (const ClassDecl& c : m_unit.classes) {
            // An existing entry is an error only if it has an id, which means this block declared
            // it before. An entry with -1 comes from a used block and is replaced, so this block's
            // class takes precedence.
            auto [it, added] = m_known.try_emplace(c.package + "." + c.name, KnownClass {c.package, c.name, c.isInterface, c.isFinal, id});
            if (!added && it->second.id >= 0)
                failAt(c.where, "class '" + printedName(c.package, c.name) + "' is declared twice");
            it->second = {c.package, c.name, c.isInterface, c.isFinal, id};
            // Counts the classes in source order. resolveClass() takes the size of the model's
            // class list as id, and the two agree because it visits the same list in the same
            // order.
            ++id;
        }
    }

    void collectPackages()
    {
        // The parser records a package each time it is opened. The set drops repetitions and sorts
        // the names, and the unnamed package is taken out.
        std::set<std::string> names(m_unit.packages.begin(), m_unit.packages.end());
        names.erase("");
        m_model.packages.assign(names.begin(), names.end());
    }

    // The class a written name denotes, seen from 'context' (its package and imports).
    const KnownClass& lookupClass(const std::string& written, const std::string& package,
                                  const std::vector<std::string>& imports, const SourceLocation& where)
    {
        // A written name with a dot is taken as fully qualified and matches the key directly.
        // Neither the current package nor the imports play a part, so it cannot be ambiguous.
        if (auto dot = written.rfind('.'); dot != std::string::npos) {
            auto it = m_known.find(written);
            if (it == m_known.end())
                failAt(where, "unknown type '" + written + "'");
            return it->second;
        }
        // Collects candidates instead of stopping at the first one, so that ambiguity can be
        // noticed. A class reached twice, say by its own package and by an import, is the same map
        // entry and is added once.
        std::vector<const KnownClass*> found;
        auto consider = [&](const std::string& pkg) {
            auto it = m_known.find(pkg + "." + written);
            if (it != m_known.end() && std::find(found.begin(), found.end(), &it->second) == found.end())
                found.push_back(&it->second);
        };
        consider(package);
        // Splits "a.b.C" into package "a.b" and name "C". The package is considered when the last
        // part is the written name or a star, so other imports do not slow or confuse the lookup.
        for (const std::string& imp : imports) {
            auto dot = imp.rfind('.');
            std::string pkg = imp.substr(0, dot), local = imp.substr(dot + 1);
            if (local == "*" || local == written)
                consider(pkg);
        }
        // The unnamed package is a fallback. A class of the same name in the current or an
        // imported package hides it and does not make the name ambiguous.
        if (found.empty())
            consider("");
        if (found.empty() && written == "Vector")
            consider(kVectorPackage);   // always open, as in the script language
        if (found.empty())
            failAt(where, "unknown type '" + written + "'");
        if (found.size() > 1)
            failAt(where, "type '" + written + "' is ambiguous between packages '" + found[0]->package + "' and '"
                              + found[1]->package + "'");
        return *found[0];
    }

    // Turns a written type into a qualified one, in the scope of the given package and imports.
    // The scope is passed in and not taken from the class, because members copied from an
    // interface keep that interface's scope.
    TypeName resolveType(const TypeRef& ref, const std::string& package, const std::vector<std::string>& imports,
                         const SourceLocation& where, bool allowVoid)
    {
        TypeName t;
        t.display = ref.name;
        // The result keeps its initial state, in which 'any' is set, and needs no name.
        if (ref.isAny())
            return t;
        t.any = false;
        // Handled before the lookup, since 'void' is no declared class. Only callers resolving a
        // result type allow it; parameters, variables, bases and type parameters do not.
        if (ref.name == "void") {
            if (!allowVoid)
                failAt(where, "'void' is only a return type");
            t.name = {NsKind::Package, "", "void"};
            return t;
        }
        const KnownClass& c = lookupClass(ref.name, package, imports, where);
        t.name = {NsKind::Package, c.package, c.name};
        // The condition catches both errors: a type parameter on another class, and Vector without
        // one. "Vector.<int>" passes with one parameter and gets the display text "Vector.<int>",
        // while plain "Vector" is refused.
        if (!ref.params.empty() || (c.package == kVectorPackage && c.name == "Vector")) {
            if (c.package != kVectorPackage || c.name != "Vector" || ref.params.size() != 1)
                failAt(where, "only Vector takes a type parameter, exactly one");
            t.params.push_back(resolveType(ref.params[0], package, imports, where, false));
            t.display += ".<" + t.params[0].display + ">";
        }
        return t;
    }

    // Maps a written access to the namespace kind and URI that identify the name in the model. Two
    // members clash only if kind, URI and name agree, so the choice made here also decides what
    // counts as a duplicate.
    QualifiedName memberName(const Access& access, const std::string& package, const std::string& owner,
                             bool isStatic, const std::string& name,
                             const SourceLocation& where)
    {
        switch (access.kind) {
        case Access::Kind::Public: return {NsKind::Package, "", name};
        case Access::Kind::Internal: return {NsKind::PackageInternal, package, name};
        // With an owner the URI is that of the class, so private names of two classes stay apart.
        // Package-level definitions pass no owner and share the block's name as URI.
        case Access::Kind::Private:
            return {NsKind::Private, owner.empty() ? m_model.name : ownerUri(package, owner), name};
        case Access::Kind::Protected:
            return {isStatic ? NsKind::StaticProtected : NsKind::Protected, ownerUri(package, owner), name};
        // The only access that needs a lookup. An undeclared namespace is noticed here, as the
        // parser accepts unknown words in this position.
        case Access::Kind::Custom: {
            auto it = m_namespaces.find(access.custom);
            if (it == m_namespaces.end())
                failAt(where, "unknown namespace '" + access.custom + "'");
            return {NsKind::Namespace, it->second, name};
        }
        }
        return {};
    }

    // Public definitions of a package are in the package's namespace.
    QualifiedName packageLevelName(const Access& access, const std::string& package, const std::string& name,
                                   const SourceLocation& where)
    {
        // memberName() gives public names an empty URI, which is right for class members. At
        // package level the URI must be the package, otherwise public definitions of the same name
        // in two packages would collide.
        QualifiedName qn = memberName(access, package, "", false, name, where);
        if (qn.kind == NsKind::Package)
            qn.uri = package;
        return qn;
    }

    // Appends a method whose id is its index in the list. The returned reference points into that
    // vector and is invalid after the next call, so callers finish with one method, or save its
    // id, before they create another.
    MethodModel& newMethod(MethodRole role, MethodImpl impl, int32_t classId, SourceLocation where)
    {
        MethodModel m;
        m.id = static_cast<uint32_t>(m_model.methods.size());
        m.role = role;
        m.impl = impl;
        m.classId = classId;
        m.where = std::move(where);
        // The display text of an untyped result, so methods that never get a signature, such as
        // the class and script initializers, still have one.
        m.returnType.display = "*";
        m_model.methods.push_back(std::move(m));
        return m_model.methods.back();
    }

    // The method's own location is used for type errors, so it has to be set before this call.
    // Checks that look at parameters or the result type belong after it.
    void resolveSignature(MethodModel& m, const Signature& sig, const std::string& package,
                          const std::vector<std::string>& imports)
    {
        for (const Param& p : sig.params) {
            ParamModel pm {p.name, resolveType(p.type, package, imports, m.where, false), p.defaultValue};
            // Works on the copy held by the parameter model, so replacing a namespace name by its
            // URI leaves the parsed declaration as it was.
            if (pm.defaultValue)
                resolveDefault(pm.type, *pm.defaultValue, m.where, "parameter '" + p.name + "'");
            m.params.push_back(std::move(pm));
        }
        m.hasRest = sig.hasRest;
        m.restName = sig.restName;
        // The only place besides the comparison of signatures where 'void' is permitted.
        m.returnType = resolveType(sig.returnType, package, imports, m.where, true);
    }

    // A default must be representable for the declared type. A namespace
    // default is named as declared and becomes that namespace's URI.
    void resolveDefault(const TypeName& type, Literal& value, const SourceLocation& where, const std::string& what)
    {
        // Holds the name only for types of the unnamed package and is empty for the rest. A class
        // called "int" in some package is thus not mistaken for the built-in type.
        const std::string& t = type.any || !type.name.uri.empty() ? std::string() : type.name.name;
        auto refuse = [&] { failAt(where, "default of " + what + " does not fit type '" + type.display + "'"); };
        using K = Literal::Kind;
        // Replaces the name by the URI and returns before the type checks, so a namespace default
        // is accepted for any declared type.
        if (value.kind == K::Namespace) {
            auto it = m_namespaces.find(value.text);
            if (it == m_namespaces.end())
                failAt(where, "unknown namespace '" + value.text + "' as default of " + what);
            value.text = it->second;
            return;
        }
        if (t == "int" || t == "uint") {
            // The limits are those of 32-bit integers. For uint, -1 is below 0 and refused, as is
            // 4294967296; for int 2147483647 is the last value accepted. The number must also be
            // written without point or exponent.
            double lo = t == "int" ? -2147483648.0 : 0, hi = t == "int" ? 2147483647.0 : 4294967295.0;
            if (value.kind != K::Number || !value.integral || value.number < lo || value.number > hi)
                refuse();
        } else if (t == "Number") {
            if (value.kind != K::Number)
                refuse();
        } else if (t == "Boolean") {
            if (value.kind != K::True && value.kind != K::False)
                refuse();
        } else if (t == "String") {
            // Null is allowed for String, but not for the numeric types and Boolean handled above.
            if (value.kind != K::String && value.kind != K::Null)
                refuse();
        } else if (!type.any && !(type.name.uri.empty() && t == "Object")) {
            // Reached by the remaining class types, Vector included, for which null is the one
            // default that fits. '*' and the unnamed package's Object skip this branch and take
            // any literal.
            if (value.kind != K::Null)
                refuse();
        }
    }

    // Builds one class completely and appends it at the end. The members add methods to the model
    // as they go, so the order of the steps fixes the method ids: instance initializer, class
    // initializer, then members in source order.
    void resolveClass(const ClassDecl& decl)
    {
        ClassModel c;
        // Equals the index the class will have, because nothing else is added to the list before
        // it is appended below.
        c.id = static_cast<int32_t>(m_model.classes.size());
        c.package = decl.package;
        c.where = decl.where;
        c.isInterface = decl.isInterface;
        c.isFinal = decl.isFinal;
        c.isDynamic = decl.isDynamic;
        c.metadata = decl.metadata;
        c.native = readNativeClassInfo(decl.metadata);
        c.name = packageLevelName(decl.access, decl.package, decl.name, decl.where);
        const std::string printed = printedName(decl.package, decl.name);
        // Runs before the members, and fills the class's base, interfaces and slot count. An
        // unsuitable base is therefore reported ahead of errors in the body.
        resolveBases(decl, c);

        // Every class gets an instance initializer, whether or not it declares a constructor; for
        // an interface it is abstract. A declared constructor then replaces the implementation
        // kind, the location and the signature.
        MethodModel& iinit = newMethod(MethodRole::InstanceInit,
                                       decl.isInterface ? MethodImpl::Abstract : MethodImpl::Compiled, c.id, decl.where);
        iinit.debugName = printed;
        c.declaredConstructor = decl.constructor.has_value();
        if (decl.constructor) {
            const MemberDecl& ctor = *decl.constructor;
            iinit.impl = ctor.impl;
            iinit.where = ctor.where;
            resolveSignature(iinit, ctor.signature, decl.package, decl.imports);
            if (ctor.impl == MethodImpl::Native)
                iinit.nativeName = nativeNameOf(ctor, c.native);
            iinit.unreachable = unreachableReasonOf(ctor);
            readGeneratedBody(ctor, iinit);
        }
        // Saves the id now, since creating the class initializer on the next line may move the
        // method list and invalidate the reference.
        c.instanceInit = iinit.id;
        MethodModel& cinit = newMethod(MethodRole::ClassInit, MethodImpl::Compiled, c.id, decl.where);
        cinit.debugName = printed + "$cinit";
        c.classInit = cinit.id;

        resolveMembers(decl, c);
        // Has to follow the members: a forwarding prototype function may stand above the method it
        // calls, so targets can be sought only when all instance traits are there.
        resolveForwards(c);
        m_model.classes.push_back(std::move(c));

        // The script owns a trait for the class as well, which carries the class's name and
        // metadata. It reads them from the stored class, because the local one has just been moved
        // away.
        TraitModel classTrait;
        classTrait.kind = TraitModel::Kind::Class;
        classTrait.name = m_model.classes.back().name;
        classTrait.classId = m_model.classes.back().id;
        classTrait.metadata = decl.metadata;
        refuseApiLevel(decl.metadata, "a class");
        // Classes and package-level variables share one numbering in the script's trait list.
        classTrait.slotId = nextSlotId(m_model.scriptTraits);
        m_model.scriptTraits.push_back(std::move(classTrait));
    }

    // ---- 'implement I;' ----

    const ClassDecl& declarationOf(const KnownClass& k) const
    {
        // This block is searched first, matching collectClasses(), where its class replaces a used
        // one of the same name. The returned reference stays valid during expansion, which changes
        // the members of a class but not the list of classes.
        for (const DeclUnit* u : {&m_unit, &m_used})
            for (const ClassDecl& c : u->classes)
                if (c.package == k.package && c.name == k.name)
                    return c;
        // A known class was entered from one of these two units, so this means an error in the
        // program and not in the input. resolveBlock() does not turn it into a DeclError.
        throw std::logic_error("a known class without its declaration");
    }

    // The interfaces a class declares it implements, with those they extend.
    void implementedInterfaces(const ClassDecl& decl, std::vector<const ClassDecl*>& out)
    {
        for (const TypeRef& ref : decl.interfaces) {
            const KnownClass& k = lookupClass(ref.name, decl.package, decl.imports, decl.where);
            if (!k.isInterface)
                continue;   // resolveBases refuses it
            const ClassDecl& iface = declarationOf(k);
            // Skipping interfaces already listed keeps each one unique and also ends the recursion
            // when interfaces extend each other in a circle.
            if (std::find(out.begin(), out.end(), &iface) != out.end())
                continue;
            out.push_back(&iface);
            implementedInterfaces(iface, out);
        }
    }

    // The methods of an interface: those of the interfaces it extends first,
    // each interface once.
    void interfaceMethods(const ClassDecl& iface, std::vector<const ClassDecl*>& visited,
                          std::vector<std::pair<const MemberDecl*, const ClassDecl*>>& out)
    {
        // The caller passes the visited list in, so an interface reached by two paths contributes
        // its methods once, and a circle of interfaces ends here.
        if (std::find(visited.begin(), visited.end(), &iface) != visited.end())
            return;
        visited.push_back(&iface);
        for (const TypeRef& ref : iface.interfaces) {
            const KnownClass& k = lookupClass(ref.name, iface.package, iface.imports, iface.where);
            if (k.isInterface)
                interfaceMethods(declarationOf(k), visited, out);
        }
        // The owner travels with each method, since its types must be resolved with the package
        // and imports of the interface that declares it. Both are pointers into the units, which
        // hold still while one class is expanded.
        for (const MemberDecl& m : iface.members)
            out.push_back({&m, &iface});
    }

    // Compares what the names denote, not how they are written. Each side is resolved in its own
    // scope, so "C" with an import and "a.b.C" without one are equal if both lead to the same
    // class.
    bool sameType(const TypeRef& a, const TypeScope& sa, const TypeRef& b, const TypeScope& sb, const SourceLocation& where)
    {
        // Allows 'void' for both sides because the same function compares result types.
        auto resolved = [&](const TypeRef& ref, const TypeScope& s) { return resolveType(ref, s.package, s.imports, where, true); };
        // Held in a std::function so that it can call itself for type parameters: Vector.<int> and
        // Vector.<uint> have the same name and differ only one level down.
        std::function<bool(const TypeName&, const TypeName&)> same = [&](const TypeName& x, const TypeName& y) {
            if (x.any != y.any || x.name != y.name || x.params.size() != y.params.size())
                return false;
            for (size_t i = 0; i < x.params.size(); ++i)
                if (!same(x.params[i], y.params[i]))
                    return false;
            return true;
        };
        return same(resolved(a, sa), resolved(b, sb));
    }

    // Parameter and result types, optional parameters and the rest parameter agree.
    bool sameSignature(const MemberDecl& a, const TypeScope& sa, const MemberDecl& b, const TypeScope& sb)
    {
        const Signature &x = a.signature, &y = b.signature;
        if (x.params.size() != y.params.size() || x.hasRest != y.hasRest
            || !sameType(x.returnType, sa, y.returnType, sb, a.where))
            return false;
        // Only the presence of a default has to agree, not its value: (a:int = 1) and (a:int = 2)
        // count as the same signature. Parameter names are not compared either.
        for (size_t i = 0; i < x.params.size(); ++i)
            if (x.params[i].defaultValue.has_value() != y.params[i].defaultValue.has_value()
                || !sameType(x.params[i].type, sa, y.params[i].type, sb, a.where))
                return false;
        return true;
    }

    static const char* accessorWord(MemberKind kind)
    {
        return kind == MemberKind::Getter ? "get " : kind == MemberKind::Setter ? "set " : "";
    }

    // Each 'implement I;' becomes, at its place, a member for each method of
    // I that the class and its bases do not declare (nor an earlier
    // 'implement'); a method they declare must have the interface's signature.
    void expandImplementations(ClassDecl& decl)
    {
        // Leaves before any interface is looked up, so a class without 'implement' lines keeps its
        // members untouched.
        if (decl.implementations.empty())
            return;
        const std::string printed = printedName(decl.package, decl.name);
        std::vector<const ClassDecl*> implemented;
        // Collected once for the whole class, including interfaces reached through others, so an
        // 'implement' line may also name an interface that a listed one extends.
        implementedInterfaces(decl, implemented);
        // The class's own method of that name and kind, else its nearest base's
        // (an inherited method implements the interface too), with its scope.
        auto declared = [&](const MemberDecl& im, TypeScope& scope, std::string& owner) -> const MemberDecl* {
            const ClassDecl* c = &decl;
            // The depth limit ends the walk when classes extend each other in a circle. That is
            // still possible here, as the order of bases is checked later, in lookupBase().
            for (int depth = 0; c && depth < 64; ++depth) {
                // Static members and prototype functions do not implement an interface. The kind
                // must match too, so a getter x does not stand in for a setter x.
                for (const MemberDecl& m : c->members)
                    if (!m.isStatic && !m.isPrototype && m.isMethod() && m.kind == im.kind && m.name == im.name) {
                        // A member copied from an interface into a base class keeps the scope it
                        // was copied with; for a written member it is the scope of the class that
                        // declares it.
                        scope = m.typeScope.value_or(TypeScope {c->package, c->imports});
                        owner = printedName(c->package, c->name);
                        return &m;
                    }
                if (!c->base)
                    break;
                const KnownClass& base = lookupClass(c->base->name, c->package, c->imports, c->where);
                // An interface as base ends the search quietly; resolveBases() reports it
                // afterwards with a proper message.
                c = base.isInterface ? nullptr : &declarationOf(base);
            }
            return nullptr;
        };
        std::vector<MemberDecl> copied;   // in order, with the position each goes to
        std::vector<size_t> positions;
        for (const ImplementDecl& d : decl.implementations) {
            const KnownClass& k = lookupClass(d.interfaceType.name, decl.package, decl.imports, d.where);
            const std::string ifaceName = printedName(k.package, k.name);
            if (!k.isInterface)
                failAt(d.where, printed + " cannot implement " + ifaceName + ", which is not an interface");
            const ClassDecl& iface = declarationOf(k);
            // Compares addresses, which works because declarationOf() returns the same object for
            // the same class each time.
            if (std::find(implemented.begin(), implemented.end(), &iface) == implemented.end())
                failAt(d.where, printed + " implements the methods of " + ifaceName + " but does not name it in 'implements'");
            std::vector<const ClassDecl*> visited;
            std::vector<std::pair<const MemberDecl*, const ClassDecl*>> methods;
            interfaceMethods(iface, visited, methods);
            size_t added = 0;
            for (const auto& [im, owner] : methods) {
                // The scope of the interface that declares the method, which may be one that the
                // named interface extends.
                const TypeScope scope {owner->package, owner->imports};
                const std::string what = "'" + std::string(accessorWord(im->kind)) + im->name + "' of "
                                       + printedName(owner->package, owner->name);
                TypeScope declaredScope;
                std::string declarer;
                if (const MemberDecl* m = declared(*im, declaredScope, declarer)) {
                    // A method of the same name cannot stand beside the copied one, so a differing
                    // signature is an error and not an overload. The message names the class where
                    // the method was found, which may be a base.
                    if (!sameSignature(*m, declaredScope, *im, scope))
                        failAt(m->where, declarer + " declares " + what + " with another signature");
                    continue;
                }
                // Two 'implement' lines can bring the same method when their interfaces share an
                // ancestor or a name. The first copy is kept if the signatures agree, and the
                // error otherwise points at the later line.
                const MemberDecl* earlier = nullptr;
                for (const MemberDecl& c : copied)
                    if (c.kind == im->kind && c.name == im->name)
                        earlier = &c;
                if (earlier) {
                    if (!sameSignature(*earlier, *earlier->typeScope, *im, scope))
                        failAt(d.where, printed + " implements " + what + ", which another interface declares with another signature");
                    continue;
                }
                // The copy takes its signature and metadata from the interface, but access, final,
                // override and the implementation kind from the 'implement' line. The location is
                // that line too, so later errors point into the class.
                MemberDecl m = *im;
                m.access = d.access;
                m.isFinal = d.isFinal;
                m.isOverride = d.isOverride;
                m.impl = d.impl;
                m.typeScope = scope;
                m.where = d.where;
                copied.push_back(std::move(m));
                positions.push_back(d.position);
                ++added;
            }
            // A line that brings no method is refused. This also happens when an earlier
            // 'implement' line has supplied them all.
            if (added == 0)
                failAt(d.where, "'implement " + d.interfaceType.name + "' adds nothing to " + printed
                                    + ": it declares every method of " + ifaceName);
        }
        std::vector<MemberDecl> members;
        size_t next = 0;
        // Merges both lists in source order. With members A and B and a copy at position 1 the
        // result is A, copy, B. The loop runs one step past the last member so that an 'implement'
        // line at the end of the class, whose position equals the member count, is reached.
        for (size_t i = 0; i <= decl.members.size(); ++i) {
            for (; next < copied.size() && positions[next] == i; ++next)
                members.push_back(std::move(copied[next]));
            if (i < decl.members.size())
                members.push_back(std::move(decl.members[i]));
        }
        decl.members = std::move(members);
        // The lines have become members, and an emptied list keeps the class from being expanded a
        // second time.
        decl.implementations.clear();
    }

    // The base class (Object when none is written) and the interfaces, each
    // declared before the class when it is one of the block's own.
    void resolveBases(const ClassDecl& decl, ClassModel& c)
    {
        const std::string printed = printedName(decl.package, decl.name);
        if (!decl.isInterface) {
            c.protectedUri = ownerUri(decl.package, decl.name);
            if (decl.base) {
                const KnownClass& base = lookupBase(*decl.base, decl, c.id);
                if (base.isInterface)
                    failAt(decl.where, printed + " cannot extend interface " + printedName(base.package, base.name));
                if (base.isFinal)
                    failAt(decl.where, printed + " cannot extend final class " + printedName(base.package, base.name));
                c.base = resolveType(*decl.base, decl.package, decl.imports, decl.where, false);
                // Counts inherited slots from used blocks only. If used A has 3 and its used base
                // 2, a class of this block that extends A gets 5. A class that extends that one
                // gets 5 again, without the slots this block added between them.
                if (base.id < 0)
                    c.usedBaseSlots = usedSlotCount(base);
                else if (size_t(base.id) < m_model.classes.size())
                    c.usedBaseSlots = m_model.classes[size_t(base.id)].usedBaseSlots;
            } else if (!(decl.package.empty() && decl.name == "Object")) {
                // Object itself is left out, as it would otherwise become its own base. It is
                // looked up in the unnamed package without imports, so a class called Object in
                // the current package is not taken by mistake.
                c.base = resolveType({"Object", {}}, "", {}, decl.where, false);
            }
        }
        // For an interface these are the interfaces it extends, so the rule that they must be
        // declared earlier holds there as well.
        for (const TypeRef& ref : decl.interfaces) {
            const KnownClass& iface = lookupBase(ref, decl, c.id);
            if (!iface.isInterface)
                failAt(decl.where, printed + " cannot implement " + printedName(iface.package, iface.name) + ", which is not an interface");
            c.interfaces.push_back(resolveType(ref, decl.package, decl.imports, decl.where, false));
        }
    }

    // The instance slots of a class of a used block, its used ancestors' included.
    uint32_t usedSlotCount(const KnownClass& known)
    {
        // Results are kept by class, so several classes with the same used base do not walk its
        // ancestors again.
        const std::string key = known.package + "." + known.name;
        if (auto it = m_usedSlots.find(key); it != m_usedSlots.end())
            return it->second;
        m_usedSlots[key] = 0;   // a cycle counts nothing
        uint32_t n = 0;
        for (const ClassDecl& c : m_used.classes) {
            if (c.package != known.package || c.name != known.name)
                continue;
            // Variables and constants take a slot each; static ones belong to the class object and
            // are left out. The condition yields 0 or 1, which is added to the count.
            for (const MemberDecl& m : c.members)
                n += !m.isStatic && (m.kind == MemberKind::Var || m.kind == MemberKind::Const);
            if (c.base) {
                // Goes on only while the base comes from a used block, which the id -1 shows.
                const KnownClass& base = lookupClass(c.base->name, c.package, c.imports, c.where);
                if (base.id < 0)
                    n += usedSlotCount(base);
            }
            break;
        }
        m_usedSlots[key] = n;
        return n;
    }

    // Traits of the instance and class sides, and the prototype functions.
    void resolveMembers(const ClassDecl& decl, ClassModel& c)
    {
        const std::string printed = printedName(decl.package, decl.name);
        // Names seen so far, with static and instance members kept apart. A static x and an
        // instance x therefore do not clash, nor do members whose namespace differs.
        std::set<std::tuple<bool, NsKind, std::string, std::string, int>> seen;
        for (const MemberDecl& member : decl.members) {
            // Prototype functions are no traits. They skip the duplicate check here, and
            // prototypeFunction() makes its own among them.
            if (member.isPrototype) {
                c.prototypeFunctions.push_back(prototypeFunction(member, decl, c));
                continue;
            }
            QualifiedName qn = decl.isInterface
                ? QualifiedName {NsKind::Namespace, ownerUri(decl.package, decl.name), member.name}
                : memberName(member.access, decl.package, decl.name, member.isStatic, member.name, member.where);
            // Methods, variables and constants share key 0, getters have 1 and setters 2. A getter
            // and a setter of one name may stand together, but a second getter fails on its own
            // key, and a method x beside a getter x fails in either order.
            int kindKey = member.kind == MemberKind::Getter ? 1 : member.kind == MemberKind::Setter ? 2 : 0;
            auto clash = [&](int k) { return seen.count({member.isStatic, qn.kind, qn.uri, qn.name, k}) != 0; };
            if (clash(kindKey) || (kindKey == 0 && (clash(1) || clash(2))) || (kindKey != 0 && clash(0)))
                failAt(member.where, "'" + member.name + "' is declared twice in " + printed);
            seen.insert({member.isStatic, qn.kind, qn.uri, qn.name, kindKey});
            // Members copied from an interface bring the scope their types were written in; the
            // class may not import those types at all.
            const TypeScope scope = member.typeScope.value_or(TypeScope {decl.package, decl.imports});
            TraitModel trait = memberTrait(member, qn, scope.package, scope.imports, c);
            auto& traits = member.isStatic ? c.classTraits : c.instanceTraits;
            // The instance and class sides are numbered separately, each starting at 1. The number
            // must be taken before the trait is appended, since it is derived from those already
            // listed.
            if (trait.kind == TraitModel::Kind::Slot)
                trait.slotId = nextSlotId(traits);
            traits.push_back(std::move(trait));
        }
    }

    const KnownClass& lookupBase(const TypeRef& ref, const ClassDecl& decl, int32_t selfId)
    {
        const KnownClass& k = lookupClass(ref.name, decl.package, decl.imports, decl.where);
        // Ids follow the source order, so a base needs a smaller one. Classes of used blocks have
        // -1 and pass, while a class that names itself fails because its id is equal. This also
        // rules out circles within the block.
        if (k.id >= selfId)
            failAt(decl.where, printedName(decl.package, decl.name) + " refers to " + printedName(k.package, k.name)
                                   + ", which must be declared before it");
        return k;
    }

    // Only slots and classes take a number. After a slot, a method and another slot the count is 2
    // and the next id is 3; methods in between leave no gap.
    static uint32_t nextSlotId(const std::vector<TraitModel>& traits)
    {
        uint32_t n = 0;
        for (const TraitModel& t : traits)
            n += t.kind == TraitModel::Kind::Slot || t.kind == TraitModel::Kind::Class;
        return n + 1;
    }

    // [apiLevel("N")] on a public name: N a level of 660 to 714, given as
    // the version index it stands for.
    static int32_t apiLevelVersionIndex(const MetadataEntry& e, const QualifiedName& qn)
    {
        const bool oneValue = e.items.size() == 1 && e.items[0].key.empty();
        const std::string text = oneValue ? e.items[0].value : std::string();
        // At most four digits are accepted, which keeps std::stoi from overflowing and throwing.
        // Signs, blanks and other characters fail the digit test and end in the same message as a
        // level out of range.
        const bool digits = !text.empty() && text.size() <= 4
                            && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
        const int32_t level = digits ? std::stoi(text) : -1;
        if (level < kFirstApiLevel || level > kLastApiLevel)
            failAt(e.where, "[apiLevel] names one level from " + std::to_string(kFirstApiLevel) + " to "
                                + std::to_string(kLastApiLevel) + ": [apiLevel(\"698\")]");
        // Checked on the resolved name and not on the written access. Interface members have a
        // namespace of their own and so cannot carry a level either.
        if (qn.kind != NsKind::Package)
            failAt(e.where, "[apiLevel] versions a public name; '" + qn.name + "' is not public");
        return versionIndexOfApiLevel(level);
    }

    // Only traits of members are versioned.
    static void refuseApiLevel(const std::vector<MetadataEntry>& metadata, const std::string& what)
    {
        for (const MetadataEntry& e : metadata)
            if (e.name == "apiLevel")
                failAt(e.where, "[apiLevel] versions members, not " + what);
    }

    // The trait of a member with its name, attributes and metadata; a
    // variable or constant is complete, a method still needs its method.
    TraitModel baseTrait(const MemberDecl& member, const QualifiedName& qn, const std::string& package,
                         const std::vector<std::string>& imports)
    {
        TraitModel trait;
        trait.name = qn;
        trait.isFinal = member.isFinal;
        trait.isOverride = member.isOverride;
        // Entries that instruct the generator are consumed by other methods and must not show up
        // in the trait's metadata. What remains is copied in source order. A new instruction has
        // to be added to this list or it will be carried along as ordinary metadata.
        for (const MetadataEntry& e : member.metadata) {
            if (e.name == "apiLevel")
                trait.versionIndex = apiLevelVersionIndex(e, qn);
            else if (e.name != "native" && e.name != "bodies" && e.name != "unreachable" && e.name != "installer"
                     && e.name != "field" && !isGeneratedBodyMetadata(e.name))
                trait.metadata.push_back(e);
        }
        // Methods leave here without kind and method id, which the caller sets once the method
        // exists.
        if (member.isMethod())
            return trait;
        trait.kind = TraitModel::Kind::Slot;
        trait.slot.type = resolveType(member.slotType, package, imports, member.where, false);
        trait.slot.isConst = member.kind == MemberKind::Const;
        trait.slot.value = member.slotValue;
        // Checks the trait's own copy of the value, where a namespace name is also replaced by its
        // URI.
        if (trait.slot.value)
            resolveDefault(trait.slot.type, *trait.slot.value, member.where, "'" + member.name + "'");
        return trait;
    }

    TraitModel memberTrait(const MemberDecl& member, const QualifiedName& qn, const std::string& package,
                           const std::vector<std::string>& imports, const ClassModel& owner)
    {
        TraitModel trait = baseTrait(member, qn, package, imports);
        packageBodyBoundOf(member, false);   // refused on class members
        if (!member.isMethod())
            return trait;
        MethodRole role = member.kind == MemberKind::Getter ? MethodRole::Getter
                        : member.kind == MemberKind::Setter ? MethodRole::Setter : MethodRole::Method;
        // The reference is used up to the end of this function, so nothing called from here may
        // create another method.
        MethodModel& m = newMethod(role, member.impl, owner.id, member.where);
        m.isStatic = member.isStatic;
        m.name = member.name;
        // Debug names show the kind of member: "a.b::C/get x" is a getter, "a.b::C/f" a method,
        // and "a.b::C$/f" a static one.
        std::string t = printedName(owner.package, owner.name.name);
        if (member.isStatic)
            t += "$";
        m.debugName = t + (role == MethodRole::Getter ? "/get " : role == MethodRole::Setter ? "/set " : "/") + member.name;
        // Comes before the metadata is read, because the checks on [field], [clone] and [format]
        // look at the parameters and the result type.
        resolveSignature(m, member.signature, package, imports);
        if (member.impl == MethodImpl::Native)
            m.nativeName = nativeNameOf(member, owner.native);
        m.unreachable = unreachableReasonOf(member);
        readInstaller(member, m, owner);
        readGeneratedBody(member, m);
        readField(member, m);
        trait.kind = role == MethodRole::Getter ? TraitModel::Kind::Getter
                   : role == MethodRole::Setter ? TraitModel::Kind::Setter : TraitModel::Kind::Method;
        trait.methodId = m.id;
        return trait;
    }

    uint32_t prototypeFunction(const MemberDecl& member, const ClassDecl& decl, const ClassModel& owner)
    {
        // Compares by plain name, since prototype functions have no namespace. Only this class's
        // own functions are looked at, so other classes may use the same name.
        for (uint32_t id : owner.prototypeFunctions)
            if (m_model.methods[id].name == member.name)
                failAt(member.where, "prototype function '" + member.name + "' is declared twice");
        MethodModel& m = newMethod(MethodRole::PrototypeFunction, MethodImpl::Compiled, owner.id, member.where);
        m.name = member.name;
        m.debugName = printedName(decl.package, decl.name) + "/prototype/" + member.name;
        for (const MetadataEntry& e : member.metadata) {
            if (e.name == "alias") {
                if (e.items.size() != 1 || !e.items[0].key.empty() || e.items[0].value.empty())
                    failAt(e.where, "[alias] names one further public name: [alias(\"name\")]");
                m.aliases.push_back(e.items[0].value);
            } else if (e.name == "install") {
                readInstall(e, m);
            } else if (e.name == "apiLevel") {
                // Reached with an apiLevel entry in the list, so the call fails with the common
                // message.
                refuseApiLevel(member.metadata, "a prototype function");
            } else if (e.name == "forward") {
                if (!e.items.empty())
                    failAt(e.where, "[forward] takes no values: it calls the instance method of the same name");
                m.forwards = true;
            }
        }
        // Stands behind the loop because [install] and [alias] may be written in either order.
        if (m.install == MethodModel::Install::None && !m.aliases.empty())
            failAt(member.where, "prototype function '" + member.name + "' is not installed, so it has no alias");
        resolveSignature(m, member.signature, decl.package, decl.imports);
        m.unreachable = unreachableReasonOf(member);
        // Both can be written, but contradict each other: one says what the body does, the other
        // that it is never reached.
        if (m.forwards && !m.unreachable.empty())
            failAt(member.where, "prototype function '" + member.name + "' forwards, so its body is never missing: drop [unreachable]");
        return m.id;
    }

    // [install("prototype")] (the default), [install("class")] with an
    // optional name="...", or [install("none", why="...")].
    static void readInstall(const MetadataEntry& e, MethodModel& m)
    {
        const char* usage = "[install] takes \"prototype\", \"class\" [, name=\"...\"] or \"none\", why=\"...\"";
        if (e.items.empty() || !e.items[0].key.empty())
            failAt(e.where, usage);
        const std::string& place = e.items[0].value;
        // The place is the first, unnamed value and decides which key may follow: name goes with
        // "class" and why with "none". Any other combination, or an empty value, gives the usage
        // message.
        for (size_t i = 1; i < e.items.size(); ++i) {
            const MetadataEntry::Item& item = e.items[i];
            if (item.key == "name" && place == "class" && !item.value.empty())
                m.installName = item.value;
            else if (item.key == "why" && place == "none" && !item.value.empty())
                m.notInstalled = item.value;
            else
                failAt(e.where, usage);
        }
        // Not installing a function requires a reason, so "none" without why falls through to the
        // error, as does an unknown place.
        if (place == "prototype")
            m.install = MethodModel::Install::Prototype;
        else if (place == "class")
            m.install = MethodModel::Install::ClassObject;
        else if (place == "none" && !m.notInstalled.empty())
            m.install = MethodModel::Install::None;
        else
            failAt(e.where, usage);
    }

    // A [forward] prototype function calls the class's one instance method
    // of its name, which must accept its arguments.
    void resolveForwards(const ClassModel& c)
    {
        // Works while the class is not yet in the model, so it takes the traits from the argument.
        // The methods are already stored and are not added to here, which keeps both references
        // below valid.
        for (uint32_t id : c.prototypeFunctions) {
            MethodModel& m = m_model.methods[id];
            if (!m.forwards)
                continue;
            const TraitModel* target = nullptr;
            for (const TraitModel& t : c.instanceTraits) {
                // Matches the plain name without regard to the namespace. A public and a private
                // method of one name are therefore both candidates, and the call would be
                // ambiguous. Accessors do not count.
                if (t.kind != TraitModel::Kind::Method || t.name.name != m.name)
                    continue;
                if (target)
                    failAt(m.where, "prototype function '" + m.name + "' forwards, but " + printedName(c.package, c.name.name)
                                        + " has more than one method named '" + m.name + "'");
                target = &t;
            }
            if (!target)
                failAt(m.where, "prototype function '" + m.name + "' forwards, but " + printedName(c.package, c.name.name)
                                    + " has no instance method named '" + m.name + "'");
            const MethodModel& to = m_model.methods[target->methodId];
            // The number of declared parameters has to lie between the target's required and total
            // count, with no upper limit if it has a rest parameter. For a target (a, b = 1) one
            // or two fit, while none or three fail. A rest parameter on the forwarding side is
            // refused because it would arrive as a single Array.
            size_t n = m.params.size();
            if (m.hasRest || n < to.requiredCount() || (n > to.params.size() && !to.hasRest))
                failAt(m.where, "prototype function '" + m.name + "' passes " + (m.hasRest ? "a rest Array" : std::to_string(n) + (n == 1 ? " argument" : " arguments"))
                                    + ", which '" + to.debugName + "' does not take");
            m.forwardTarget = to.id;
        }
    }

    // [installer] or [installer(scope="own")] on a compiled static method:
    // its thunk installs the class's functions after its body.
    void readInstaller(const MemberDecl& member, MethodModel& m, const ClassModel& owner)
    {
        for (const MetadataEntry& e : member.metadata) {
            if (e.name != "installer")
                continue;
            bool own = e.items.size() == 1 && e.items[0].key == "scope" && e.items[0].value == "own";
            if (!e.items.empty() && !own)
                failAt(e.where, "[installer] takes nothing or scope=\"own\"");
            if (!member.isStatic || member.kind != MemberKind::Method || member.impl != MethodImpl::Compiled)
                failAt(e.where, "[installer] marks a compiled static method; '" + member.name + "' is not one");
            // The flag of the current method is set only after this loop, so it does not find
            // itself on the first entry. Writing [installer] twice on one method ends in the same
            // error as a second installer in the class.
            for (const MethodModel& other : m_model.methods)
                if (other.classId == owner.id && other.installer)
                    failAt(e.where, "'" + member.name + "' is a second [installer] of " + printedName(owner.package, owner.name.name));
            m.installer = true;
            m.installerOwnScope = own;
        }
    }

    // [field("m_x")] or [field("m_x", bit="0x40")] on a native instance
    // getter, setter or method without parameters of a class whose natives bind.
    static void readField(const MemberDecl& member, MethodModel& m)
    {
        for (const MetadataEntry& e : member.metadata) {
            if (e.name != "field")
                continue;
            if (member.impl != MethodImpl::Native || member.isStatic)
                failAt(e.where, "[field] writes a native instance member; '" + member.name + "' is not one");
            if (!m.field.empty())
                failAt(e.where, "'" + member.name + "' names two fields");
            // Tells the directions apart: getters and methods without parameters read the field,
            // setters write it. The signature must be resolved by now, or every method would seem
            // to have no parameters.
            const bool reads = m.role == MethodRole::Getter || (m.role == MethodRole::Method && m.params.empty() && !m.hasRest);
            if (!reads && m.role != MethodRole::Setter)
                failAt(e.where, "[field] reads a field for a getter or a method without parameters, or writes it for a setter");
            // The field's name is the first plain value and bit an optional key, in either order.
            // A second plain value or a second bit matches no case and is refused.
            for (const MetadataEntry::Item& item : e.items) {
                if (item.key.empty() && m.field.empty() && !item.value.empty())
                    m.field = item.value;
                else if (item.key == "bit" && m.fieldBit.empty() && item.value.rfind("0x", 0) == 0 && item.value.size() > 2)
                    m.fieldBit = item.value;
                else
                    failAt(e.where, "[field] takes the field's name and optionally bit=\"0x..\"");
            }
            if (m.field.empty())
                failAt(e.where, "[field] names the field: [field(\"m_name\")]");
            // Letters, digits and underscores are accepted. The cast matters because std::isalnum
            // is undefined for negative char values.
            for (char ch : m.field)
                if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_')
                    failAt(e.where, "[field] names a C++ member: '" + m.field + "' is not one");
            const bool setter = m.role == MethodRole::Setter && !m.params.empty();
            // The type that passes through the field is the parameter of a setter and the result
            // otherwise. A bit can hold only true or false, so the display text must be "Boolean".
            const std::string& valueType = setter ? m.params[0].type.display : m.returnType.display;
            if (!m.fieldBit.empty() && valueType != "Boolean")
                failAt(e.where, "[field] with a bit reads and writes a Boolean");
        }
    }

    // Shared by baseTrait(), which drops these entries from the trait, and readGeneratedBody(),
    // which interprets them. A new kind of body has to be added here to reach either.
    static bool isGeneratedBodyMetadata(const std::string& name)
    {
        return name == "slot" || name == "super" || name == "store" || name == "clone" || name == "format" || name == "inert";
    }

    // The metadata that has the generator write a compiled member's body:
    // [slot("m_x")] on an instance getter or setter, [super(...)] with an
    // optional [store(...)] on a constructor, [clone] or [clone(...)] and
    // [format("Name", ...)] on an instance method without parameters, and
    // [inert] or [inert("value")] on any compiled member, which ignores its
    // arguments and answers the literal. Names and types are checked
    // against the classes later (checkGeneratedBodies).
    static void readGeneratedBody(const MemberDecl& member, MethodModel& m)
    {
        GeneratedBody& g = m.generated;
        // Collects the unnamed values of an entry and refuses keys and empty values. Whether an
        // empty list is an error depends on the kind: [super] may have no arguments, while [store]
        // without a value says nothing.
        auto values = [](const MetadataEntry& e, bool allowEmpty) {
            std::vector<std::string> out;
            for (const MetadataEntry::Item& item : e.items) {
                if (!item.key.empty() || item.value.empty())
                    failAt(e.where, "[" + e.name + "] takes plain values, each naming something");
                out.push_back(item.value);
            }
            if (out.empty() && !allowEmpty)
                failAt(e.where, "[" + e.name + "] needs at least one value");
            return out;
        };
        // Records the kind of body and refuses a second one. Construct may be claimed twice,
        // because [super] and [store] together describe a single constructor body.
        auto claim = [&](const MetadataEntry& e, GeneratedBody::Kind kind) {
            if (member.impl != MethodImpl::Compiled)
                failAt(e.where, "[" + e.name + "] writes the body of a compiled member; '" + member.name + "' is native or abstract");
            if (member.isStatic)
                failAt(e.where, "[" + e.name + "] writes an instance member's body; '" + member.name + "' is static");
            if (g.kind != GeneratedBody::Kind::None && !(g.kind == GeneratedBody::Kind::Construct && kind == g.kind))
                failAt(e.where, "'" + member.name + "' has two kinds of generated body");
            g.kind = kind;
        };
        bool superSeen = false, storeSeen = false;
        for (const MetadataEntry& e : member.metadata) {
            if (!isGeneratedBodyMetadata(e.name))
                continue;
            if (e.name == "slot") {
                if (m.role != MethodRole::Getter && m.role != MethodRole::Setter)
                    failAt(e.where, "[slot] reads or writes a slot for a getter or a setter");
                claim(e, m.role == MethodRole::Getter ? GeneratedBody::Kind::SlotRead : GeneratedBody::Kind::SlotWrite);
                std::vector<std::string> v = values(e, false);
                if (v.size() != 1)
                    failAt(e.where, "[slot] names one slot: [slot(\"m_name\")]");
                g.slot = v[0];
            } else if (e.name == "super" || e.name == "store") {
                if (m.role != MethodRole::InstanceInit)
                    failAt(e.where, "[" + e.name + "] describes a constructor");
                claim(e, GeneratedBody::Kind::Construct);
                if (e.name == "super") {
                    superSeen = true;
                    g.superArgs = values(e, true);
                    continue;
                }
                storeSeen = true;
                // Splits at the first '=', so "a=b" stores b into a. Both sides must be present:
                // "=b" and "a=" are refused. The order of the items is kept.
                for (const std::string& item : values(e, false)) {
                    size_t eq = item.find('=');
                    if (eq == std::string::npos || eq == 0 || eq + 1 == item.size())
                        failAt(e.where, "[store] items are \"target=source\": a slot or setter, and a parameter or literal");
                    g.stores.emplace_back(item.substr(0, eq), item.substr(eq + 1));
                }
            } else if (e.name == "inert") {
                // Makes its own checks and does not use claim(), which would refuse static
                // members; an inert body is allowed on those.
                if (m.role == MethodRole::InstanceInit)
                    failAt(e.where, "[inert] answers a value; a constructor runs its base's: use [super]");
                if (member.impl != MethodImpl::Compiled)
                    failAt(e.where, "[inert] writes the body of a compiled member; '" + member.name + "' is native or abstract");
                if (g.kind != GeneratedBody::Kind::None)
                    failAt(e.where, "'" + member.name + "' has two kinds of generated body");
                g.kind = GeneratedBody::Kind::Inert;
                g.names = values(e, true);
                if (g.names.size() > 1)
                    failAt(e.where, "[inert] answers one value");
            } else {
                // What remains is [clone] or [format], and both need a call without arguments.
                if (m.role != MethodRole::Method || !m.params.empty() || m.hasRest)
                    failAt(e.where, "[" + e.name + "] writes an instance method without parameters");
                if (e.name == "clone") {
                    claim(e, GeneratedBody::Kind::Clone);
                    g.names = values(e, true);
                    // Tells plain [clone] from [clone("x")]: without names the flag is set, with
                    // names they are listed instead.
                    g.fromConstructor = g.names.empty();
                } else {
                    claim(e, GeneratedBody::Kind::Format);
                    g.names = values(e, false);
                }
            }
        }
        // Checked after the loop, as the two entries may come in either order. [super] alone is
        // fine, also with no arguments.
        if (storeSeen && !superSeen)
            failAt(member.where, "a constructor with [store] names its base constructor's arguments with [super(...)]");
    }

    // The reason of [unreachable("why")], which only a compiled method can carry; "" without one.
    static std::string unreachableReasonOf(const MemberDecl& member)
    {
        std::string reason;
        for (const MetadataEntry& e : member.metadata) {
            if (e.name != "unreachable")
                continue;
            // The reason is mandatory, so an empty result can stand for the absence of the entry
            // and callers need only test the text.
            if (e.items.size() != 1 || !e.items[0].key.empty() || e.items[0].value.empty())
                failAt(e.where, "[unreachable] gives the reason the method is never called: [unreachable(\"why\")]");
            if (member.impl != MethodImpl::Compiled)
                failAt(e.where, "[unreachable] marks a compiled method; '" + member.name + "' is native or abstract");
            reason = e.items[0].value;
        }
        return reason;
    }

    void resolvePackageMember(const PackageMember& fn)
    {
        const MemberDecl& member = fn.member;
        QualifiedName qn = packageLevelName(member.access, fn.package, member.name, member.where);
        // Classes are already in this list, so a function cannot take the qualified name of a
        // class. The comparison includes the namespace, and equal names in different packages are
        // accepted.
        for (const TraitModel& t : m_model.scriptTraits)
            if (t.name == qn)
                failAt(member.where, "'" + printedName(fn.package, member.name) + "' is declared twice");
        TraitModel trait = baseTrait(member, qn, fn.package, fn.imports);
        bool bodyBound = packageBodyBoundOf(member, true);
        if (!member.isMethod()) {
            // A variable or constant was completed by baseTrait() and needs only its number, taken
            // from the sequence it shares with the classes.
            trait.slotId = nextSlotId(m_model.scriptTraits);
        } else {
            if (member.kind != MemberKind::Method)
                failAt(member.where, "package-level accessors are not supported");
            MethodModel& m = newMethod(MethodRole::Method, member.impl, -1, member.where);
            m.name = member.name;
            m.debugName = printedName(fn.package, member.name);
            resolveSignature(m, member.signature, fn.package, fn.imports);
            if (member.impl == MethodImpl::Native) {
                // There is no owning class whose native information could help, so the name comes
                // from the member alone, and the header is asked for as well.
                m.nativeName = nativeNameOf(member, std::nullopt);
                m.nativeHeader = nativeHeaderOf(member);
            }
            m.packageBodyBound = bodyBound;
            m.unreachable = unreachableReasonOf(member);
            trait.kind = TraitModel::Kind::Method;
            trait.methodId = m.id;
        }
        m_model.scriptTraits.push_back(std::move(trait));
    }

    DeclUnit m_unit;   // a copy: 'implement' lines are expanded into members
    // Only referenced, so the used declarations have to outlive the resolver. They are read and
    // not expanded or changed.
    const DeclUnit& m_used;
    // Results of usedSlotCount(), with the same keys as m_known.
    std::map<std::string, uint32_t> m_usedSlots;
    BlockModel& m_model;
    // Namespace name to URI, from the used blocks and this one together.
    std::map<std::string, std::string> m_namespaces;
    std::map<std::string, KnownClass> m_known;   // "package.Name"
};

} // namespace

// Counts the parameters before the first one with a default: (a, b, c = 1) gives 2. This is the
// number of required arguments because the parser refuses a required parameter behind an optional
// one. The rest parameter is not in the list and does not count.
size_t MethodModel::requiredCount() const
{
    size_t n = 0;
    while (n < params.size() && !params[n].defaultValue)
        ++n;
    return n;
}

// Covers all methods of the block, so native constructors and package-level functions are included
// beside class members.
uint32_t BlockModel::nativeMethodCount() const
{
    return static_cast<uint32_t>(std::count_if(methods.begin(), methods.end(),
                                               [](const MethodModel& m) { return m.impl == MethodImpl::Native; }));
}

// The entry point for one block. The given units are not modified, since expansion works on the
// resolver's copy, but the model is overwritten in any case and holds a usable result only if no
// error is returned.
std::optional<DeclError> resolveBlock(const std::string& blockName, const DeclUnit& unit, const DeclUnit& used,
                                      BlockModel& model)
{
    // Only DeclFailure is turned into a result. Other exceptions, such as the logic_error of
    // declarationOf(), pass on to the caller.
    try {
        Resolver(blockName, unit, used, model).run();
    } catch (const DeclFailure& failure) {
        return failure.error;
    }
    return std::nullopt;
}

} // namespace qorex::declgen
