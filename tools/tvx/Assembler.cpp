#include "tools/tvx/Assembler.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "tools/tvx/AsmLineParser.h"
#include "tools/tvx/BlockValidator.h"
#include "tools/tvx/CodeBuilder.h"
#include "vm/core/opcodes/Opcodes.h"

namespace qorex::tvx {

namespace {

constexpr AsmName kMethodFlagNames[] = {
    {"NEED_ARGUMENTS_OBJECT", NEED_ARGUMENTS_OBJECT}, {"NEED_ACTIVATION", NEED_ACTIVATION},
    {"NEED_REST_ARRAY", NEED_REST_ARRAY},             {"HAS_DEFAULT_VALUES", HAS_DEFAULT_VALUES},
    {"ALLOW_EXTRA_ARGS", ALLOW_EXTRA_ARGS},           {"NATIVE_METHOD", NATIVE_METHOD},
    {"SETS_DEFAULT_XML_NS", SETS_DEFAULT_XML_NS},     {"HAS_PARAMETER_NAMES", HAS_PARAMETER_NAMES},
};

constexpr AsmName kClassFlagNames[] = {
    {"sealed", kInstanceSealed}, {"final", kInstanceFinal}, {"interface", kInstanceInterface}};

constexpr AsmName kTraitKindWords[] = {
    {"slot", 0}, {"method", 1}, {"getter", 2}, {"setter", 3}, {"class", 4}, {"const", 6}};

enum class Section : uint8_t { None, Method, Metadata, Class, Script, Body };

class Assembler : private AsmLineParser {
public:
    explicit Assembler(Block& block)
        : AsmLineParser(block.pool)
        , m_block(block)
    {
    }

    void run(std::string_view source);

private:
    // A method or class named by its symbol or by #N.
    uint32_t parseMethodRef() { return parseSymbol(m_methodIds, "method"); }
    uint32_t parseClassRef() { return parseSymbol(m_classIds, "class"); }

    // --- sections -------------------------------------------------------
    void declareSymbols(const std::vector<std::string_view>& lines);
    void declare(AsmSymbols& table, std::string_view what);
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

    AsmSymbols m_methodIds, m_classIds, m_metadataIds;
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

// --- symbols -------------------------------------------------------------

void Assembler::declare(AsmSymbols& table, std::string_view what)
{
    std::string name = expectWord(std::string(what) + " name");
    auto index = static_cast<uint32_t>(table.size());
    if (!table.try_emplace(name, index).second)
        fail(std::string(what) + " " + quoted(name) + " is defined twice");
}

void Assembler::declareSymbols(const std::vector<std::string_view>& lines)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        startLine(static_cast<uint32_t>(i + 1), lines[i]);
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
        startLine(static_cast<uint32_t>(i + 1), lines[i]);
        if (!atEnd())
            handleLine();
    }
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
    m_sectionLine = line();
    if (directive == ".version") {
        m_versionLine = line();
        m_block.majorVersion = static_cast<uint16_t>(parseInteger(0, UINT16_MAX, "major version"));
        m_block.minorVersion = static_cast<uint16_t>(parseInteger(0, UINT16_MAX, "minor version"));
    } else if (directive == ".method") {
        next();
        m_section = Section::Method;
        m_current = m_nextMethod++;
        m_methodLines[m_current] = line();
    } else if (directive == ".metadata") {
        next();
        m_section = Section::Metadata;
        m_current = m_nextMetadata++;
        m_metadataLines[m_current] = line();
        m_block.metadata[m_current].name = parseStringIndex();
    } else if (directive == ".class") {
        next();
        m_section = Section::Class;
        m_current = m_nextClass++;
        m_classLines[m_current] = line();
        m_classHasName = m_classHasIinit = m_classHasCinit = false;
    } else if (directive == ".script") {
        m_section = Section::Script;
        m_current = static_cast<uint32_t>(m_block.scripts.size());
        m_scriptLines.push_back(line());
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
            auto flag = lookupAsmName(name, kMethodFlagNames);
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
            auto flag = lookupAsmName(name, kClassFlagNames);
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
    auto kind = lookupAsmName(kindWord, kTraitKindWords);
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
    m_bodyLines.push_back(line());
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
    auto [it, added] = m_labels.try_emplace(name, LabelInfo {0, line()});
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
            code.u30(pool().internInt(static_cast<int32_t>(parseInteger(INT32_MIN, INT32_MAX, "int"))));
        return;
    case OperandFormat::UIntIndex:
        if (auto raw = acceptRawIndex())
            code.u30(*raw);
        else
            code.u30(pool().internUInt(static_cast<uint32_t>(parseInteger(0, UINT32_MAX, "uint"))));
        return;
    case OperandFormat::DoubleIndex:
        if (auto raw = acceptRawIndex())
            code.u30(*raw);
        else
            code.u30(pool().internDouble(parseDouble()));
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
