#include "tools/tvx/AsmLineParser.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace qorex::tvx {

namespace {

// Reads the tokens of one line by recursive descent and turns names, namespaces and constants into
// pool indices, adding entries to m_pool as it goes. startLine loads the tokens, and each parse
// method then consumes the part of the line it understands, leaving m_pos at what follows. Most
// operands can also be written as '#' and a number, which is passed on as the index. Errors go
// through fail, and the methods count on it not returning, as they have no value to go on with.
constexpr uint32_t kMaxU30 = kU30Limit - 1;

// The bytes serve both as TvxNamespaceKind in parseNamespace and as ConstantKind in parseConstant,
// so an entry has to suit both enumerations.
constexpr AsmName kNamespaceKinds[] = {
    {"namespace", 0x08}, {"package", 0x16},  {"internal", 0x17}, {"protected", 0x18},
    {"explicit", 0x19},  {"staticprotected", 0x1A}, {"private", 0x05},
};

} // namespace

std::optional<uint8_t> lookupAsmName(std::string_view name, std::span<const AsmName> table)
{
    for (const AsmName& entry : table) {
        if (entry.name == name)
            return entry.value;
    }
    return std::nullopt;
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

void AsmLineParser::startLine(uint32_t line, std::string_view text)
{
    m_line = line;
    m_pos = 0;
    std::string error;
    if (!tokenizeAsmLine(text, m_tokens, error)) {
        // A failed scan leaves no End token, which next depends on. One default token, whose kind
        // is End, takes the place of the partial list before the error is raised.
        m_tokens.assign(1, AsmToken {});
        fail(error);
    }
}

const AsmToken& AsmLineParser::next()
{
    const AsmToken& t = peek();
    // The position stops at the last token, End, so calling this at the end of a line keeps
    // returning End instead of running off the list. The subtraction needs a list that isn't
    // empty.
    if (m_pos < m_tokens.size() - 1)
        ++m_pos;
    return t;
}

bool AsmLineParser::acceptPunct(char c)
{
    if (!peek().isPunct(c))
        return false;
    next();
    return true;
}

// 'where' completes the message, as in "expected ',' between namespace and name, found ...".
void AsmLineParser::expectPunct(char c, std::string_view where)
{
    if (!acceptPunct(c))
        fail(std::string("expected '") + c + "' " + std::string(where) + ", found " + describe(peek()));
}

void AsmLineParser::expectEnd()
{
    if (!atEnd())
        fail("unexpected " + describe(peek()) + " at the end of the line");
}

std::string AsmLineParser::expectWord(std::string_view what)
{
    if (peek().kind != AsmTokenKind::Word)
        fail("expected " + std::string(what) + ", found " + describe(peek()));
    return next().text;
}

// A string is described without its contents, which may be long or hold control bytes.
std::string AsmLineParser::describe(const AsmToken& t)
{
    switch (t.kind) {
    case AsmTokenKind::End: return "the end of the line";
    case AsmTokenKind::String: return "a string";
    default: return quoted(t.text);
    }
}

uint32_t AsmLineParser::parseU30(std::string_view what)
{
    return static_cast<uint32_t>(parseInteger(0, kMaxU30, what));
}

int64_t AsmLineParser::parseInteger(int64_t min, int64_t max, std::string_view what)
{
    const AsmToken& t = peek();
    std::string range = std::to_string(min) + " to " + std::to_string(max);
    if (t.kind != AsmTokenKind::Number)
        fail("expected " + std::string(what) + " (" + range + "), found " + describe(t));
    // strtoll sets errno on overflow but doesn't clear it on success, so a value left by an
    // earlier call would look like an error.
    errno = 0;
    char* end = nullptr;
    // Decimal, or hexadecimal after 0x; a leading 0 does not mean octal.
    std::string_view digits = std::string_view(t.text).substr(t.text[0] == '-' || t.text[0] == '+');
    int base = digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') ? 16 : 10;
    long long value = std::strtoll(t.text.c_str(), &end, base);
    // strtoll stops at the first character it can't use, so "1.5" and "12abc" are caught by the
    // leftover text, and a number beyond 64 bits by ERANGE.
    if (*end != '\0' || errno == ERANGE)
        fail("expected an integer for " + std::string(what) + ", found " + quoted(t.text));
    // The comparison is made in 64 bits, before a caller narrows the value: 4294967296 for a uint
    // is refused here and doesn't wrap to 0.
    if (value < min || value > max)
        fail(std::string(what) + " " + t.text + " is out of range " + range);
    next();
    return value;
}

double AsmLineParser::parseDouble()
{
    bool negative = false;
    // The lexer joins a sign to a number but not to a word, so a separate '-' is accepted when a
    // word follows, for "-Infinity". A '-' before anything else stays in place and is reported
    // below.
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
        // strtod reads hexadecimal too, so "0x1F" gives 31.
        value = std::strtod(t.text.c_str(), &end);
        if (*end != '\0')
            fail("expected a number, found " + quoted(t.text));
    } else {
        fail("expected a number, NaN or Infinity, found " + describe(t));
    }
    next();
    return negative ? -value : value;
}

