#include "tools/tvx/Assembler.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "tools/tvx/AsmLexer.h"
#include "tools/tvx/BlockValidator.h"
#include "tools/tvx/CodeBuilder.h"
#include "tools/tvx/PoolBuilder.h"
#include "vm/exec/opcodes/Opcodes.h"

namespace qorex::tvx {

namespace {

struct AsmError {
    uint32_t line;
    std::string message;
};

constexpr uint32_t kMaxU30 = kU30Limit - 1;

struct NamedValue {
    std::string_view name;
    uint8_t value;
};

constexpr NamedValue kNamespaceKinds[] = {
    {"namespace", 0x08}, {"package", 0x16},  {"internal", 0x17}, {"protected", 0x18},
    {"explicit", 0x19},  {"staticprotected", 0x1A}, {"private", 0x05},
};

constexpr NamedValue kMethodFlagNames[] = {
    {"NEED_ARGUMENTS_OBJECT", NEED_ARGUMENTS_OBJECT}, {"NEED_ACTIVATION", NEED_ACTIVATION},
    {"NEED_REST_ARRAY", NEED_REST_ARRAY},             {"HAS_DEFAULT_VALUES", HAS_DEFAULT_VALUES},
    {"ALLOW_EXTRA_ARGS", ALLOW_EXTRA_ARGS},           {"NATIVE_METHOD", NATIVE_METHOD},
    {"SETS_DEFAULT_XML_NS", SETS_DEFAULT_XML_NS},     {"HAS_PARAMETER_NAMES", HAS_PARAMETER_NAMES},
};

constexpr NamedValue kClassFlagNames[] = {
    {"sealed", kInstanceSealed}, {"final", kInstanceFinal}, {"interface", kInstanceInterface}};

constexpr NamedValue kTraitKindWords[] = {
    {"slot", 0}, {"method", 1}, {"getter", 2}, {"setter", 3}, {"class", 4}, {"const", 6}};

std::optional<uint8_t> lookup(std::string_view name, std::span<const NamedValue> table)
{
    for (const NamedValue& entry : table) {
        if (entry.name == name)
            return entry.value;
    }
    return std::nullopt;
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

enum class Section : uint8_t { None, Method, Metadata, Class, Script, Body };

// Symbols of one kind (methods, classes, metadata): name -> index.
using SymbolTable = std::unordered_map<std::string, uint32_t>;

class Assembler {
public:
    explicit Assembler(Block& block)
        : m_block(block)
        , m_pool(block.pool)
    {
    }

    void run(std::string_view source);

private:
    // --- tokens of the current line -------------------------------------
    [[noreturn]] void fail(std::string message) { throw AsmError {m_line, std::move(message)}; }
    [[noreturn]] void failAt(uint32_t line, std::string message) { throw AsmError {line, std::move(message)}; }
    const AsmToken& peek(size_t ahead = 0) const
    {
        return m_tokens[std::min(m_pos + ahead, m_tokens.size() - 1)];
    }
    const AsmToken& next()
    {
        const AsmToken& t = peek();
        if (m_pos < m_tokens.size() - 1)
            ++m_pos;
        return t;
    }
    bool atEnd() const { return peek().kind == AsmTokenKind::End; }
    bool acceptPunct(char c)
    {
        if (!peek().isPunct(c))
            return false;
        next();
        return true;
    }
    void expectPunct(char c, std::string_view where)
    {
        if (!acceptPunct(c))
            fail(std::string("expected '") + c + "' " + std::string(where) + ", found " + describe(peek()));
    }
    void expectEnd()
    {
        if (!atEnd())
            fail("unexpected " + describe(peek()) + " at the end of the line");
    }
    std::string expectWord(std::string_view what)
    {
        if (peek().kind != AsmTokenKind::Word)
            fail("expected " + std::string(what) + ", found " + describe(peek()));
        return next().text;
    }
    static std::string describe(const AsmToken& t)
    {
        switch (t.kind) {
        case AsmTokenKind::End: return "the end of the line";
        case AsmTokenKind::String: return "a string";
        default: return quoted(t.text);
        }
    }

    // --- numbers --------------------------------------------------------
    int64_t parseInteger(int64_t min, int64_t max, std::string_view what);
    double parseDouble();
    uint32_t parseU30(std::string_view what) { return static_cast<uint32_t>(parseInteger(0, kMaxU30, what)); }
    std::optional<uint32_t> acceptRawIndex();

    // --- literals -------------------------------------------------------
    uint32_t parseStringIndex();
    uint32_t parseNameString();
    uint32_t parseNamespace();
    uint32_t parseNamespaceSet();
    uint32_t parseMultiname();
    ConstantValue parseConstant();
    uint32_t parseSymbol(const SymbolTable& table, std::string_view what);
    uint32_t parseMethodRef() { return parseSymbol(m_methodIds, "method"); }
    uint32_t parseClassRef() { return parseSymbol(m_classIds, "class"); }

    // --- sections -------------------------------------------------------
    void declareSymbols(const std::vector<std::string_view>& lines);
    void declare(SymbolTable& table, std::string_view what);
    void handleLine();
    void openSection(const std::string& directive);
    void closeSection();
    void methodDirective(const std::string& directive);
    void metadataDirective(const std::string& directive);
    void classDirective(const std::string& directive);
    void bodyDirective(const std::string& directive);
    void parseTrait(std::vector<Trait>& traits);
    void openBody();
    void finishBody();
    void instruction();
    void operand(uint8_t opcode, OperandFormat format);
    CodeBuilder::Label useLabel(const std::string& name);

    struct LabelInfo {
        CodeBuilder::Label label;
        uint32_t firstUseLine;
    };
    // An exception-table offset: a label, or a number as written.
    struct CodeRef {
        std::optional<CodeBuilder::Label> label;
        uint32_t raw = 0;
    };
    struct PendingException {
        CodeRef from, to, target;
        uint32_t type = 0, varName = 0;
    };
    CodeRef parseCodeRef();
    uint32_t resolve(const CodeRef& ref) const { return ref.label ? m_code->labelOffset(*ref.label) : ref.raw; }

    void reportProblem(const BlockProblem& problem);

    Block& m_block;
    PoolBuilder m_pool;
    std::vector<AsmToken> m_tokens;
    size_t m_pos = 0;
    // Bounds the recursion of nested typename(...) literals.
    static constexpr int kMaxTypeNameDepth = 32;
    int m_typeNameDepth = 0;
    uint32_t m_line = 0;

    SymbolTable m_methodIds, m_classIds, m_metadataIds;
    std::vector<uint32_t> m_methodLines, m_metadataLines, m_classLines, m_scriptLines, m_bodyLines;
    uint32_t m_versionLine = 0;
    uint32_t m_nextMethod = 0, m_nextMetadata = 0, m_nextClass = 0;

    Section m_section = Section::None;
    uint32_t m_sectionLine = 0;
    uint32_t m_current = 0;   // index of the method, metadata, class, script or body being read
    bool m_classHasName = false, m_classHasIinit = false, m_classHasCinit = false;

    std::unique_ptr<CodeBuilder> m_code;
    std::unordered_map<std::string, LabelInfo> m_labels;
    std::vector<PendingException> m_exceptions;
};

int64_t Assembler::parseInteger(int64_t min, int64_t max, std::string_view what)
{
    const AsmToken& t = peek();
    std::string range = std::to_string(min) + " to " + std::to_string(max);
    if (t.kind != AsmTokenKind::Number)
        fail("expected " + std::string(what) + " (" + range + "), found " + describe(t));
    errno = 0;
    char* end = nullptr;
    // Decimal, or hexadecimal after 0x; a leading 0 does not mean octal.
    std::string_view digits = std::string_view(t.text).substr(t.text[0] == '-' || t.text[0] == '+');
    int base = digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') ? 16 : 10;
    long long value = std::strtoll(t.text.c_str(), &end, base);
    if (*end != '\0' || errno == ERANGE)
        fail("expected an integer for " + std::string(what) + ", found " + quoted(t.text));
    if (value < min || value > max)
        fail(std::string(what) + " " + t.text + " is out of range " + range);
    next();
    return value;
}

double Assembler::parseDouble()
{
    bool negative = false;
    if (peek().isPunct('-') && peek(1).kind == AsmTokenKind::Word) {
        negative = true;
        next();
    }
    const AsmToken& t = peek();
    double value;
    if (t.is(AsmTokenKind::Word, "NaN")) {
        value = std::numeric_limits<double>::quiet_NaN();
    } else if (t.is(AsmTokenKind::Word, "Infinity")) {
        value = std::numeric_limits<double>::infinity();
    } else if (t.kind == AsmTokenKind::Number && !negative) {
        char* end = nullptr;
        value = std::strtod(t.text.c_str(), &end);
        if (*end != '\0')
            fail("expected a number, found " + quoted(t.text));
    } else {
        fail("expected a number, NaN or Infinity, found " + describe(t));
    }
    next();
    return negative ? -value : value;
}

std::optional<uint32_t> Assembler::acceptRawIndex()
{
    if (!acceptPunct('#'))
        return std::nullopt;
    return parseU30("index");
}

uint32_t Assembler::parseStringIndex()
{
    if (auto raw = acceptRawIndex())
        return *raw;
    if (peek().kind != AsmTokenKind::String)
        fail("expected a string, found " + describe(peek()));
    return m_pool.internString(next().text);
}

uint32_t Assembler::parseNameString()
{
    if (acceptPunct('*'))
        return 0;
    return parseStringIndex();
}

uint32_t Assembler::parseNamespace()
{
    if (auto raw = acceptRawIndex())
        return *raw;
    std::optional<uint8_t> kind;
    if (peek().kind == AsmTokenKind::Word)
        kind = lookup(peek().text, kNamespaceKinds);
    if (!kind)
        fail("expected a namespace such as package(\"flash.display\"), found " + describe(peek()));
    next();
    expectPunct('(', "after the namespace kind");
    uint32_t name = 0;
    if (!peek().isPunct(')'))
        name = parseStringIndex();
    expectPunct(')', "after the namespace name");
    return m_pool.internNamespace(Namespace {static_cast<NamespaceKind>(*kind), name});
}

uint32_t Assembler::parseNamespaceSet()
{
    if (auto raw = acceptRawIndex())
        return *raw;
    expectPunct('[', "to open a namespace set");
    NamespaceSet set;
    do {
        set.push_back(parseNamespace());
    } while (acceptPunct(','));
    expectPunct(']', "to close the namespace set");
    return m_pool.internNamespaceSet(set);
}

uint32_t Assembler::parseMultiname()
{
    if (acceptPunct('*'))
        return 0;
    if (auto raw = acceptRawIndex())
        return *raw;
    if (peek().kind == AsmTokenKind::String)
        return m_pool.internPackageQName("", next().text);
    if (peek().kind != AsmTokenKind::Word)
        fail("expected a multiname, found " + describe(peek()));
    std::string kindName = next().text;
    bool attribute = kindName[0] == '@';
    std::string_view base = attribute ? std::string_view(kindName).substr(1) : std::string_view(kindName);
    Multiname mn;
    expectPunct('(', "after " + quoted(kindName));
    if (base == "qname") {
        mn.kind = attribute ? MultinameKind::QNameA : MultinameKind::QName;
        mn.ns = acceptPunct('*') ? 0 : parseNamespace();
        expectPunct(',', "between namespace and name");
        mn.name = parseNameString();
    } else if (base == "rtqname") {
        mn.kind = attribute ? MultinameKind::RTQNameA : MultinameKind::RTQName;
        mn.name = parseNameString();
    } else if (base == "rtqnamelate") {
        mn.kind = attribute ? MultinameKind::RTQNameLA : MultinameKind::RTQNameL;
    } else if (base == "multiname") {
        mn.kind = attribute ? MultinameKind::MultinameA : MultinameKind::Multiname;
        mn.name = parseNameString();
        expectPunct(',', "between name and namespace set");
        mn.nsSet = parseNamespaceSet();
    } else if (base == "multinamelate") {
        mn.kind = attribute ? MultinameKind::MultinameLA : MultinameKind::MultinameL;
        mn.nsSet = parseNamespaceSet();
    } else if (base == "typename" && !attribute) {
        if (m_typeNameDepth == kMaxTypeNameDepth)
            fail("type names nested more than " + std::to_string(kMaxTypeNameDepth) + " deep");
        ++m_typeNameDepth;
        mn.kind = MultinameKind::TypeName;
        mn.base = parseMultiname();
        expectPunct(',', "between type and type parameter");
        mn.params.push_back(parseMultiname());
        --m_typeNameDepth;
    } else {
        fail("unknown multiname kind " + quoted(kindName));
    }
    expectPunct(')', "to close " + quoted(kindName));
    return m_pool.internMultiname(mn);
}

ConstantValue Assembler::parseConstant()
{
    const AsmToken& t = peek();
    if (t.kind == AsmTokenKind::String)
        return {m_pool.internString(next().text), ConstantKind::Utf8};
    if (t.kind != AsmTokenKind::Word)
        fail("expected a constant (string, int(..), uint(..), double(..), true, false, null or a namespace), found "
             + describe(t));
    // true, false and null use their kind byte as the value index.
    for (ConstantKind kind : {ConstantKind::True, ConstantKind::False, ConstantKind::Null}) {
        if (t.text == kTvxKindNames[static_cast<uint8_t>(kind)]) {
            next();
            return {static_cast<uint32_t>(kind), kind};
        }
    }
    if (auto kind = lookup(t.text, kNamespaceKinds))
        return {parseNamespace(), static_cast<ConstantKind>(*kind)};
    std::string word = next().text;
    ConstantValue value;
    expectPunct('(', "after " + quoted(word));
    if (word == "int") {
        value = {m_pool.internInt(static_cast<int32_t>(parseInteger(INT32_MIN, INT32_MAX, "int"))), ConstantKind::Int};
    } else if (word == "uint") {
        value = {m_pool.internUInt(static_cast<uint32_t>(parseInteger(0, UINT32_MAX, "uint"))), ConstantKind::UInt};
    } else if (word == "double") {
        value = {m_pool.internDouble(parseDouble()), ConstantKind::Double};
    } else {
        fail("unknown constant " + quoted(word));
    }
    expectPunct(')', "to close " + quoted(word));
    return value;
}

uint32_t Assembler::parseSymbol(const SymbolTable& table, std::string_view what)
{
    if (auto raw = acceptRawIndex())
        return *raw;
    std::string name = expectWord(std::string(what) + " name");
    auto it = table.find(name);
    if (it == table.end())
        fail("unknown " + std::string(what) + " " + quoted(name));
    return it->second;
}

// --- symbols -------------------------------------------------------------

void Assembler::declare(SymbolTable& table, std::string_view what)
{
    std::string name = expectWord(std::string(what) + " name");
    auto index = static_cast<uint32_t>(table.size());
    if (!table.try_emplace(name, index).second)
        fail(std::string(what) + " " + quoted(name) + " is defined twice");
}

void Assembler::declareSymbols(const std::vector<std::string_view>& lines)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        m_line = static_cast<uint32_t>(i + 1);
        std::string error;
        if (!tokenizeAsmLine(lines[i], m_tokens, error))
            fail(error);
        m_pos = 0;
        if (peek().is(AsmTokenKind::Word, ".method") || peek().is(AsmTokenKind::Word, ".class")
            || peek().is(AsmTokenKind::Word, ".metadata")) {
            std::string directive = next().text;
            declare(directive == ".method" ? m_methodIds : directive == ".class" ? m_classIds : m_metadataIds,
                    directive.substr(1));
        }
    }
    m_block.methods.resize(m_methodIds.size());
    m_block.metadata.resize(m_metadataIds.size());
    m_block.instances.resize(m_classIds.size());
    m_block.classes.resize(m_classIds.size());
    m_methodLines.resize(m_methodIds.size());
    m_metadataLines.resize(m_metadataIds.size());
    m_classLines.resize(m_classIds.size());
}

// --- sections ------------------------------------------------------------

void Assembler::run(std::string_view source)
{
    std::vector<std::string_view> lines;
    for (size_t start = 0; start <= source.size();) {
        size_t end = source.find('\n', start);
        if (end == std::string_view::npos)
            end = source.size();
        lines.push_back(source.substr(start, end - start));
        start = end + 1;
    }
    declareSymbols(lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        m_line = static_cast<uint32_t>(i + 1);
        std::string error;
        if (!tokenizeAsmLine(lines[i], m_tokens, error))
            fail(error);
        m_pos = 0;
        if (!atEnd())
            handleLine();
    }
    m_line = static_cast<uint32_t>(lines.size());
    closeSection();
    if (auto problem = validateBlock(m_block))
        reportProblem(*problem);
}

void Assembler::reportProblem(const BlockProblem& problem)
{
    auto lineOf = [&](const std::vector<uint32_t>& lines) {
        return problem.index < lines.size() ? lines[problem.index] : 0;
    };
    uint32_t line = 0;
    switch (problem.part) {
    case BlockPart::Header: line = m_versionLine; break;
    case BlockPart::Pool: break;
    case BlockPart::Method: line = lineOf(m_methodLines); break;
    case BlockPart::Metadata: line = lineOf(m_metadataLines); break;
    case BlockPart::Instance:
    case BlockPart::Class: line = lineOf(m_classLines); break;
    case BlockPart::Script: line = lineOf(m_scriptLines); break;
    case BlockPart::Body: line = lineOf(m_bodyLines); break;
    }
    failAt(line, problem.part == BlockPart::Pool ? "constant pool entry " + std::to_string(problem.index) + ": "
                                                       + problem.message
                                                 : problem.message);
}

void Assembler::handleLine()
{
    if (peek().kind != AsmTokenKind::Word || peek().text[0] != '.') {
        if (m_section != Section::Body)
            fail("instruction outside a .body section");
        instruction();
        return;
    }
    std::string directive = next().text;
    if (directive == ".version" || directive == ".method" || directive == ".metadata" || directive == ".class"
        || directive == ".script" || directive == ".body") {
        closeSection();
        openSection(directive);
        return;
    }
    switch (m_section) {
    case Section::Method: methodDirective(directive); break;
    case Section::Metadata: metadataDirective(directive); break;
    case Section::Class: classDirective(directive); break;
    case Section::Script:
        if (directive != ".trait")
            fail("unknown directive " + quoted(directive) + " in a .script section");
        parseTrait(m_block.scripts[m_current].traits);
        break;
    case Section::Body: bodyDirective(directive); break;
    case Section::None: fail("directive " + quoted(directive) + " outside a section");
    }
    expectEnd();
}

void Assembler::openSection(const std::string& directive)
{
    m_sectionLine = m_line;
    if (directive == ".version") {
        m_versionLine = m_line;
        m_block.majorVersion = static_cast<uint16_t>(parseInteger(0, UINT16_MAX, "major version"));
        m_block.minorVersion = static_cast<uint16_t>(parseInteger(0, UINT16_MAX, "minor version"));
    } else if (directive == ".method") {
        next();
        m_section = Section::Method;
        m_current = m_nextMethod++;
        m_methodLines[m_current] = m_line;
    } else if (directive == ".metadata") {
        next();
        m_section = Section::Metadata;
        m_current = m_nextMetadata++;
        m_metadataLines[m_current] = m_line;
        m_block.metadata[m_current].name = parseStringIndex();
    } else if (directive == ".class") {
        next();
        m_section = Section::Class;
        m_current = m_nextClass++;
        m_classLines[m_current] = m_line;
        m_classHasName = m_classHasIinit = m_classHasCinit = false;
    } else if (directive == ".script") {
        m_section = Section::Script;
        m_current = static_cast<uint32_t>(m_block.scripts.size());
        m_scriptLines.push_back(m_line);
        m_block.scripts.push_back(ScriptInfo {parseMethodRef(), {}});
    } else {
        openBody();
    }
    expectEnd();
}

void Assembler::closeSection()
{
    if (m_section == Section::Class) {
        const char* missing = !m_classHasName ? ".name" : !m_classHasIinit ? ".iinit" : !m_classHasCinit ? ".cinit" : nullptr;
        if (missing)
            failAt(m_sectionLine, std::string("class has no ") + missing);
    } else if (m_section == Section::Body) {
        finishBody();
    }
    m_section = Section::None;
}

void Assembler::methodDirective(const std::string& directive)
{
    MethodInfo& method = m_block.methods[m_current];
    if (directive == ".name") {
        method.name = parseStringIndex();
    } else if (directive == ".returns") {
        method.returnType = parseMultiname();
    } else if (directive == ".param") {
        method.paramTypes.push_back(parseMultiname());
        if (acceptPunct('='))
            method.options.push_back(parseConstant());
        else if (!method.options.empty())
            fail("a parameter without a default value follows one with a default value");
    } else if (directive == ".paramname") {
        method.paramNames.push_back(parseStringIndex());
    } else if (directive == ".flags") {
        do {
            std::string name = expectWord("a method flag");
            auto flag = lookup(name, kMethodFlagNames);
            if (!flag)
                fail("unknown method flag " + quoted(name));
            method.flags |= *flag;
        } while (!atEnd());
    } else {
        fail("unknown directive " + quoted(directive) + " in a .method section");
    }
}

void Assembler::metadataDirective(const std::string& directive)
{
    if (directive != ".item")
        fail("unknown directive " + quoted(directive) + " in a .metadata section");
    uint32_t first = parseStringIndex();
    MetadataItem item {0, first};
    if (!atEnd())
        item = {first, parseStringIndex()};
    m_block.metadata[m_current].items.push_back(item);
}

void Assembler::classDirective(const std::string& directive)
{
    InstanceInfo& instance = m_block.instances[m_current];
    if (directive == ".name") {
        instance.name = parseMultiname();
        m_classHasName = true;
    } else if (directive == ".super") {
        instance.superName = parseMultiname();
    } else if (directive == ".flags") {
        do {
            std::string name = expectWord("a class flag");
            auto flag = lookup(name, kClassFlagNames);
            if (!flag)
                fail("unknown class flag " + quoted(name) + " (sealed, final or interface)");
            instance.flags |= *flag;
        } while (!atEnd());
    } else if (directive == ".protectedns") {
        instance.protectedNs = parseNamespace();
    } else if (directive == ".interface") {
        instance.interfaces.push_back(parseMultiname());
    } else if (directive == ".iinit") {
        instance.iinit = parseMethodRef();
        m_classHasIinit = true;
    } else if (directive == ".cinit") {
        m_block.classes[m_current].cinit = parseMethodRef();
        m_classHasCinit = true;
    } else if (directive == ".trait") {
        parseTrait(instance.traits);
    } else if (directive == ".classtrait") {
        parseTrait(m_block.classes[m_current].traits);
    } else {
        fail("unknown directive " + quoted(directive) + " in a .class section");
    }
}

void Assembler::parseTrait(std::vector<Trait>& traits)
{
    std::string kindWord = expectWord("a trait kind");
    auto kind = lookup(kindWord, kTraitKindWords);
    if (!kind)
        fail("unknown trait kind " + quoted(kindWord) + " (slot, const, method, getter, setter or class)");
    Trait trait;
    trait.kind = static_cast<TraitKind>(*kind);
    trait.name = parseMultiname();
    if (trait.name == 0)
        fail("a trait needs a name");
    bool isSlot = trait.kind == TraitKind::Slot || trait.kind == TraitKind::Const;
    bool isMethod = trait.kind == TraitKind::Method || trait.kind == TraitKind::Getter || trait.kind == TraitKind::Setter;
    if (isMethod)
        trait.method = parseMethodRef();
    else if (trait.kind == TraitKind::Class)
        trait.classIndex = parseClassRef();
    while (!atEnd()) {
        std::string option = expectWord("a trait option");
        if (option == "final") {
            trait.attributes |= kTraitFinal;
            continue;
        }
        if (option == "override") {
            trait.attributes |= kTraitOverride;
            continue;
        }
        expectPunct('=', "after " + quoted(option));
        if (option == "id" && !isMethod)
            trait.slotId = parseU30("slot id");
        else if (option == "type" && isSlot)
            trait.typeName = parseMultiname();
        else if (option == "value" && isSlot)
            trait.value = parseConstant();
        else if (option == "disp" && isMethod)
            trait.dispId = parseU30("disp id");
        else if (option == "meta")
            trait.metadata.push_back(parseSymbol(m_metadataIds, "metadata"));
        else
            fail("option " + quoted(option) + " does not apply to a " + kindWord + " trait");
    }
    traits.push_back(std::move(trait));
}

// --- bodies --------------------------------------------------------------

void Assembler::openBody()
{
    m_section = Section::Body;
    m_current = static_cast<uint32_t>(m_block.bodies.size());
    m_bodyLines.push_back(m_line);
    MethodBody body;
    body.method = parseMethodRef();
    struct Field {
        const char* key;
        uint32_t MethodBody::*member;
        bool seen;
    } fields[] = {{"max_stack", &MethodBody::maxStack, false},
                  {"local_count", &MethodBody::localCount, false},
                  {"init_scope_depth", &MethodBody::initScopeDepth, false},
                  {"max_scope_depth", &MethodBody::maxScopeDepth, false}};
    while (!atEnd()) {
        std::string key = expectWord("max_stack=, local_count=, init_scope_depth= or max_scope_depth=");
        Field* field = nullptr;
        for (Field& f : fields) {
            if (key == f.key)
                field = &f;
        }
        if (!field)
            fail("unknown body field " + quoted(key) + " (max_stack, local_count, init_scope_depth, max_scope_depth)");
        expectPunct('=', "after " + quoted(key));
        body.*(field->member) = parseU30(key);
        field->seen = true;
    }
    for (const Field& f : fields) {
        if (!f.seen)
            fail(std::string(".body needs ") + f.key + "=");
    }
    m_block.bodies.push_back(std::move(body));
    m_code = std::make_unique<CodeBuilder>();
    m_labels.clear();
    m_exceptions.clear();
}

void Assembler::finishBody()
{
    for (const auto& [name, info] : m_labels) {
        if (!m_code->isBound(info.label))
            failAt(info.firstUseLine, "label " + quoted(name) + " is not defined");
    }
    MethodBody& body = m_block.bodies[m_current];
    std::string error;
    if (!m_code->finish(body.code, error))
        failAt(m_sectionLine, error);
    for (const PendingException& e : m_exceptions)
        body.exceptions.push_back({resolve(e.from), resolve(e.to), resolve(e.target), e.type, e.varName});
    m_code.reset();
}

CodeBuilder::Label Assembler::useLabel(const std::string& name)
{
    auto [it, added] = m_labels.try_emplace(name, LabelInfo {0, m_line});
    if (added)
        it->second.label = m_code->newLabel();
    return it->second.label;
}

Assembler::CodeRef Assembler::parseCodeRef()
{
    if (peek().kind == AsmTokenKind::Number)
        return CodeRef {std::nullopt, parseU30("code offset")};
    return CodeRef {useLabel(expectWord("a label or code offset")), 0};
}

void Assembler::bodyDirective(const std::string& directive)
{
    if (directive == ".trait") {
        parseTrait(m_block.bodies[m_current].traits);
    } else if (directive == ".exception") {
        PendingException e;
        e.from = parseCodeRef();
        e.to = parseCodeRef();
        e.target = parseCodeRef();
        while (!atEnd()) {
            std::string key = expectWord("type= or name=");
            expectPunct('=', "after " + quoted(key));
            if (key == "type")
                e.type = parseMultiname();
            else if (key == "name")
                e.varName = parseMultiname();
            else
                fail("unknown exception field " + quoted(key) + " (type, name)");
        }
        m_exceptions.push_back(e);
    } else if (directive == ".bytes") {
        do {
            m_code->u8(static_cast<uint8_t>(parseInteger(0, 255, "byte")));
        } while (!atEnd());
    } else {
        fail("unknown directive " + quoted(directive) + " in a .body section");
    }
}

void Assembler::instruction()
{
    while (peek().kind == AsmTokenKind::Word && peek(1).isPunct(':')) {
        std::string name = next().text;
        next();
        if (!m_code->bind(useLabel(name)))
            fail("label " + quoted(name) + " is defined twice");
    }
    if (atEnd())
        return;
    std::string name = expectWord("an instruction");
    auto opcode = findInstruction(name);
    if (!opcode)
        fail("unknown instruction " + quoted(name));
    const OpcodeInfo& info = opcodeInfo(*opcode);
    if (*opcode == OP_lookupswitch) {
        CodeBuilder::Label defaultTarget = useLabel(expectWord("the default label"));
        expectPunct(',', "after the default label");
        expectPunct('[', "to open the case labels");
        std::vector<CodeBuilder::Label> cases;
        do {
            cases.push_back(useLabel(expectWord("a case label")));
        } while (acceptPunct(','));
        expectPunct(']', "to close the case labels");
        m_code->lookupSwitch(defaultTarget, cases);
    } else if (info.operands[0] == OperandFormat::BranchOffset && peek().kind == AsmTokenKind::Word) {
        m_code->branch(*opcode, useLabel(next().text));
    } else {
        m_code->op(*opcode);
        for (int i = 0; i < info.operandCount; ++i) {
            if (i > 0)
                expectPunct(',', "between operands");
            operand(*opcode, info.operands[i]);
        }
    }
    expectEnd();
}

void Assembler::operand(uint8_t opcode, OperandFormat format)
{
    CodeBuilder& code = *m_code;
    switch (format) {
    case OperandFormat::SignedByte:
        code.u8(static_cast<uint8_t>(parseInteger(-128, 127, "signed byte")));
        return;
    case OperandFormat::Byte:
        code.u8(static_cast<uint8_t>(parseInteger(0, 255, "byte")));
        return;
    case OperandFormat::BranchOffset:   // a number as written; labels are handled by instruction()
        code.s24(static_cast<int32_t>(parseInteger(kS24Min, kS24Max, "branch offset")));
        return;
    case OperandFormat::MultinameIndex: code.u30(parseMultiname()); return;
    case OperandFormat::StringIndex: code.u30(parseStringIndex()); return;
    case OperandFormat::IntIndex:
        if (auto raw = acceptRawIndex())
            code.u30(*raw);
        else
            code.u30(m_pool.internInt(static_cast<int32_t>(parseInteger(INT32_MIN, INT32_MAX, "int"))));
        return;
    case OperandFormat::UIntIndex:
        if (auto raw = acceptRawIndex())
            code.u30(*raw);
        else
            code.u30(m_pool.internUInt(static_cast<uint32_t>(parseInteger(0, UINT32_MAX, "uint"))));
        return;
    case OperandFormat::DoubleIndex:
        if (auto raw = acceptRawIndex())
            code.u30(*raw);
        else
            code.u30(m_pool.internDouble(parseDouble()));
        return;
    case OperandFormat::NamespaceIndex: code.u30(parseNamespace()); return;
    case OperandFormat::MethodIndex: code.u30(parseMethodRef()); return;
    case OperandFormat::ClassIndex: code.u30(parseClassRef()); return;
    case OperandFormat::U30:
        if (opcode == OP_pushshort) {
            // The low 16 bits are pushed sign-extended: -1 is written as 65535.
            code.u30(static_cast<uint16_t>(parseInteger(INT16_MIN, UINT16_MAX, "short")));
            return;
        }
        code.u30(parseU30("operand"));
        return;
    case OperandFormat::Local: code.u30(parseU30("local")); return;
    case OperandFormat::ArgCount: code.u30(parseU30("argument count")); return;
    case OperandFormat::Count: code.u30(parseU30("count")); return;
    case OperandFormat::Slot: code.u30(parseU30("slot")); return;
    case OperandFormat::DispatchId: code.u30(parseU30("dispatch id")); return;
    case OperandFormat::Line: code.u30(parseU30("line")); return;
    case OperandFormat::ExceptionIndex: code.u30(parseU30("exception index")); return;
    case OperandFormat::CaseCount:
    case OperandFormat::None: return;
    }
}

} // namespace

AssemblyResult assemble(std::string_view source)
{
    AssemblyResult result;
    try {
        Assembler(result.block).run(source);
    } catch (const AsmError& e) {
        result.error = (e.line ? "line " + std::to_string(e.line) + ": " : std::string()) + e.message;
    }
    return result;
}

} // namespace qorex::tvx
