#include "tools/declgen/CppEmitter.h"

#include <cctype>
#include <cstdio>
#include <set>
#include <sstream>

#include "tools/declgen/BindingEmitter.h"
#include "tools/declgen/BlockEmitter.h"
#include "tools/declgen/BlockGenerator.h"

namespace qorex::declgen {

namespace {

std::string capitalized(const std::string& s)
{
    std::string out = s;
    if (!out.empty())
        out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

std::string quoted(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

const char* namespaceLabel(NsKind kind)
{
    switch (kind) {
    case NsKind::Package: return "public";
    case NsKind::PackageInternal: return "internal";
    case NsKind::Private: return "private";
    case NsKind::Protected:
    case NsKind::StaticProtected: return "protected";
    case NsKind::Namespace: return "ns";
    }
    return "ns";
}

// Constant names of one scope; a name taken already gets the namespace label.
class NameScope {
public:
    std::string take(std::string name, NsKind kind)
    {
        if (m_taken.insert(name).second)
            return name;
        name += std::string("_") + namespaceLabel(kind);
        for (int n = 2; !m_taken.insert(name).second; ++n)
            name += std::to_string(n);
        return name;
    }

private:
    // "names" and "strings" are the structs the constants live in.
    std::set<std::string> m_taken {"id", "package", "name", "names", "strings", "instanceInit", "classInit"};
};

// The pool multiname of every trait and prototype-function name (and of the
// class itself, 'self'), and the pool string of each local name, for bodies
// that name them at run time.
void emitPoolNames(std::ostringstream& out, const BlockModel& model, const ClassModel& c, PoolIndexes& pool)
{
    std::vector<std::pair<QualifiedName, std::string>> names;   // (name, constant)
    NameScope scope;
    scope.take("self", NsKind::Package);
    std::set<std::string> seen;
    auto add = [&](const QualifiedName& qn) {
        std::string key = std::to_string(int(qn.kind)) + qn.uri + "\n" + qn.name;
        if (seen.insert(key).second)
            names.push_back({qn, scope.take(cppIdentifier(qn.name), qn.kind)});
    };
    for (const auto* traits : {&c.instanceTraits, &c.classTraits})
        for (const TraitModel& t : *traits)
            add(writtenName(t));
    for (uint32_t id : c.prototypeFunctions) {
        add({NsKind::Package, "", model.methods[id].name});
        for (const std::string& alias : model.methods[id].aliases)
            add({NsKind::Package, "", alias});
        if (!model.methods[id].installName.empty())
            add({NsKind::Package, "", model.methods[id].installName});
    }
    out << "    // Pool multiname indexes.\n    struct names {\n"
        << "        static constexpr uint32_t self = " << pool.qname(c.name) << ";\n";
    for (const auto& [qn, constant] : names)
        out << "        static constexpr uint32_t " << constant << " = " << pool.qname(qn) << ";\n";
    out << "    };\n    // Pool string indexes of the local names.\n    struct strings {\n";
    std::set<std::string> strings;
    NameScope stringScope;
    for (const auto& [qn, constant] : names)
        if (strings.insert(qn.name).second)
            out << "        static constexpr uint32_t " << stringScope.take(cppIdentifier(qn.name), NsKind::Package) << " = "
                << pool.string(qn.name) << ";\n";
    out << "    };\n";
}

void emitClass(std::ostringstream& out, const BlockModel& model, const ClassModel& c, PoolIndexes& pool)
{
    out << "struct " << cppIdentifier(c.name.name) << " {\n"
        << "    static constexpr int32_t id = " << c.id << ";\n"
        << "    static constexpr const char* package = " << quoted(c.package) << ";\n"
        << "    static constexpr const char* name = " << quoted(c.name.name) << ";\n"
        << "    static constexpr uint32_t instanceInit = " << c.instanceInit << ";\n"
        << "    static constexpr uint32_t classInit = " << c.classInit << ";\n";
    NameScope names;
    auto emitTraits = [&](const std::vector<TraitModel>& traits, bool isStatic) {
        for (const TraitModel& t : traits) {
            std::string base = isStatic ? "static_" : "";
            if (t.kind == TraitModel::Kind::Slot) {
                out << "    static constexpr uint32_t " << names.take(base + "slot_" + cppIdentifier(t.name.name), t.name.kind)
                    << " = " << t.slotId << ";\n";
                continue;
            }
            const char* prefix = t.kind == TraitModel::Kind::Getter ? "get_" : t.kind == TraitModel::Kind::Setter ? "set_" : "";
            const MethodModel& m = model.methods[t.methodId];
            out << "    static constexpr uint32_t " << names.take(base + prefix + cppIdentifier(t.name.name), t.name.kind)
                << " = " << t.methodId << ";   // " << (m.impl == MethodImpl::Native ? m.nativeName
                                                     : m.impl == MethodImpl::Abstract ? "abstract" : "compiled") << "\n";
        }
    };
    emitTraits(c.instanceTraits, false);
    emitTraits(c.classTraits, true);
    for (uint32_t id : c.prototypeFunctions)
        out << "    static constexpr uint32_t " << names.take("prototype_" + cppIdentifier(model.methods[id].name), NsKind::Package)
            << " = " << id << ";   // prototype function\n";
    emitPoolNames(out, model, c, pool);
    out << "};\n\n";
}

} // namespace

std::string cppIdentifier(const std::string& name)
{
    static const std::set<std::string> kKeywords {"and", "auto", "bool", "break", "case", "catch", "char", "class",
        "const", "continue", "default", "delete", "do", "double", "else", "enum", "explicit", "export", "extern",
        "false", "float", "for", "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new",
        "not", "operator", "or", "private", "protected", "public", "register", "return", "short", "signed",
        "sizeof", "static", "struct", "switch", "template", "this", "throw", "true", "try", "typedef", "typeid",
        "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "while", "xor",
        // Macros of the C library's <endian.h> and <errno.h>, which most translation units see.
        "BIG_ENDIAN", "LITTLE_ENDIAN", "PDP_ENDIAN", "BYTE_ORDER", "errno"};
    std::string out;
    for (char c : name)
        out += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '_';
    if (out.empty() || std::isdigit(static_cast<unsigned char>(out[0])) || kKeywords.count(out))
        out += '_';
    return out;
}

std::string idsHeaderName(const std::string& blockName) { return capitalized(blockName) + "BlockIds.h"; }
std::string blockSourceName(const std::string& blockName) { return capitalized(blockName) + "Block.cpp"; }

std::string emitIdsHeader(const GeneratedBlock& block)
{
    const BlockModel& model = block.model;
    std::ostringstream out;
    out << "#pragma once\n// Generated by declgen from the " << model.name << " block's declarations. Do not edit.\n\n"
        << "#include <cstdint>\n\n#include \"vm/core/compiledblocks/CompiledBlockDescriptor.h\"\n\n"
        << "namespace qorex {\nstruct NativeClassEntry;\nstruct NativeMethodEntry;\n}\n\n"
        << "namespace qorex::scriptblocks::" << cppIdentifier(model.name) << " {\n\n"
        << "inline constexpr uint32_t kClassCount = " << model.classes.size() << ";\n"
        << "inline constexpr uint32_t kMethodCount = " << model.methods.size() << ";\n"
        << "inline constexpr uint32_t kNativeMethodCount = " << model.nativeMethodCount() << ";\n"
        << "inline constexpr uint32_t kScriptInit = " << model.scriptInit << ";\n\n"
        << "// The block's embedded descriptor.\n"
        << "extern const EmbeddedBlockDescriptor descriptor;\n"
        << "// The binding tables (" << bindingsSourceName(model.name) << "): natives ended by method id -1,\n"
        << "// classes ended by class id -1, and the compiled entry of every method id (null: none).\n"
        << "extern const NativeMethodEntry nativeMethods[];\n"
        << "extern const NativeClassEntry nativeClasses[];\n"
        << "extern const CompiledMethod compiledMethods[" << model.methods.size() << "];\n"
        << "extern const CompiledBoxedEntry boxedEntries[" << model.methods.size() << "];\n"
        << (slotWordRows(model).empty() ? std::string()
                                        : "// The slots the class accessors read in place: their words, and each one's class and slot.\n"
                                          "extern CompiledSlotWord slotWords[];\nextern const CompiledSlotRow slotRows[];\n")
        << "// Sorted, ended by a null pointer.\n"
        << "extern const char* const packageNames[" << model.packages.size() + 1 << "];\n\n"
        << "struct ClassName {\n    const char* package;\n    const char* name;\n};\n\n"
        << "// By class id.\ninline constexpr ClassName kClassNames[kClassCount] = {\n";
    for (const ClassModel& c : model.classes)
        out << "    {" << quoted(c.package) << ", " << quoted(c.name.name) << "},\n";
    out << "};\n\n// Each class's ids are in ids/<Class>Ids.h.\n\nnamespace functions {\n";
    PoolIndexes pool(block.block);
    NameScope names;
    for (const TraitModel& t : model.scriptTraits) {
        if (t.kind == TraitModel::Kind::Method)
            out << "inline constexpr uint32_t " << names.take(cppIdentifier(t.name.name), t.name.kind) << " = "
                << t.methodId << ";\n";
        else if (t.kind == TraitModel::Kind::Slot)
            out << "inline constexpr uint32_t " << names.take("slot_" + cppIdentifier(t.name.name), t.name.kind)
                << " = " << t.slotId << ";\n";
    }
    out << "// Pool multiname indexes of the package-level names.\nnamespace names {\n";
    NameScope globalNames;
    for (const TraitModel& t : model.scriptTraits)
        if (t.kind != TraitModel::Kind::Class)
            out << "inline constexpr uint32_t " << globalNames.take(cppIdentifier(t.name.name), t.name.kind) << " = "
                << pool.qname(t.name) << ";\n";
    out << "} // namespace names\n";
    out << "} // namespace functions\n\n} // namespace qorex::scriptblocks::" << cppIdentifier(model.name) << "\n";
    return out.str();
}

std::string classIdsHeaderName(const std::string& className) { return "ids/" + cppIdentifier(className) + "Ids.h"; }

std::vector<std::pair<std::string, std::string>> emitClassIdsHeaders(const GeneratedBlock& block)
{
    const BlockModel& model = block.model;
    PoolIndexes pool(block.block);
    std::vector<std::pair<std::string, std::string>> headers;
    for (const ClassModel& c : model.classes) {
        std::ostringstream out;
        out << "#pragma once\n// Generated by declgen from the " << model.name << " block's declarations. Do not edit.\n"
            << "// The ids of class " << (c.package.empty() ? "" : c.package + ".") << c.name.name
            << ": its class id, method and slot ids, and pool indexes of its names.\n\n"
            << "#include <cstdint>\n\nnamespace qorex::scriptblocks::" << cppIdentifier(model.name) << "::classes {\n\n";
        emitClass(out, model, c, pool);
        out << "} // namespace qorex::scriptblocks::" << cppIdentifier(model.name) << "::classes\n";
        headers.emplace_back(classIdsHeaderName(c.name.name), out.str());
    }
    return headers;
}

std::string emitBlockSource(const GeneratedBlock& block, const std::string& headerInclude)
{
    const BlockModel& model = block.model;
    size_t rows = slotWordRows(model).size();
    std::ostringstream out;
    out << "// Generated by declgen from the " << model.name << " block's declarations. Do not edit.\n\n"
        << "#include \"" << headerInclude << "\"\n\n"
        << "namespace qorex::scriptblocks::" << cppIdentifier(model.name) << " {\n\nnamespace {\n\n"
        << "alignas(8) const uint8_t kBytes[" << block.bytes.size() << "] = {";
    char hex[8];
    for (size_t i = 0; i < block.bytes.size(); ++i) {
        std::snprintf(hex, sizeof hex, "0x%02x,", block.bytes[i]);
        out << (i % 16 ? " " : "\n    ") << hex;
    }
    out << "\n};\n\n"
        << "const int32_t kMethodMarks[kMethodCount] = {};\n"
        << "const CompiledMethodScope kMethodScopes[kMethodCount] = {";
    for (size_t i = 0; i < model.methods.size(); ++i)
        out << (i % 8 ? " " : "\n    ") << "{-1, 0},";
    out << "\n};\n\n} // namespace\n\nconst char* const packageNames[" << model.packages.size() + 1 << "] = {\n";
    for (const std::string& p : model.packages)
        out << "    " << quoted(p) << ",\n";
    out << "    nullptr,\n};\n\nconst EmbeddedBlockDescriptor descriptor = {\n    .identifier = {";
    for (size_t i = 0; i < block.digest.size(); ++i) {
        std::snprintf(hex, sizeof hex, "0x%02x", block.digest[i]);
        out << (i ? ", " : "") << hex;
    }
    out << "},\n    .block = kBytes,\n    .blockLength = sizeof kBytes,\n    .debugInfo = nullptr,\n"
        << "    .methodTable = compiledMethods,\n    .methodCount = kMethodCount,\n    .methodMarks = kMethodMarks,\n"
        << "    .methodScopes = kMethodScopes,\n    .boxedEntries = boxedEntries,\n"
        << (rows ? "    .slotRows = slotRows,\n    .slotRowCount = " + std::to_string(rows) + ",\n" : std::string())
        << "    .pools = {},\n};\n\n} // namespace qorex::scriptblocks::" << cppIdentifier(model.name) << "\n";
    return out.str();
}

} // namespace qorex::declgen