// "#12" gives 12 without asking the pool whether it has such an entry, so a line can name an index
// that doesn't exist.
std::optional<uint32_t> AsmLineParser::acceptRawIndex()
{
    if (!acceptPunct('#'))
        return std::nullopt;
    return parseU30("index");
}

uint32_t AsmLineParser::parseStringIndex()
{
    if (auto raw = acceptRawIndex())
        return *raw;
    if (peek().kind != AsmTokenKind::String)
        fail("expected a string, found " + describe(peek()));
    return m_pool.internString(next().text);
}

uint32_t AsmLineParser::parseNameString()
{
    // '*' stands for index 0, and no string is added to the pool.
    if (acceptPunct('*'))
        return 0;
    return parseStringIndex();
}

uint32_t AsmLineParser::parseNamespace()
{
    if (auto raw = acceptRawIndex())
        return *raw;
    std::optional<uint8_t> kind;
    if (peek().kind == AsmTokenKind::Word)
        kind = lookupAsmName(peek().text, kNamespaceKinds);
    if (!kind)
        fail("expected a namespace such as package(\"flash.display\"), found " + describe(peek()));
    next();
    expectPunct('(', "after the namespace kind");
    // With nothing between the parentheses, as in "private()", the name stays at index 0 and no
    // string is interned.
    uint32_t name = 0;
    if (!peek().isPunct(')'))
        name = parseStringIndex();
    expectPunct(')', "after the namespace name");
    return m_pool.internNamespace(Namespace {static_cast<TvxNamespaceKind>(*kind), name});
}

uint32_t AsmLineParser::parseNamespaceSet()
{
    if (auto raw = acceptRawIndex())
        return *raw;
    expectPunct('[', "to open a namespace set");
    NamespaceSet set;
    // The body runs before the test, so a set needs at least one namespace, and "[]" fails in
    // parseNamespace. Entries keep the order in which they are written.
    do {
        set.push_back(parseNamespace());
    } while (acceptPunct(','));
    expectPunct(']', "to close the namespace set");
    return m_pool.internNamespaceSet(set);
}

uint32_t AsmLineParser::parseMultiname()
{
    if (acceptPunct('*'))
        return 0;
    if (auto raw = acceptRawIndex())
        return *raw;
    // A plain string is short for a qualified name in the package "", so "Object" needs no
    // qname(...) around it.
    if (peek().kind == AsmTokenKind::String)
        return m_pool.internPackageQName("", next().text);
    if (peek().kind != AsmTokenKind::Word)
        fail("expected a multiname, found " + describe(peek()));
    std::string kindName = next().text;
    // The lexer's words have at least one character, so the first can be read. A leading '@'
    // selects the attribute variant of a kind, and base views kindName, the local copy, so that it
    // stays valid while later tokens are consumed.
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
        // Both parts of a typename may be typenames again, so the limit keeps a long line from
        // exhausting the call stack. The counter drops after both parts, so it measures nesting
        // and not the number of typenames on the line.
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
    // The parts were interned on the way here, so the indices that this entry holds are already
    // known when it is added.
    return m_pool.internMultiname(mn);
}

ConstantValue AsmLineParser::parseConstant()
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
    // The kind word is looked up without being consumed, because parseNamespace reads it again.
    // The value is then an index into the namespaces, with the namespace kind as the constant's
    // kind.
    if (auto kind = lookupAsmName(t.text, kNamespaceKinds))
        return {parseNamespace(), static_cast<ConstantKind>(*kind)};
    std::string word = next().text;
    ConstantValue value;
    expectPunct('(', "after " + quoted(word));
    if (word == "int") {
        // The limits passed to parseInteger make the narrowing casts here and for uint lossless.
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

// A name has to be in the table by the time its line is parsed, or it is reported as unknown; '#'
// and an index get by without the table.
uint32_t AsmLineParser::parseSymbol(const AsmSymbols& table, std::string_view what)
{
    if (auto raw = acceptRawIndex())
        return *raw;
    std::string name = expectWord(std::string(what) + " name");
    auto it = table.find(name);
    if (it == table.end())
        fail("unknown " + std::string(what) + " " + quoted(name));
    return it->second;
}

} // namespace qorex::tvx
