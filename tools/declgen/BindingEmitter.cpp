#include "tools/declgen/BindingEmitter.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <string_view>

#include "tools/declgen/BlockEmitter.h"
#include "tools/declgen/CppEmitter.h"

namespace qorex::declgen {

namespace {

std::string capitalized(std::string s)
{
    if (!s.empty())
        s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

const ClassModel* classNamed(const BlockModel& model, const QualifiedName& name)
{
    for (const ClassModel& c : model.classes)
        if (c.name.name == name.name && c.name.uri == name.uri)
            return &c;
    return nullptr;
}

bool isValueType(const std::string& t)
{
    return t == "bool" || t == "int32_t" || t == "uint32_t" || t == "double" || t == "Atom";
}

// Receivers that are not native objects: their natives are static functions
// of the holder taking the receiver first.
bool isValueReceiver(const std::string& t) { return isValueType(t) || t == "String*" || t == "Namespace*"; }

// The native C++ type of a declared type.
std::string nativeType(const BlockModel& model, const TypeName& type)
{
    if (type.any)
        return "Atom";
    const std::string& n = type.name.name;
    if (type.name.uri.empty() && type.params.empty()) {
        if (n == "void") return "void";
        if (n == "Boolean") return "bool";
        if (n == "int") return "int32_t";
        if (n == "uint") return "uint32_t";
        if (n == "Number") return "double";
        if (n == "String") return "String*";
        if (n == "Namespace") return "Namespace*";
        if (n == "Object") return "Atom";
        if (n == "Class") return "ClassClosure*";
    }
    const ClassModel* c = type.params.empty() ? classNamed(model, type.name) : nullptr;
    if (c && c->native && c->native->bindsNatives() && !c->native->instance.empty() && !c->isInterface)
        return c->native->instance + "*";
    return "OxmObject*";
}

// The header of the native class a type is bound to, "" for a value, an
// atom or a plain object (which the generated headers only declare).
std::string nativeHeader(const BlockModel& model, const TypeName& type)
{
    if (type.any || !type.params.empty())
        return "";
    const ClassModel* c = classNamed(model, type.name);
    if (!c || !c->native || !c->native->bindsNatives() || c->native->instance.empty())
        return "";
    return nativeType(model, type) == c->native->instance + "*" ? c->native->header : "";
}

TypeName classType(const ClassModel& c)
{
    TypeName t;
    t.any = false;
    t.name = {NsKind::Package, c.name.uri, c.name.name};
    if (c.name.kind != NsKind::Package)
        t.name.kind = c.name.kind;
    return t;
}

// String, Number, int, uint, Boolean and Namespace: their instances are
// values, not objects of the instance= holder, which only holds the natives.
bool hasValueInstances(const BlockModel& model, const ClassModel& c)
{
    std::string t = nativeType(model, classType(c));
    return t != "Atom" && isValueReceiver(t);
}

// The receiver's native type: the instance's, the class object's, or the script's global object.
std::string selfType(const BlockModel& model, const MethodModel& m)
{
    if (m.classId < 0)
        return "OxmObject*";
    // A prototype function is generic: its receiver may be any value.
    if (m.role == MethodRole::PrototypeFunction)
        return "Atom";
    const ClassModel& c = model.classes[size_t(m.classId)];
    bool onClass = m.isStatic || m.role == MethodRole::ClassInit;
    if (onClass)
        return c.native && c.native->bindsNatives() && !c.native->classObject.empty() ? c.native->classObject + "*"
                                                                                       : "ClassClosure*";
    // A prototype function's receiver may be any value: it arrives as the atom.
    if (m.role == MethodRole::PrototypeFunction)
        return "Atom";
    // The builtin value classes' receivers are values (String*, double, ...), Object's an atom.
    return nativeType(model, classType(c));
}

std::string returnType(const BlockModel& model, const MethodModel& m)
{
    if (m.role == MethodRole::InstanceInit || m.role == MethodRole::ClassInit || m.role == MethodRole::ScriptInit)
        return "void";
    return nativeType(model, m.returnType);
}

// The constant and body names of the ids header, by method id.
std::vector<std::string> methodNames(const BlockModel& model)
{
    std::vector<std::string> names(model.methods.size());
    for (const ClassModel& c : model.classes) {
        std::set<std::string> taken {"id", "package", "name", "instanceInit", "classInit"};
        auto take = [&](std::string n, NsKind kind) {
            if (taken.insert(n).second)
                return n;
            n += kind == NsKind::Namespace ? "_ns" : kind == NsKind::Private ? "_private" : "_internal";
            for (int i = 2; !taken.insert(n).second; ++i)
                n += std::to_string(i);
            return n;
        };
        names[c.instanceInit] = "instanceInit";
        names[c.classInit] = "classInit";
        auto traits = [&](const std::vector<TraitModel>& list, bool isStatic) {
            for (const TraitModel& t : list) {
                std::string base = isStatic ? "static_" : "";
                if (t.kind == TraitModel::Kind::Slot) {
                    take(base + "slot_" + cppIdentifier(t.name.name), t.name.kind);
                    continue;
                }
                if (t.kind == TraitModel::Kind::Class)
                    continue;
                const char* prefix = t.kind == TraitModel::Kind::Getter ? "get_" : t.kind == TraitModel::Kind::Setter ? "set_" : "";
                names[t.methodId] = take(base + prefix + cppIdentifier(t.name.name), t.name.kind);
            }
        };
        traits(c.instanceTraits, false);
        traits(c.classTraits, true);
        for (uint32_t id : c.prototypeFunctions)
            names[id] = take("prototype_" + cppIdentifier(model.methods[id].name), NsKind::Package);
    }
    std::set<std::string> taken {"scriptInit"};
    names[model.scriptInit] = "scriptInit";
    for (const TraitModel& t : model.scriptTraits)
        if (t.kind == TraitModel::Kind::Method) {
            std::string n = cppIdentifier(t.name.name);
            while (!taken.insert(n).second)
                n += "_";
            names[t.methodId] = n;
        }
    return names;
}

// The struct of the package-level bodies: <Block>ScriptBodies.
std::string scriptBodiesStruct(const BlockModel& model) { return capitalized(cppIdentifier(model.name)) + "ScriptBodies"; }

std::string bodiesStruct(const BlockModel& model, const MethodModel& m)
{
    return m.classId < 0 ? scriptBodiesStruct(model)
                         : cppIdentifier(model.classes[size_t(m.classId)].name.name) + "Bodies";
}

bool bodyBound(const BlockModel& model, const MethodModel& m)
{
    if (m.impl != MethodImpl::Compiled)
        return false;
    if (m.classId < 0)
        return m.packageBodyBound;
    const ClassModel& c = model.classes[size_t(m.classId)];
    if (!c.native)
        return false;
    return c.native->bodiesBound || (c.native->constructorBound && m.role == MethodRole::InstanceInit);
}

bool nativeBound(const BlockModel& model, const MethodModel& m)
{
    if (m.impl != MethodImpl::Native)
        return false;
    if (m.classId < 0)
        return !m.nativeHeader.empty();   // a package native binds with its holder's header
    const ClassModel& c = model.classes[size_t(m.classId)];
    return c.native && c.native->bindsNatives();
}

std::vector<std::string> paramTypes(const BlockModel& model, const MethodModel& m)
{
    std::vector<std::string> types;
    for (const ParamModel& p : m.params)
        types.push_back(nativeType(model, p.type));
    if (m.hasRest)
        types.push_back("ArrayObject*");
    return types;
}

// The C++ names of the parameters as declared ("...rest": its name), clear of env and self.
std::vector<std::string> paramNames(const MethodModel& m)
{
    std::vector<std::string> names;
    std::set<std::string> taken {"env", "self"};
    auto take = [&](const std::string& declared) {
        std::string n = cppIdentifier(declared.empty() ? "rest" : declared);
        while (!taken.insert(n).second)
            n += '_';
        names.push_back(n);
    };
    for (const ParamModel& p : m.params)
        take(p.name);
    if (m.hasRest)
        take(m.restName);
    return names;
}

// "T1 name1, T2 name2, ..." of a body prototype.
std::vector<std::string> namedParams(const BlockModel& model, const MethodModel& m)
{
    std::vector<std::string> types = paramTypes(model, m), names = paramNames(m), out;
    for (size_t i = 0; i < types.size(); ++i)
        out.push_back(types[i] + " " + names[i]);
    return out;
}

std::string joined(const std::vector<std::string>& parts, const std::string& lead = "")
{
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() && lead.empty() ? "" : ", ") + p;
    return lead + out;
}

// The statements that read the receiver, the parameters and the rest Array out of the slots.
void emitArguments(std::ostringstream& out, const BlockModel& model, const MethodModel& m, std::vector<std::string>& names)
{
    size_t n = m.params.size();
    out << "    checkArgc(env, argc, " << m.requiredCount() << ", " << n << ", " << (m.hasRest ? "true" : "false") << ");\n"
        << "    auto self = arg<" << selfType(model, m) << ">(args[0]);\n";
    for (size_t i = 0; i < n; ++i) {
        std::string t = nativeType(model, m.params[i].type);
        std::string name = "p" + std::to_string(i + 1);
        if (m.params[i].defaultValue)
            out << "    " << t << " " << name << " = arg<" << t << ">(argc > " << i << " ? args[" << i + 1
                << "] : defaultSlot(env, " << i + 1 << "));\n";
        else
            out << "    " << t << " " << name << " = arg<" << t << ">(args[" << i + 1 << "]);\n";
        names.push_back(name);
    }
    if (m.hasRest) {
        out << "    ArrayObject* rest = restArray(env, args + " << n + 1 << ", argc > " << n << " ? argc - " << n << " : 0);\n";
        names.push_back("rest");
    }
}

// 'then' runs after the call, before the result is returned.
void emitReturn(std::ostringstream& out, const std::string& r, const std::string& call, const std::string& then = "")
{
    if (r == "void")
        out << "    " << call << ";\n" << then << "    return kUndefinedAtom;\n";
    else if (then.empty())
        out << "    return result<" << r << ">(" << call << ");\n";
    else
        out << "    " << r << " r = " << call << ";\n" << then << "    return result<" << r << ">(r);\n";
}

std::string fieldTag(const MethodModel& m) { return "FieldTag_" + std::to_string(m.id); }

// The NativeFieldAccess specialisations of the [field] natives among
// 'methods' (vm/core/objects/NativeFields.h), written before the block's
// namespace.
void emitFieldAccess(std::ostringstream& out, const BlockModel& model, const std::vector<const MethodModel*>& methods,
    const std::string& ns)
{
    std::vector<const MethodModel*> fields;
    for (const MethodModel* m : methods)
        if (!m->field.empty() && nativeBound(model, *m))
            fields.push_back(m);
    if (fields.empty())
        return;
    out << "namespace " << ns << " {\nnamespace {\n";
    for (const MethodModel* m : fields)
        out << "struct " << fieldTag(*m) << ";\n";
    out << "}\n}\n\nnamespace qorex {\n\n";
    const std::string tagScope = ns.substr(std::string("qorex::").size()) + "::";
    for (const MethodModel* m : fields) {
        const std::string holder = m->nativeName.substr(0, m->nativeName.find("::"));
        const std::string field = "self->" + m->field;
        out << "// " << m->debugName << "\ntemplate <>\nstruct NativeFieldAccess<" << tagScope << fieldTag(*m) << "> {\n";
        if (m->role == MethodRole::Setter) {
            const std::string t = nativeType(model, m->params[0].type);
            out << "    static void call(" << holder << "* self, " << t << " value) { ";
            if (m->fieldBit.empty())
                out << "nativefields::put(self, " << field << ", value); }\n";
            else
                out << "nativefields::putBit(self, " << field << ", " << m->fieldBit << ", value); }\n";
        } else {
            const std::string r = returnType(model, *m);
            out << "    static " << r << " call(" << holder << "* self) { return ";
            if (m->fieldBit.empty())
                out << "nativefields::get<" << r << ">(self, " << field << "); }\n";
            else
                out << "nativefields::getBit(self, " << field << ", " << m->fieldBit << "); }\n";
        }
        out << "};\n\n";
    }
    out << "} // namespace qorex\n\n";
}

void emitNativeThunk(std::ostringstream& out, const BlockModel& model, const MethodModel& m)
{
    std::string holder = m.nativeName.substr(0, m.nativeName.find("::"));
    std::string self = selfType(model, m);
    std::string r = returnType(model, m);
    std::vector<std::string> names;
    out << "// " << m.debugName << "\nuint64_t native_" << m.id << "(MethodEnv* env, int32_t argc, uint64_t* args)\n{\n";
    emitArguments(out, model, m, names);
    std::string params = joined(paramTypes(model, m));
    std::string call;
    // Package natives are statics of their holder taking the global object first.
    if (!m.field.empty())
        call = "NativeFieldAccess<" + fieldTag(m) + ">::call(" + joined(names, "static_cast<" + holder + "*>(self)") + ")";
    else if (!isValueReceiver(self) && m.classId >= 0)
        call = "(static_cast<" + holder + "*>(self)->*static_cast<" + r + " (" + holder + "::*)(" + params + ")>(&" +
               m.nativeName + "))(" + joined(names) + ")";
    else
        call = "static_cast<" + r + " (*)(" + joined(paramTypes(model, m), self) + ")>(&" + m.nativeName + ")(" +
               joined(names, "self") + ")";
    emitReturn(out, r, call);
    out << "}\n\n";
}

// A class initializer's hand-written classInit body: its class binds its
// bodies and asks for one with classinit="bound".
bool hasClassInitBody(const ClassModel& c) { return c.native && c.native->bodiesBound && c.native->classInitBound; }

// The rows of a class's install table: every installed prototype function
// under its name, then its aliases (the same function object).
struct InstallName {
    uint32_t methodId;
    std::string name;
    bool onClass;
    bool sameFunction;
};

std::vector<InstallName> installNames(const BlockModel& model, const ClassModel& c)
{
    std::vector<InstallName> rows;
    for (uint32_t id : c.prototypeFunctions) {
        const MethodModel& m = model.methods[id];
        if (m.install == MethodModel::Install::None)
            continue;
        bool onClass = m.install == MethodModel::Install::ClassObject;
        rows.push_back({id, m.installName.empty() ? m.name : m.installName, onClass, false});
        for (const std::string& alias : m.aliases)
            rows.push_back({id, alias, onClass, true});
    }
    return rows;
}

// The static of the class that runs its install table ([installer]), or null.
const MethodModel* installerOf(const BlockModel& model, const ClassModel& c)
{
    for (const MethodModel& m : model.methods)
        if (m.classId == c.id && m.installer)
            return &m;
    return nullptr;
}

// Whether the class initializer runs the class's install table.
bool classInitInstalls(const BlockModel& model, const ClassModel& c)
{
    return !installNames(model, c).empty() && !installerOf(model, c);
}

// An initializer with nothing but the slot defaults to store: no body, and
// for a class initializer nothing to install.
bool isImplicit(const BlockModel& model, const MethodModel& m)
{
    if (m.role == MethodRole::ClassInit) {
        const ClassModel& c = model.classes[size_t(m.classId)];
        return !hasClassInitBody(c) && !classInitInstalls(model, c);
    }
    if (m.role == MethodRole::ScriptInit)
        return true;
    if (m.role != MethodRole::InstanceInit || m.classId < 0)
        return false;
    return model.classes[size_t(m.classId)].declaredConstructor == false;
}

// Whether a hand-written body is declared for the compiled method: not an
// implicit initializer, a class initializer without classInit body or a forwarder.
bool hasWrittenBody(const BlockModel& model, const MethodModel& m)
{
    if (m.impl != MethodImpl::Compiled || isImplicit(model, m) || m.forwards || m.generated.kind != GeneratedBody::Kind::None)
        return false;
    return m.role != MethodRole::ClassInit || hasClassInitBody(model.classes[size_t(m.classId)]);
}

// The install table of a class and the statement that runs it.
std::string installTable(const ClassModel& c) { return "kInstall_" + std::to_string(c.id); }

std::string installStatement(const ClassModel& c, bool ownScope)
{
    return "    script::installFunctions(script::Env(env, argc), self, " + installTable(c) + (ownScope ? ", true" : "") + ");\n";
}

bool hasBoxedEntry(const MethodModel& m) { return m.params.size() <= 1 && !m.hasRest; }

// The forms (vm/exec/marshal/NativeFormsInline.h) a declared type takes in
// a shaped boxed invoker; "" for a builtin name the forms do not tell apart.
std::string builtinTypeName(const TypeName& type)
{
    if (type.any)
        return "Any";
    if (!type.name.uri.empty() || !type.params.empty())
        return "";
    for (const char* n : {"void", "Boolean", "int", "uint", "Number", "String", "Namespace", "Object", "null"})
        if (type.name.name == n)
            return n;
    return "";
}

std::string argumentForm(const TypeName& type)
{
    std::string n = builtinTypeName(type);
    std::string form = n == "Any"                        ? "Atom"
                     : n == "Number"                     ? "Number"
                     : n == "int" || n == "uint"         ? "Integer"
                     : n == "String" || n == "Boolean"   ? n
                     : n == "Object" || n == "void" || n == "null" ? "Converted"
                                                         : "Instance";
    return "marshal::ArgumentForm::" + form;
}

std::string resultForm(const MethodModel& m)
{
    std::string n = m.role == MethodRole::InstanceInit || m.role == MethodRole::ClassInit || m.role == MethodRole::ScriptInit
                        ? "void" : builtinTypeName(m.returnType);
    std::string form = n == "Any" || n == "Object" || n == "void" ? "Atom"
                     : n == "Number"                             ? "Number"
                     : n == "int"                                ? "Int"
                     : n == "uint"                               ? "UInt"
                     : n == "Boolean" || n == "String" || n == "Namespace" ? n
                                                                 : "Instance";
    return "marshal::ResultForm::" + form;
}

// The boxed entry of a compiled method of at most one parameter: the shaped
// invoker around its thunk and the shape it converts. The execution manager
// installs it only where the resolved signature has that shape.
std::vector<std::string> boxedForms(const BlockModel& model, const MethodModel& m)
{
    std::string self = selfType(model, m);
    std::string receiver = self == "Atom"                                                        ? "Atom"
                         : self == "double" || self == "int32_t" || self == "uint32_t" || self == "bool" ? "Primitive"
                                                                                                 : "Pointer";
    std::vector<std::string> forms {resultForm(m), "marshal::ReceiverForm::" + receiver};
    if (!m.params.empty())
        forms.push_back(argumentForm(m.params[0].type));
    return forms;
}

// The shaped invoker of a method with a boxed entry, its inline thunk compiled in.
std::string boxedInvocation(const BlockModel& model, const MethodModel& m)
{
    return "entries::invokeShaped<&inlined_" + std::to_string(m.id) + ", " + joined(boxedForms(model, m)) + ">";
}

std::string boxedShape(const BlockModel& model, const MethodModel& m)
{
    return "entries::shapeCode(" + joined(boxedForms(model, m)) + ")";
}

// A thunk with a boxed entry is compiled into its invoker: it is written
// inline as inlined_N, which compiled_N and boxed_N enter.
std::string thunkName(const MethodModel& m) { return (hasBoxedEntry(m) ? "inlined_" : "compiled_") + std::to_string(m.id); }

// 'call' is the body's call or the generated expression of a forwarder.
void emitCompiledThunk(std::ostringstream& out, const BlockModel& model, const MethodModel& m,
                       const std::function<std::string(const std::vector<std::string>&)>& call, const std::string& then = "")
{
    std::string r = returnType(model, m);
    std::vector<std::string> names;
    // Compiled into its boxed invoker (boxedEntry), where the count check and defaults fold away.
    out << "// " << m.debugName << "\n" << (hasBoxedEntry(m) ? "[[gnu::always_inline]] inline " : "") << "uint64_t " << thunkName(m)
        << "(MethodEnv* env, int32_t argc, uint64_t* args)\n{\n";
    emitArguments(out, model, m, names);
    out << "    serveInterruptAtCall(env);\n";
    out << "    MethodFrameScope frame(runningCodeOf(env), env);\n";
    if (m.role == MethodRole::InstanceInit || m.role == MethodRole::ClassInit)
        out << "    storeSlotDefaults(reinterpret_cast<OxmObject*>(uintptr_t(args[0])), env->method()->declaringTraits());\n";
    emitReturn(out, r, call(names), then);
    out << "}\n\n";
}

std::string bodyCall(const BlockModel& model, const MethodModel& m, const std::string& body, const std::vector<std::string>& names)
{
    return bodiesStruct(model, m) + "::" + body + "(script::Env(env, argc), " + joined(names, "self") + ")";
}

// A [forward] prototype function: its class's method of the same name called
// on the receiver with the arguments, the answer in the function's type.
std::string forwardCall(const BlockModel& model, const MethodModel& m, const std::vector<std::string>& names)
{
    std::vector<std::string> atoms;
    std::vector<std::string> types = paramTypes(model, m);
    for (size_t i = 0; i < names.size(); ++i)
        atoms.push_back(types[i] == "Atom" ? names[i] : "script::toAtom(script::Env(env, argc), " + names[i] + ")");
    std::string callee = "script::callMethod(script::Env(env, argc), self, " + std::to_string(m.forwardTarget)
                       + (atoms.empty() ? "" : ", {" + joined(atoms) + "}") + ")";
    return "script::forwardedResult<" + returnType(model, m) + ">(script::Env(env, argc), " + callee + ")";
}

// ---- Generated bodies ([slot], [super]/[store], [clone], [format], [inert]) ----

// The string literals the generated bodies use, each defined once in the
// bindings source (script::Literal, interned on first use).
class Literals {
public:
    std::string nameOf(const std::string& text)
    {
        for (size_t i = 0; i < m_texts.size(); ++i)
            if (m_texts[i] == text)
                return "kLiteral_" + std::to_string(i);
        m_texts.push_back(text);
        return "kLiteral_" + std::to_string(m_texts.size() - 1);
    }
    std::string definitions() const
    {
        std::string out;
        for (size_t i = 0; i < m_texts.size(); ++i) {
            std::string escaped;
            for (char ch : m_texts[i])
                escaped += ch == '"' || ch == '\\' ? std::string("\\") + ch : std::string(1, ch);
            out += "constinit script::Literal kLiteral_" + std::to_string(i) + " {\"" + escaped + "\"};\n";
        }
        return out.empty() ? out : "// The names and texts of the generated bodies.\n" + out + "\n";
    }

private:
    std::vector<std::string> m_texts;
};

struct SlotRef {
    const ClassModel* owner = nullptr;
    const TraitModel* trait = nullptr;
};

// The instance slot 'name' of the class or of its nearest base in the block that declares one.
SlotRef findSlot(const BlockModel& model, const ClassModel& c, const std::string& name)
{
    for (const ClassModel* k = &c; k; k = k->base ? classNamed(model, k->base->name) : nullptr)
        for (const TraitModel& t : k->instanceTraits)
            if (t.kind == TraitModel::Kind::Slot && t.name.name == name)
                return {k, &t};
    return {};
}

bool hasSetter(const BlockModel& model, const ClassModel& c, const std::string& name)
{
    for (const ClassModel* k = &c; k; k = k->base ? classNamed(model, k->base->name) : nullptr)
        for (const TraitModel& t : k->instanceTraits)
            if (t.kind == TraitModel::Kind::Setter && t.name.name == name)
                return true;
    return false;
}

std::string slotAccessor(const SlotRef& slot, const char* prefix)
{
    return cppIdentifier(slot.owner->name.name) + "Slots::" + prefix + cppIdentifier(slot.trait->name.name);
}

int32_t paramIndex(const MethodModel& m, const std::string& name)
{
    for (size_t i = 0; i < m.params.size(); ++i)
        if (m.params[i].name == name)
            return int32_t(i);
    return -1;
}

bool isNumberText(const std::string& v)
{
    if (v.empty())
        return false;
    char* end = nullptr;
    std::strtod(v.c_str(), &end);
    return end == v.c_str() + v.size();
}

bool isQuoted(const std::string& v) { return v.size() >= 2 && v.front() == '\'' && v.back() == '\''; }

bool isLiteral(const std::string& v)
{
    return v == "true" || v == "false" || v == "null" || v == "undefined" || v == "NaN" || isNumberText(v) || isQuoted(v);
}

const char* kEnv = "script::Env(env, argc)";

// The atom of a literal.
std::string literalAtom(const std::string& v, Literals& literals)
{
    if (v == "true") return "kTrueAtom";
    if (v == "false") return "kFalseAtom";
    if (v == "null") return "kNullObjectAtom";
    if (v == "undefined") return "kUndefinedAtom";
    if (v == "NaN") return std::string("script::toAtom(") + kEnv + ", std::nan(\"\"))";
    if (isQuoted(v))
        return std::string("script::toAtom(") + kEnv + ", script::literal(" + kEnv + ", " + literals.nameOf(v.substr(1, v.size() - 2)) + "))";
    return std::string("script::toAtom(") + kEnv + ", double(" + v + "))";
}

// A literal as a value of native type 't', or "" when it is not one.
std::string literalAs(const std::string& t, const std::string& v, Literals& literals)
{
    if (t == "Atom")
        return literalAtom(v, literals);
    if (t == "bool")
        return v == "true" || v == "false" ? v : "";
    if (t == "double")
        return v == "NaN" ? "std::nan(\"\")" : isNumberText(v) ? "double(" + v + ")" : "";
    if (t == "int32_t" || t == "uint32_t")
        return isNumberText(v) ? t + "(" + v + ")" : "";
    if (t == "String*" && isQuoted(v))
        return std::string("script::literal(") + kEnv + ", " + literals.nameOf(v.substr(1, v.size() - 2)) + ")";
    if (!t.empty() && t.back() == '*' && v == "null")
        return "nullptr";
    return "";
}

// The value 'expr' of native type 't' as an atom.
std::string atomOf(const std::string& t, const std::string& expr)
{
    if (t == "Atom")
        return expr;
    if (isValueType(t) || t == "String*")
        return std::string("script::toAtom(") + kEnv + ", " + expr + ")";
    return "(" + expr + " ? " + expr + "->atom() : kNullObjectAtom)";
}

// A [super] argument or [store] source: a parameter (its thunk variable) or a literal, as an atom.
std::string sourceAtom(const BlockModel& model, const MethodModel& m, const std::vector<std::string>& names, const std::string& v,
                       Literals& literals)
{
    int32_t i = paramIndex(m, v);
    if (i >= 0)
        return atomOf(nativeType(model, m.params[size_t(i)].type), names[size_t(i)]);
    return literalAtom(v, literals);
}

// The property names clone reads: the given ones, or the constructor's parameters.
std::vector<std::string> cloneNames(const BlockModel& model, const MethodModel& m)
{
    if (!m.generated.fromConstructor)
        return m.generated.names;
    std::vector<std::string> out;
    for (const ParamModel& p : model.methods[model.classes[size_t(m.classId)].instanceInit].params)
        out.push_back(p.name);
    return out;
}

// The generated expression of a member's body.
std::string generatedCall(const BlockModel& model, const MethodModel& m, const std::vector<std::string>& names, Literals& literals)
{
    const GeneratedBody& g = m.generated;
    const ClassModel& c = model.classes[size_t(m.classId)];
    std::string r = returnType(model, m);
    switch (g.kind) {
    case GeneratedBody::Kind::SlotRead:
        return slotAccessor(findSlot(model, c, g.slot), "get_") + "(self)";
    case GeneratedBody::Kind::SlotWrite:
        return slotAccessor(findSlot(model, c, g.slot), "set_") + "(self, " + names[0] + ")";
    case GeneratedBody::Kind::Construct: {
        std::string body = "[&] {\n";
        // Parameters the base and the stores leave aside are converted and dropped.
        for (size_t i = 0; i < m.params.size(); ++i) {
            auto uses = [&](const std::string& v) { return v == m.params[i].name; };
            bool used = std::any_of(g.superArgs.begin(), g.superArgs.end(), uses)
                     || std::any_of(g.stores.begin(), g.stores.end(), [&](const auto& st) { return uses(st.second); });
            if (!used)
                body += "        (void)" + names[i] + ";\n";
        }
        body += "        Atom superArgs[] = {self->atom()";
        for (const std::string& v : g.superArgs)
            body += ", " + sourceAtom(model, m, names, v, literals);
        body += "};\n        env->vtable()->base()->init()->invoke(" + std::to_string(g.superArgs.size()) + ", superArgs);\n";
        for (const auto& [target, source] : g.stores) {
            SlotRef slot = findSlot(model, c, target);
            if (slot.trait) {
                std::string t = nativeType(model, slot.trait->slot.type);
                int32_t i = paramIndex(m, source);
                std::string value = i >= 0 ? names[size_t(i)] : literalAs(t, source, literals);
                body += "        " + slotAccessor(slot, "set_") + "(self, " + value + ");\n";
            } else {
                body += std::string("        script::setProperty(") + kEnv + ", self->atom(), " + literals.nameOf(target) + ", "
                      + sourceAtom(model, m, names, source, literals) + ");\n";
            }
        }
        return body + "    }()";
    }
    case GeneratedBody::Kind::Clone: {
        std::vector<std::string> reads;
        for (const std::string& n : cloneNames(model, m))
            reads.push_back(std::string("script::getProperty(") + kEnv + ", self->atom(), " + literals.nameOf(n) + ")");
        return std::string(reads.empty() ? "((void)self, " : "(") + "script::forwardedResult<" + r + ">(" + kEnv
             + ", script::construct(" + kEnv + ", script::global(" + kEnv + ", classes::" + cppIdentifier(c.name.name)
             + "::names::self), {" + joined(reads) + "})))";
    }
    case GeneratedBody::Kind::Format: {
        std::vector<std::string> texts;
        for (const std::string& n : g.names)
            texts.push_back(std::string("script::toAtom(") + kEnv + ", script::literal(" + kEnv + ", " + literals.nameOf(n) + "))");
        return "script::forwardedResult<" + r + ">(" + kEnv + ", script::callProperty(" + kEnv + ", self->atom(), "
             + literals.nameOf("formatToString") + ", {" + joined(texts) + "}))";
    }
    case GeneratedBody::Kind::Inert:
    {
        // The arguments are converted (their coercion errors stand) and dropped.
        std::string dropped = "(void)self";
        for (const std::string& n : names)
            dropped += ", (void)" + n;
        return g.names.empty() ? dropped : "(" + dropped + ", " + literalAs(r, g.names[0], literals) + ")";
    }
    case GeneratedBody::Kind::None:
        break;
    }
    return "";
}

// Each class's install table: (method, name, its pool string, on the class
// object, the previous row's function) in declaration order.
void emitInstallTables(std::ostringstream& out, const GeneratedBlock& block, const std::vector<const ClassModel*>& classes)
{
    const BlockModel& model = block.model;
    PoolIndexes pool(block.block);
    for (const ClassModel* cp : classes) {
        const ClassModel& c = *cp;
        std::vector<InstallName> rows = installNames(model, c);
        if (rows.empty())
            continue;
        out << "// What " << (c.package.empty() ? "" : c.package + ".") << c.name.name << "'s "
            << (installerOf(model, c) ? "[installer]" : "class initializer") << " installs.\nconst script::InstallRow "
            << installTable(c) << "[] = {\n";
        for (const InstallName& row : rows)
            out << "    {" << row.methodId << ", " << pool.qname({NsKind::Package, "", row.name}) << ", " << pool.string(row.name)
                << ", " << (row.onClass ? "true" : "false") << ", " << (row.sameFunction ? "true" : "false") << "},   // "
                << model.methods[row.methodId].debugName << (row.onClass ? " on the class" : "") << " as " << row.name << "\n";
        out << "};\n\n";
    }
}

// The class initializer: the slot defaults, the classInit body when the
// class has one, then the install table when the initializer runs it.
void emitClassInitializer(std::ostringstream& out, const BlockModel& model, const ClassModel& c, const MethodModel& m, bool body,
                          bool installs)
{
    emitCompiledThunk(out, model, m, [&](const std::vector<std::string>& names) {
        return body ? bodyCall(model, m, "classInit", names) : "(void)self";
    }, installs ? installStatement(c, false) : "");
}

// An initializer the declarations give no body: the slot defaults of its
// object (instance, class object or global), nothing else.
void emitImplicitInitializer(std::ostringstream& out, const MethodModel& m)
{
    out << "// " << m.debugName << " (implicit)\nuint64_t " << thunkName(m)
        << "(MethodEnv* env, int32_t argc, uint64_t* args)\n{\n    checkArgc(env, argc, 0, 0, false);\n";
    out << "    storeSlotDefaults(reinterpret_cast<OxmObject*>(uintptr_t(args[0])), env->method()->declaringTraits());\n";
    out << "    return kUndefinedAtom;\n}\n\n";
}

uint32_t baseSlotCount(const BlockModel& model, const ClassModel& c)
{
    uint32_t n = c.usedBaseSlots;
    for (const ClassModel* b = c.base ? classNamed(model, c.base->name) : nullptr; b;
         b = b->base ? classNamed(model, b->base->name) : nullptr)
        for (const TraitModel& t : b->instanceTraits)
            n += t.kind == TraitModel::Kind::Slot;
    return n;
}

std::string headerName(const ClassModel& c) { return "classes/" + cppIdentifier(c.name.name) + ".h"; }

// The storage kind of a slot of native type 't' read in place; "" for none.
std::string inPlaceKind(const std::string& t)
{
    return t == "int32_t" ? "Int" : t == "uint32_t" ? "UInt" : t == "bool" ? "Boolean" : t == "double" ? "Double" : "";
}

std::string scriptBodiesHeaderName(const BlockModel& model) { return scriptBodiesStruct(model) + ".h"; }

// What every generated header declares of the native types.
constexpr const char* kForwardDeclarations = "class ArrayObject;\nclass ClassClosure;\nclass Namespace;\nclass OxmObject;\nclass String;\n";

// The prototypes of the block's bound package-level bodies, each receiving
// the calling script's global object; the native classes of their
// signatures are only declared.
std::string emitScriptBodiesHeader(const BlockModel& model, const std::vector<std::string>& names, const std::string& includePrefix)
{
    std::set<std::string> declared {"ArrayObject*", "ClassClosure*", "Namespace*", "OxmObject*", "String*"};
    std::ostringstream prototypes, forward;
    for (const MethodModel& m : model.methods) {
        if (m.classId >= 0 || !bodyBound(model, m))
            continue;
        std::vector<std::string> types = paramTypes(model, m);
        types.push_back(returnType(model, m));
        for (const std::string& t : types)
            if (t.back() == '*' && declared.insert(t).second)
                forward << "class " << t.substr(0, t.size() - 1) << ";\n";
        prototypes << "    static " << returnType(model, m) << " " << names[m.id] << "("
                   << joined(namedParams(model, m), "script::Env env, " + selfType(model, m) + " self") << ");\n";
    }
    std::string ns = "qorex::scriptblocks::" + cppIdentifier(model.name);
    std::ostringstream out;
    out << "#pragma once\n// Generated by declgen from the " << model.name << " block's declarations. Do not edit.\n"
        << "// The prototypes of the package-level bodies bound with [bodies(\"bound\")].\n\n"
        << "#include \"" << includePrefix << idsHeaderName(model.name) << "\"\n#include \"vm/exec/script/Script.h\"\n\n"
        << "namespace qorex {\n" << kForwardDeclarations << forward.str() << "}\n\nnamespace " << ns << " {\n\nstruct "
        << scriptBodiesStruct(model) << " {\n" << prototypes.str() << "};\n\n} // namespace " << ns << "\n";
    return out.str();
}

void addNativeHeader(const BlockModel& model, const TypeName& type, std::set<std::string>& headers)
{
    if (std::string h = nativeHeader(model, type); !h.empty())
        headers.insert(h);
}

// The native headers of the classes a method's parameters and result name.
void addSignatureHeaders(const BlockModel& model, const MethodModel& m, std::set<std::string>& headers)
{
    for (const ParamModel& p : m.params)
        addNativeHeader(model, p.type, headers);
    if (returnType(model, m) != "void")
        addNativeHeader(model, m.returnType, headers);
}

// The native headers a class header needs: its own class's (when it binds
// its natives) and those of every native class its bodies and slots name.
std::set<std::string> namedHeaders(const BlockModel& model, const ClassModel& c)
{
    std::set<std::string> headers;
    if (c.native && c.native->bindsNatives())
        headers.insert(c.native->header);
    for (const MethodModel& m : model.methods)
        if (m.classId == c.id && hasWrittenBody(model, m))
            addSignatureHeaders(model, m, headers);
    for (const auto* traits : {&c.instanceTraits, &c.classTraits})
        for (const TraitModel& t : *traits)
            if (t.kind == TraitModel::Kind::Slot)
                addNativeHeader(model, t.slot.type, headers);
    return headers;
}

} // namespace

std::string bindingsSourceName(const std::string& blockName) { return capitalized(blockName) + "Bindings.cpp"; }

std::vector<std::pair<std::string, std::string>> emitClassHeaders(const GeneratedBlock& block, const std::string& includePrefix)
{
    const BlockModel& model = block.model;
    std::vector<std::string> names = methodNames(model);
    std::vector<std::pair<std::string, std::string>> headers;
    std::string ns = "qorex::scriptblocks::" + cppIdentifier(model.name);
    uint32_t wordIndex = 0;   // in the order of slotWordRows
    for (const ClassModel& c : model.classes) {
        std::ostringstream out;
        std::string id = cppIdentifier(c.name.name);
        out << "#pragma once\n// Generated by declgen from the " << model.name << " block's declarations. Do not edit.\n"
            << "// Class " << (c.package.empty() ? "" : c.package + ".") << c.name.name << ": its ids, typed slot accessors"
            << " and the prototypes of its compiled bodies.\n\n"
            << "#include \"" << includePrefix << idsHeaderName(model.name) << "\"\n#include \"" << includePrefix
            << classIdsHeaderName(c.name.name) << "\"\n#include \"vm/exec/script/Script.h\"\n#include \"vm/exec/script/ScriptSlots.h\"\n";
        for (const std::string& header : namedHeaders(model, c))
            out << "#include \"" << header << "\"\n";
        out << "\nnamespace qorex {\n" << kForwardDeclarations << "}\n\n"
            << "namespace " << ns << " {\n\n";
        bool all = c.native && c.native->bodiesBound, ctor = c.native && c.native->constructorBound;
        out << "// Compiled bodies" << (all ? "" : ctor ? " (only the constructor's is bound; bodies=\"bound\" binds them all)"
                                                   : " (not bound: declare bodies=\"bound\" to bind them)")
            << ".\nstruct " << id << "Bodies {\n";
        for (const MethodModel& m : model.methods) {
            if (m.classId != c.id || !hasWrittenBody(model, m))
                continue;
            out << "    static " << returnType(model, m) << " " << names[m.id] << "(" << joined(namedParams(model, m), "script::Env env, " + selfType(model, m) + " self") << ");\n";
        }
        out << "};\n\n// Instance slots: typed reads and writes through the slot's own barrier; int, uint, Boolean\n"
            << "// and Number slots in place while their word (slotWords) holds where instances keep them.\nstruct " << id
            << "Slots {\n";
        uint32_t base = baseSlotCount(model, c);
        for (const TraitModel& t : c.instanceTraits) {
            if (t.kind != TraitModel::Kind::Slot)
                continue;
            std::string type = nativeType(model, t.slot.type);
            std::string n = cppIdentifier(t.name.name);
            uint32_t index = base + t.slotId - 1;
            std::string word;
            if (!inPlaceKind(type).empty()) {
                word = ", slotWords[" + std::to_string(wordIndex) + "]";
                ++wordIndex;
            }
            out << "    static " << type << " get_" << n << "(OxmObject* self) { return script::readSlot<" << type << ">(self, "
                << index << word << "); }\n";
            if (!t.slot.isConst)
                out << "    static void set_" << n << "(OxmObject* self, " << type << " value) { script::writeSlot<" << type
                    << ">(self, " << index << ", value" << word << "); }\n";
        }
        out << "};\n\n// Class slots of the class object; the class initializer also sets constants without a default.\nstruct "
            << id << "StaticSlots {\n";
        for (const TraitModel& t : c.classTraits) {
            if (t.kind != TraitModel::Kind::Slot)
                continue;
            std::string type = nativeType(model, t.slot.type);
            std::string n = cppIdentifier(t.name.name);
            uint32_t index = t.slotId - 1;
            out << "    static " << type << " get_" << n << "(OxmObject* self) { return script::readSlot<" << type << ">(self, "
                << index << "); }\n"
                << "    static void set_" << n << "(OxmObject* self, " << type << " value) { script::writeSlot<" << type
                << ">(self, " << index << ", value); }\n";
        }
        out << "};\n\n} // namespace " << ns << "\n";
        headers.emplace_back(headerName(c), out.str());
    }
    headers.emplace_back(scriptBodiesHeaderName(model), emitScriptBodiesHeader(model, names, includePrefix));
    return headers;
}

std::vector<SlotWordRow> slotWordRows(const BlockModel& model)
{
    std::vector<SlotWordRow> rows;
    for (const ClassModel& c : model.classes) {
        uint32_t base = baseSlotCount(model, c);
        for (const TraitModel& t : c.instanceTraits) {
            std::string kind = t.kind == TraitModel::Kind::Slot ? inPlaceKind(nativeType(model, t.slot.type)) : "";
            if (!kind.empty())
                rows.push_back({uint32_t(c.id), base + t.slotId - 1, kind, t.name.name});
        }
    }
    return rows;
}

std::optional<DeclError> checkCompiledBodies(const BlockModel& model)
{
    for (const MethodModel& m : model.methods) {
        if (!hasWrittenBody(model, m))
            continue;
        bool bound = bodyBound(model, m);
        if (bound && !m.unreachable.empty())
            return DeclError {m.where, "compiled method '" + m.debugName + "' is marked [unreachable] but its body is bound"};
        if (!bound && m.unreachable.empty())
            return DeclError {m.where, "compiled method '" + m.debugName
                                           + "' has no body: bind its class's bodies, or mark it [unreachable(\"why\")]"};
    }
    return std::nullopt;
}

std::optional<DeclError> checkGeneratedBodies(const BlockModel& model)
{
    Literals literals;
    for (const MethodModel& m : model.methods) {
        const GeneratedBody& g = m.generated;
        if (g.kind == GeneratedBody::Kind::None)
            continue;
        auto fail = [&](const std::string& why) { return DeclError {m.where, "'" + m.debugName + "': " + why}; };
        if (!m.unreachable.empty())
            return fail("its body is generated, so it is never missing: drop [unreachable]");
        const ClassModel& c = model.classes[size_t(m.classId)];
        std::string r = returnType(model, m);
        switch (g.kind) {
        case GeneratedBody::Kind::SlotRead:
        case GeneratedBody::Kind::SlotWrite: {
            SlotRef slot = findSlot(model, c, g.slot);
            if (!slot.trait)
                return fail("[slot] names '" + g.slot + "', which is no instance slot of the class or its bases in the block");
            std::string t = nativeType(model, slot.trait->slot.type);
            std::string own = g.kind == GeneratedBody::Kind::SlotRead ? r : nativeType(model, m.params[0].type);
            if (own != t)
                return fail("[slot] '" + g.slot + "' holds " + t + ", the accessor's type is " + own);
            break;
        }
        case GeneratedBody::Kind::Construct: {
            auto source = [&](const std::string& v) { return paramIndex(m, v) >= 0 || isLiteral(v); };
            for (const std::string& v : g.superArgs)
                if (!source(v))
                    return fail("[super] passes '" + v + "', which is neither a parameter nor a literal");
            for (const auto& [target, v] : g.stores) {
                if (!source(v))
                    return fail("[store] stores '" + v + "', which is neither a parameter nor a literal");
                SlotRef slot = findSlot(model, c, target);
                if (!slot.trait) {
                    if (!hasSetter(model, c, target))
                        return fail("[store] names '" + target + "', which is no slot or setter of the class or its bases in the block");
                    continue;
                }
                std::string t = nativeType(model, slot.trait->slot.type);
                int32_t i = paramIndex(m, v);
                if (i >= 0 && nativeType(model, m.params[size_t(i)].type) != t)
                    return fail("[store] puts parameter '" + v + "' into '" + target + "', which holds " + t);
                if (i < 0 && literalAs(t, v, literals).empty())
                    return fail("[store] puts '" + v + "' into '" + target + "', which holds " + t);
            }
            break;
        }
        case GeneratedBody::Kind::Clone:
        case GeneratedBody::Kind::Format:
            if (r == "void")
                return fail("a generated clone or toString answers a value");
            if (g.fromConstructor && model.methods[c.instanceInit].hasRest)
                return fail("[clone] reads the constructor's parameters, which end in a rest Array: name the properties");
            break;
        case GeneratedBody::Kind::Inert:
            if (g.names.empty() != (r == "void"))
                return fail(r == "void" ? "[inert] on a member without result takes no value" : "[inert] names the value it answers");
            if (!g.names.empty() && literalAs(r, g.names[0], literals).empty())
                return fail("[inert] answers '" + g.names[0] + "', which is no literal of " + r);
            break;
        case GeneratedBody::Kind::None:
            break;
        }
    }
    return std::nullopt;
}

std::optional<DeclError> checkNativeLayouts(const BlockModel& model)
{
    // Slots of a used block's base come with its native class, which the
    // declarations do not name: only the block's own bases are checked.
    for (const ClassModel& c : model.classes) {
        if (!c.native || c.native->instance.empty() || baseSlotCount(model, c) == c.usedBaseSlots)
            continue;
        bool ownSlots = std::any_of(c.instanceTraits.begin(), c.instanceTraits.end(),
                                    [](const TraitModel& t) { return t.kind == TraitModel::Kind::Slot; });
        std::string inherited;
        for (const ClassModel* b = c.base ? classNamed(model, c.base->name) : nullptr; b && inherited.empty();
             b = b->base ? classNamed(model, b->base->name) : nullptr)
            if (b->native)
                inherited = b->native->instance;
        if (ownSlots || inherited != c.native->instance)
            return DeclError {c.where, "class '" + c.name.name + "': " + (ownSlots ? "the slots after its" : "its")
                                           + " native instance class " + c.native->instance
                                           + " would lie over the slots of its base classes; drop instance= (the base's native class makes its objects)"};
    }
    return std::nullopt;
}

std::optional<DeclError> checkInstalls(const BlockModel& model)
{
    for (const MethodModel& m : model.methods) {
        if (m.installer && !bodyBound(model, m))
            return DeclError {m.where, "'" + m.debugName + "' is an [installer], so its body must be bound"};
        if (m.impl == MethodImpl::Native && !nativeBound(model, m))
            return DeclError {m.where, "native method '" + m.debugName + "' is not bound: "
                                           + (m.classId < 0 ? std::string("name its holder's header=\"...\" in [native(...)]")
                                                            : std::string("name its class's C++ header with header=\"...\""))};
    }
    for (const ClassModel& c : model.classes) {
        std::set<std::pair<bool, std::string>> stored;
        for (const InstallName& row : installNames(model, c))
            if (!stored.insert({row.onClass, row.name}).second)
                return DeclError {model.methods[row.methodId].where, "'" + model.methods[row.methodId].debugName + "' is installed as '"
                                      + row.name + "' on the " + (row.onClass ? "class object" : "prototype")
                                      + ", where another function is stored under that name"};
    }
    return std::nullopt;
}

namespace {

// The class object factory of a class that binds its natives.
void emitClassFactory(std::ostringstream& out, const BlockModel& model, const ClassModel& c)
{
    const NativeClassInfo& n = *c.native;
    bool refuses = n.construct == "none" || n.construct == "native" || n.construct == "abstract" ||
                   n.construct == "abstract-restricted";
    bool objectInstances = !n.instance.empty() && n.instance != "OxmObject" && !hasValueInstances(model, c);
    // A class that makes its instances in its own construct may have an
    // instance class without the factory's constructor: it refuses then.
    std::string proc = refuses           ? "&ClassClosure::cannotInstantiate"
                     : objectInstances ? (n.ownsConstruct() ? "script::instanceFactory<" : "&script::createInstance<") + n.instance + ">"
                                       : "nullptr";
    if (objectInstances && !refuses && n.ownsConstruct())
        proc += "()";
    std::string cls = n.classObject.empty() ? "ClassClosure" : n.classObject;
    out << "// The class object of " << c.name.name << ".\nClassClosure* classFactory_" << c.id
        << "(DispatchTable* cvtable)\n{\n    return script::createClass<" << cls << ">(cvtable, " << proc << ");\n}\n\n";
}

void emitClassTable(std::ostringstream& out, const BlockModel& model)
{
    out << "// Ascending class ids: sizes, factories and construct flags.\n"
        << "const NativeClassEntry nativeClasses[] = {\n";
    for (const ClassModel& c : model.classes) {
        if (!c.native || c.native->bodiesOnly())
            continue;
        const NativeClassInfo& n = *c.native;
        bool abstract = n.construct == "abstract" || n.construct == "abstract-restricted";
        bool restricted = n.construct.find("restricted") != std::string::npos;
        std::string classSize = n.bindsNatives() && !n.classObject.empty() ? "sizeof(" + n.classObject + ")" : "0";
        bool sized = n.bindsNatives() && !n.instance.empty() && !hasValueInstances(model, c);
        std::string instanceSize = sized ? "InstanceNativeBytes<" + n.instance + ">::value" : "0";
        std::string factory = n.bindsNatives() ? "reinterpret_cast<void (*)()>(&classFactory_" + std::to_string(c.id) + ")" : "nullptr";
        out << "    {" << factory << ", " << c.id << ", uint16_t(" << classSize << "), uint16_t(" << classSize << "), uint16_t("
            << instanceSize << "), uint16_t(" << instanceSize << "), {" << (n.ownsConstruct() ? 1 : 0) << ", "
            << (restricted ? 1 : 0) << ", " << (abstract ? 1 : 0) << "}},\n";
    }
    out << "    {nullptr, -1, 0, 0, 0, 0, {0, 0, 0}},\n};\n\n";
}

// The stem of a declaration file's path: "a/b/Events.decl" -> "Events".
std::string fileStem(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.find('.'));
}

// The thunks of one declaration file: its classes' methods and its package
// functions. A method whose file is none of the block's goes with the first.
struct BindingShard {
    std::string file;
    std::vector<const MethodModel*> methods;
    std::vector<const ClassModel*> classes;
};

std::vector<BindingShard> bindingShards(const BlockModel& model, const std::vector<std::string>& files)
{
    std::vector<BindingShard> shards;
    for (const std::string& f : files)
        shards.push_back({f, {}, {}});
    if (shards.empty())
        shards.push_back({model.name, {}, {}});
    auto shardOf = [&](const std::string& file) -> BindingShard& {
        for (BindingShard& s : shards)
            if (s.file == file)
                return s;
        return shards.front();
    };
    for (const ClassModel& c : model.classes)
        shardOf(c.where.file).classes.push_back(&c);
    for (const MethodModel& m : model.methods)
        shardOf(m.classId >= 0 ? model.classes[size_t(m.classId)].where.file : m.where.file).methods.push_back(&m);
    return shards;
}

// How the tables reach a method's entries.
enum class EntryKind { None, Native, Compiled, Unbound };

EntryKind entryKind(const BlockModel& model, const MethodModel& m)
{
    if (nativeBound(model, m))
        return EntryKind::Native;
    if (m.impl != MethodImpl::Compiled)
        return EntryKind::None;
    if (isImplicit(model, m) || m.role == MethodRole::ClassInit || m.forwards || m.generated.kind != GeneratedBody::Kind::None
        || bodyBound(model, m))
        return EntryKind::Compiled;
    return EntryKind::Unbound;
}

bool hasClassFactory(const ClassModel& c) { return c.native && c.native->bindsNatives() && !c.native->bodiesOnly(); }

const char* kThunkSignature = "(MethodEnv* env, int32_t argc, uint64_t* args)";

// The headers one shard's thunks need: the ids header, its classes' headers
// and their bases' (whose slot accessors generated bodies use), the
// package-level bodies, the package natives' holders and the native classes
// the signatures name.
std::set<std::string> shardHeaders(const BlockModel& model, const BindingShard& shard, const std::string& includePrefix)
{
    std::set<std::string> headers {includePrefix + scriptBodiesHeaderName(model)};
    for (const ClassModel* c : shard.classes)
        for (const ClassModel* k = c; k; k = k->base ? classNamed(model, k->base->name) : nullptr)
            headers.insert(includePrefix + headerName(*k));
    for (const MethodModel* m : shard.methods) {
        if (m->classId < 0 && !m->nativeHeader.empty())
            headers.insert(m->nativeHeader);
        addSignatureHeaders(model, *m, headers);
    }
    return headers;
}

// The field accessors, install tables and thunks of one shard, after its includes.
void emitShardCode(std::ostringstream& out, const GeneratedBlock& block, const BindingShard& shard)
{
    const BlockModel& model = block.model;
    std::vector<std::string> names = methodNames(model);
    std::string ns = "qorex::scriptblocks::" + cppIdentifier(model.name);
    emitFieldAccess(out, model, shard.methods, ns);
    out << "namespace " << ns << " {\n\nusing namespace qorex::script::thunk;\n\n";
    std::ostringstream install;
    emitInstallTables(install, block, shard.classes);
    // Thunks with a boxed invoker are compiled into it: they stay inline in
    // this file, and the tables enter them through compiled_N and boxed_N.
    std::ostringstream inlined, thunks;
    Literals literals;
    for (const MethodModel* mp : shard.methods) {
        const MethodModel& m = *mp;
        auto body = [&](const std::vector<std::string>& params) { return bodyCall(model, m, names[m.id], params); };
        auto forward = [&](const std::vector<std::string>& params) { return forwardCall(model, m, params); };
        auto generated = [&](const std::vector<std::string>& params) { return generatedCall(model, m, params, literals); };
        EntryKind kind = entryKind(model, m);
        if (kind == EntryKind::Native) {
            emitNativeThunk(thunks, model, m);
            continue;
        }
        if (kind != EntryKind::Compiled)
            continue;
        std::ostringstream& to = hasBoxedEntry(m) ? inlined : thunks;
        const ClassModel* c = m.classId >= 0 ? &model.classes[size_t(m.classId)] : nullptr;
        if (isImplicit(model, m))
            emitImplicitInitializer(to, m);
        else if (m.role == MethodRole::ClassInit)
            emitClassInitializer(to, model, *c, m, hasClassInitBody(*c), classInitInstalls(model, *c));
        else if (m.forwards)
            emitCompiledThunk(to, model, m, forward);
        else if (m.generated.kind != GeneratedBody::Kind::None)
            emitCompiledThunk(to, model, m, generated);
        else
            emitCompiledThunk(to, model, m, body, m.installer ? installStatement(*c, m.installerOwnScope) : "");
        if (hasBoxedEntry(m))
            thunks << "uint64_t compiled_" << m.id << kThunkSignature << "\n{\n    return inlined_" << m.id
                   << "(env, argc, args);\n}\n\n"
                   << "Atom boxed_" << m.id << "(MethodEnv* env, int32_t argc, Atom* argv)\n{\n    return "
                   << boxedInvocation(model, m) << "(env, argc, argv);\n}\n\n";
    }
    for (const ClassModel* c : shard.classes)
        if (hasClassFactory(*c))
            emitClassFactory(thunks, model, *c);
    std::string local = install.str() + literals.definitions() + inlined.str();
    if (!local.empty())
        out << "namespace {\n\n" << local << "} // namespace\n\n";
    out << thunks.str() << "} // namespace " << ns << "\n";
}

// The classes whose ids generated code names ("classes::<Class>::"), for
// the ids headers it includes.
std::set<std::string> namedClassIds(const std::string& code)
{
    static constexpr std::string_view kScope = "classes::";
    std::set<std::string> named;
    for (size_t at = code.find(kScope); at != std::string::npos; at = code.find(kScope, at)) {
        at += kScope.size();
        size_t end = at;
        while (end < code.size() && (std::isalnum(static_cast<unsigned char>(code[end])) || code[end] == '_'))
            ++end;
        if (end > at && code.compare(end, 2, "::") == 0)
            named.insert(code.substr(at, end - at));
    }
    return named;
}

std::string emitShard(const GeneratedBlock& block, const BindingShard& shard, const std::string& includePrefix)
{
    const BlockModel& model = block.model;
    std::ostringstream out;
    out << "// Generated by declgen from the " << model.name << " block's declarations. Do not edit.\n"
        << "// The thunks of one declaration file: natives, compiled methods and class objects,\n"
        << "// entered through the block's tables (" << bindingsSourceName(model.name) << ").\n\n"
        << "#include \"" << includePrefix << idsHeaderName(model.name) << "\"\n";
    std::ostringstream code;
    emitShardCode(code, block, shard);
    std::set<std::string> headers = shardHeaders(model, shard, includePrefix);
    for (const std::string& c : namedClassIds(code.str()))
        headers.insert(includePrefix + classIdsHeaderName(c));
    // The generated headers first: they bring the script layer the native headers build on.
    for (bool generated : {true, false})
        for (const std::string& h : headers)
            if (h.starts_with(includePrefix) == generated)
                out << "#include \"" << h << "\"\n";
    out << "#include \"vm/core/atoms/Atom.h\"\n#include \"vm/core/frames/MethodFrame.h\"\n"
        << "#include \"vm/core/methodenv/MethodEnv.h\"\n#include \"vm/core/methodinfo/MethodInfo.h\"\n"
        << "#include \"vm/core/traits/SlotDefaults.h\"\n"
        << "#include \"vm/exec/execmgr/ShapedInvoke.h\"\n#include \"vm/exec/script/Script.h\"\n#include \"vm/exec/script/ScriptFactories.h\"\n"
        << "#include \"vm/exec/script/ScriptOps.h\"\n#include \"vm/exec/script/ScriptPrototype.h\"\n#include \"vm/exec/script/ThunkFrame.h\"\n"
        << "#include \"vm/core/objects/NativeFields.h\"\n\n#include <cmath>\n\n" << code.str();
    return out.str();
}

std::string emitTables(const BlockModel& model, const std::string& includePrefix)
{
    std::string ns = "qorex::scriptblocks::" + cppIdentifier(model.name);
    std::ostringstream out, declarations;
    // The native class entries' sizes take the native classes' headers.
    std::set<std::string> headers;
    for (const ClassModel& c : model.classes)
        if (c.native && !c.native->bodiesOnly() && c.native->bindsNatives())
            headers.insert(c.native->header);
    out << "// Generated by declgen from the " << model.name << " block's declarations. Do not edit.\n"
        << "// The block's tables by method and class id; the thunks they name are in bindings/.\n\n"
        << "#include \"" << includePrefix << idsHeaderName(model.name) << "\"\n";
    for (const std::string& h : headers)
        out << "#include \"" << h << "\"\n";
    out << "#include \"vm/core/compiledblocks/CompiledBlockDescriptor.h\"\n#include \"vm/core/methodinfo/NativeInitializer.h\"\n"
        << "#include \"vm/core/objects/InstanceNativeBytes.h\"\n#include \"vm/core/traits/Binding.h\"\n"
        << "#include \"vm/exec/execmgr/ShapedInvoke.h\"\n#include \"vm/exec/script/Script.h\"\n\n"
        << "#include <cstdint>\n\nnamespace qorex {\nclass ClassClosure;\nclass DispatchTable;\nclass MethodEnv;\n}\n\n"
        << "namespace " << ns << " {\n\n";
    // Methods marked unreachable have no thunk of their own: their entry is
    // the shared one that raises Error 1001.
    if (std::any_of(model.methods.begin(), model.methods.end(),
                    [&](const MethodModel& m) { return entryKind(model, m) == EntryKind::Unbound; }))
        out << "using script::thunk::notImplemented;\n\n";
    std::vector<std::string> compiled(model.methods.size(), "nullptr");
    std::vector<std::string> boxed(model.methods.size(), "{nullptr, 0}");
    for (const MethodModel& m : model.methods) {
        EntryKind kind = entryKind(model, m);
        if (kind == EntryKind::Native)
            declarations << "uint64_t native_" << m.id << kThunkSignature << ";\n";
        if (kind == EntryKind::Unbound)
            compiled[m.id] = "reinterpret_cast<CompiledMethod>(&notImplemented)";
        if (kind != EntryKind::Compiled)
            continue;
        declarations << "uint64_t compiled_" << m.id << kThunkSignature << ";\n";
        compiled[m.id] = "reinterpret_cast<CompiledMethod>(&compiled_" + std::to_string(m.id) + ")";
        if (hasBoxedEntry(m)) {
            declarations << "Atom boxed_" << m.id << "(MethodEnv* env, int32_t argc, Atom* argv);\n";
            boxed[m.id] = "{reinterpret_cast<void (*)()>(&boxed_" + std::to_string(m.id) + "), " + boxedShape(model, m) + "}";
        }
    }
    for (const ClassModel& c : model.classes)
        if (hasClassFactory(c))
            declarations << "ClassClosure* classFactory_" << c.id << "(DispatchTable* cvtable);\n";
    out << declarations.str() << "\n";
    out << "// Ascending method ids; a native whose class binds none has no entry.\n"
        << "const NativeMethodEntry nativeMethods[] = {\n";
    for (const MethodModel& m : model.methods)
        if (nativeBound(model, m))
            out << "    {nullptr, 0, reinterpret_cast<void (*)()>(&native_" << m.id << "), " << m.id << "},\n";
    out << "    {nullptr, 0, nullptr, -1},\n};\n\n";
    emitClassTable(out, model);
    out << "// By method id: the thunk a compiled method is entered through.\n"
        << "const CompiledMethod compiledMethods[kMethodCount] = {\n";
    for (size_t id = 0; id < compiled.size(); ++id) {
        out << "    " << compiled[id] << ",";
        if (!model.methods[id].unreachable.empty())
            out << "   // unreachable: " << model.methods[id].unreachable;
        out << "\n";
    }
    out << "};\n\n// By method id: the boxed invoker written around a compiled method's thunk, and its shape.\n"
        << "const CompiledBoxedEntry boxedEntries[kMethodCount] = {\n";
    for (const std::string& e : boxed)
        out << "    " << e << ",\n";
    out << "};\n";
    std::vector<SlotWordRow> rows = slotWordRows(model);
    if (!rows.empty()) {
        out << "\n// Where instances keep the slots the accessors read in place (recorded as types are resolved).\n"
            << "constinit CompiledSlotWord slotWords[" << rows.size() << "];\n\n"
            << "// By class id: the slots with a word, their index and the kind read in place.\n"
            << "const CompiledSlotRow slotRows[" << rows.size() << "] = {\n";
        for (size_t k = 0; k < rows.size(); ++k)
            out << "    {" << rows[k].classId << ", " << rows[k].slotIndex << ", uint8_t(SlotStorage::" << rows[k].kind
                << "), &slotWords[" << k << "]},   // " << cppIdentifier(model.classes[rows[k].classId].name.name) << "."
                << rows[k].name << "\n";
        out << "};\n";
    }
    out << "\n} // namespace " << ns << "\n";
    return out.str();
}

} // namespace

std::string bindingShardName(const std::string& declFile) { return "bindings/" + fileStem(declFile) + "Bindings.cpp"; }

std::optional<std::string> checkShardNames(const std::vector<std::string>& declFiles)
{
    std::set<std::string> seen;
    for (const std::string& f : declFiles)
        if (!seen.insert(bindingShardName(f)).second)
            return "two declaration files of the block are named " + fileStem(f) + ": their bindings sources would be one file";
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> emitBindingsSources(const GeneratedBlock& block, const std::vector<std::string>& declFiles,
                                                                    const std::string& includePrefix)
{
    std::vector<std::pair<std::string, std::string>> sources;
    sources.emplace_back(bindingsSourceName(block.model.name), emitTables(block.model, includePrefix));
    for (const BindingShard& shard : bindingShards(block.model, declFiles))
        sources.emplace_back(bindingShardName(shard.file), emitShard(block, shard, includePrefix));
    return sources;
}

} // namespace qorex::declgen
