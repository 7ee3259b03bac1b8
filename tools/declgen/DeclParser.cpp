/*
 * Turns the text of one declaration file into entries of a DeclUnit, by recursive descent over a
 * token list made up front. Inside a package each definition passes through metadata, then
 * attributes, then the keyword that picks a class, function or variable, and finished pieces are
 * appended to the unit. Syntax and attribute rules that need no other declaration are settled
 * here, while type and namespace names stay as written for the resolver. A failure is thrown as
 * DeclFailure from any depth and returned as a DeclError by parseDeclarations, so entries appended
 * before it remain in the unit.
 */
#include "tools/declgen/DeclParser.h"

#include <cmath>
#include <cstdlib>

#include "tools/declgen/DeclLexer.h"

namespace qorex::declgen {

namespace {

// Attributes written before 'class', 'interface', 'function', 'var', 'const' or 'implement'.
struct Modifiers {
    // Empty when no access word was written. The code that builds the class or member fills in
    // internal later, so until then a written attribute can be told from a missing one, which the
    // check on interface members needs.
    std::optional<Access> access;
    bool isStatic = false, isFinal = false, isOverride = false, isDynamic = false;
    bool isNative = false, isAbstract = false, isPrototype = false;
    // Line of the first attribute, or of the definition keyword when there is no attribute.
    // Metadata in front does not count, so errors located by this line point past the bracketed
    // entries.
    uint32_t line = 0;
};

// Holds a cursor into a token list that does not change after construction, so the references
// handed out by peek() and next() stay valid while parsing goes on. A parsing method is entered
// with the cursor on its first token and leaves it behind its last one.
class Parser {
public:
    Parser(const std::string& file, std::string_view text, DeclUnit& unit)
        : m_file(file)
        , m_tokens(tokenizeDeclarations(file, text))
        , m_unit(unit)
    {
    }

    // The loop ends on the End token, so it relies on the tokenizer putting one last. A file
    // without any declaration is accepted and adds nothing to the unit.
    void run()
    {
        while (peek().kind != TokenKind::End) {
            if (peek().isWord("package"))
                package();
            else if (peek().isWord("namespace"))
                namespaceDecl();
            else
                fail("expected 'package' or 'namespace'");
        }
    }

private:
    // Looking past the end gives the last token again, so callers may ask two tokens ahead without
    // a bounds check. The list must hold at least one token, or the subtraction would wrap around.
    const Token& peek(size_t ahead = 0) const { return m_tokens[std::min(m_pos + ahead, m_tokens.size() - 1)]; }
    // Returns the current token and steps past it, except on the last one, where the cursor stays.
    // Reading on at the end of the file therefore repeats End instead of leaving the list.
    const Token& next() { return m_tokens[m_pos < m_tokens.size() - 1 ? m_pos++ : m_pos]; }
    SourceLocation here() const { return {m_file, peek().line}; }
    // Reports at the first unread token, so a caller that wants to blame something already
    // consumed must call failAt with a saved location instead.
    [[noreturn]] void fail(const std::string& message) const { failAt(here(), message + describeNext()); }

    std::string describeNext() const
    {
        const Token& t = peek();
        if (t.kind == TokenKind::End)
            return " at the end of the file";
        return t.kind == TokenKind::String ? " before \"" + t.text + "\"" : " before '" + t.text + "'";
    }

    void expectPunct(std::string_view p)
    {
        if (!peek().isPunct(p))
            fail("expected '" + std::string(p) + "'");
        next();
    }

    // Consumes the token only on a match, which lets optional syntax be written as a condition:
    // after false the cursor has not moved and another alternative can be tried.
    bool acceptPunct(std::string_view p)
    {
        if (!peek().isPunct(p))
            return false;
        next();
        return true;
    }

    std::string identifier(const char* what)
    {
        if (peek().kind != TokenKind::Identifier)
            fail(std::string("expected ") + what);
        return next().text;
    }

    std::string dottedName(const char* what)
    {
        std::string name = identifier(what);
        // The token after the dot is checked before the dot is consumed. A dot that no identifier
        // follows is left unread for the caller, which then reports it or handles it.
        while (peek().isPunct(".") && peek(1).kind == TokenKind::Identifier) {
            next();
            name += "." + next().text;
        }
        return name;
    }

    void package()
    {
        next();
        // The name may be left out, as in "package { ... }". Such definitions carry an empty
        // package name, which the resolver treats as the unnamed package.
        std::string name = peek().kind == TokenKind::Identifier ? dottedName("a package name") : "";
        m_unit.packages.push_back(name);
        // Grows while the body is read, and each definition takes a copy of the list as it stands
        // at that point. An import therefore counts for the definitions below it, not for those
        // above it in the same package.
        std::vector<std::string> imports;
        expectPunct("{");
        while (!acceptPunct("}")) {
            // Without this check a missing brace would be reported by definition() as a missing
            // keyword, and the message would not say which package was left open.
            if (peek().kind == TokenKind::End)
                fail("expected '}' closing package '" + name + "'");
            if (peek().isWord("import")) {
                next();
                imports.push_back(dottedName("an imported name"));
                expectPunct(";");
            } else if (peek().isWord("namespace")) {
                namespaceDecl();
            } else {
                definition(name, imports);
            }
        }
    }

    void namespaceDecl()
    {
        // Taken before the keyword is consumed, so a later conflict over this name is reported at
        // the line where the declaration starts.
        SourceLocation where = here();
        next();
        std::string name = identifier("a namespace name");
        expectPunct("=");
        if (peek().kind != TokenKind::String)
            fail("expected the namespace URI as a string");
        m_unit.namespaces.push_back({name, next().text, where});
        expectPunct(";");
    }

    std::vector<MetadataEntry> metadata()
    {
        std::vector<MetadataEntry> entries;
        while (peek().isPunct("[")) {
            MetadataEntry entry;
            entry.where = here();
            next();
            entry.name = identifier("a metadata name");
            // Three forms pass here: [x] has no parenthesis, [x()] has both consumed by this
            // condition, and [x("a", k="b")] enters the loop. The first two give an entry without
            // items, so later code cannot tell them apart.
            if (acceptPunct("(") && !acceptPunct(")")) {
                do {
                    MetadataEntry::Item item;
                    // An identifier here can only be a key and must be followed by '='. A plain
                    // value keeps an empty key: [x("a", k="b")] gives the items ("", "a") and
                    // ("k", "b").
                    if (peek().kind == TokenKind::Identifier) {
                        item.key = next().text;
                        expectPunct("=");
                    }
                    if (peek().kind != TokenKind::String)
                        fail("expected a metadata value as a string");
                    item.value = next().text;
                    entry.items.push_back(std::move(item));
                } while (acceptPunct(","));
                expectPunct(")");
            }
            expectPunct("]");
            entries.push_back(std::move(entry));
        }
        return entries;
    }

    static bool isDefinitionKeyword(const Token& t)
    {
        return t.isWord("class") || t.isWord("interface") || t.isWord("function") || t.isWord("var") || t.isWord("const")
               || t.isWord("implement");
    }

    // Reads attributes in any order up to a definition keyword or a token that is not an
    // identifier. It refuses repetitions and one impossible pair; whether an attribute suits the
    // definition is decided by the callers, once they have seen the keyword.
    Modifiers modifiers()
    {
        Modifiers m;
        m.line = peek().line;
        auto setAccess = [&](Access access) {
            if (m.access)
                fail("more than one namespace attribute");
            m.access = std::move(access);
        };
        auto setFlag = [&](bool& flag, const std::string& word) {
            if (flag)
                fail("repeated attribute '" + word + "'");
            flag = true;
        };
        while (peek().kind == TokenKind::Identifier && !isDefinitionKeyword(peek())) {
            // The word is consumed before it is classified. An unknown word counts as a custom
            // namespace when another identifier follows, so "my_ns function f" gives custom access
            // "my_ns". Otherwise it is reported as an unknown attribute at its own line, through
            // the token just behind the cursor.
            const std::string word = next().text;
            if (word == "public")
                setAccess({Access::Kind::Public, ""});
            else if (word == "private")
                setAccess({Access::Kind::Private, ""});
            else if (word == "internal")
                setAccess({Access::Kind::Internal, ""});
            else if (word == "protected")
                setAccess({Access::Kind::Protected, ""});
            else if (word == "static")
                setFlag(m.isStatic, word);
            else if (word == "final")
                setFlag(m.isFinal, word);
            else if (word == "override")
                setFlag(m.isOverride, word);
            else if (word == "dynamic")
                setFlag(m.isDynamic, word);
            else if (word == "native")
                setFlag(m.isNative, word);
            else if (word == "abstract")
                setFlag(m.isAbstract, word);
            else if (word == "prototype")
                setFlag(m.isPrototype, word);
            else if (peek().kind == TokenKind::Identifier)
                setAccess({Access::Kind::Custom, word});
            else
                failAt({m_file, m_tokens[m_pos - 1].line}, "unknown attribute '" + word + "'" + describeNext());
        }
        // Because this pair is refused here, the places that derive a MethodImpl may test native
        // first and abstract second without the order making a difference.
        if (m.isNative && m.isAbstract)
            fail("a method cannot be both native and abstract");
        return m;
    }

    // The attribute itself was consumed earlier, so the error is located at the token the parser
    // has reached, usually the definition keyword or the one behind it.
    void refuse(bool present, const char* attribute, const char* where)
    {
        if (present)
            fail(std::string("'") + attribute + "' is not allowed on " + where);
    }

    void definition(const std::string& package, const std::vector<std::string>& imports)
    {
        // The order is fixed: metadata comes before the attributes. A bracket after an attribute
        // ends modifiers() and then fails as a missing definition keyword.
        std::vector<MetadataEntry> meta = metadata();
        Modifiers mods = modifiers();
        if (peek().isWord("class") || peek().isWord("interface")) {
            classDecl(package, imports, std::move(meta), mods);
            return;
        }
        if (peek().isWord("implement"))
            fail("'implement' stands only in a class body");
        // Classes have left this method by now, so these rules concern functions and variables
        // alone. They run before memberBody() because it would accept these attributes for a class
        // member.
        refuse(mods.isStatic, "static", "a package-level definition");
        refuse(mods.isOverride, "override", "a package-level definition");
        refuse(mods.isDynamic, "dynamic", "a function or variable");
        refuse(mods.isAbstract, "abstract", "a package-level function");
        refuse(mods.isPrototype, "prototype", "a package-level definition");
        if (mods.access && mods.access->kind == Access::Kind::Protected)
            fail("'protected' is not allowed on a package-level definition");
        MemberDecl member = memberBody(mods, std::move(meta), "");
        m_unit.functions.push_back({package, std::move(member), imports});
    }

    void classDecl(const std::string& package, const std::vector<std::string>& imports,
                   std::vector<MetadataEntry> meta, const Modifiers& mods)
    {
        ClassDecl c;
        // The location of the keyword, not of the first attribute as for members. It has to be
        // taken before next() moves the cursor.
        c.where = here();
        c.isInterface = next().text == "interface";
        c.package = package;
        c.imports = imports;
        c.metadata = std::move(meta);
        c.access = mods.access.value_or(Access {Access::Kind::Internal, ""});
        if (c.access.kind == Access::Kind::Protected || c.access.kind == Access::Kind::Custom)
            failAt(c.where, "a class is public, internal or private");
        c.isFinal = mods.isFinal;
        c.isDynamic = mods.isDynamic;
        // A single message covers five attributes, so the text names the group and not the one
        // that was written.
        refuse(mods.isStatic || mods.isOverride || mods.isNative || mods.isAbstract || mods.isPrototype,
               "static, override, native, abstract or prototype", "a class");
        if (c.isInterface && (c.isFinal || c.isDynamic))
            failAt(c.where, "an interface cannot be final or dynamic");
        c.name = identifier("a class name");
        if (!c.isInterface && peek().isWord("extends")) {
            next();
            c.base = type();
        }
        if (peek().isWord(c.isInterface ? "extends" : "implements")) {
            next();
            do
                c.interfaces.push_back(type());
            while (acceptPunct(","));
        }
        expectPunct("{");
        while (!acceptPunct("}")) {
            if (peek().kind == TokenKind::End)
                fail("expected '}' closing class '" + c.name + "'");
            classMember(c);
        }
        m_unit.classes.push_back(std::move(c));
    }

    void classMember(ClassDecl& c)
    {
        std::vector<MetadataEntry> meta = metadata();
        Modifiers mods = modifiers();
        // Metadata is still accepted on interface members, while attributes are not; 'dynamic' is
        // caught by the next check. Since 'function' is required here, an 'implement' line or a
        // variable in an interface fails before the code below can see it.
        if (c.isInterface) {
            if (mods.access || mods.isStatic || mods.isFinal || mods.isOverride || mods.isNative || mods.isAbstract
                || mods.isPrototype)
                fail("interface members take no attributes");
            if (!peek().isWord("function"))
                fail("an interface declares only methods");
        }
        refuse(mods.isDynamic, "dynamic", "a class member");
        if (peek().isWord("implement")) {
            implementDecl(c, meta, mods);
            return;
        }
        // A constructor is a function whose name equals the class name and is directly followed by
        // '('. In class C, "function C(" matches, while "function get C(" is an accessor because
        // the second token is 'get'.
        bool isConstructor = peek().isWord("function") && peek(1).isWord(c.name) && peek(2).isPunct("(");
        MemberDecl member = memberBody(mods, std::move(meta), isConstructor ? c.name : "");
        // Interface methods carry no attribute, so memberBody() has marked them as compiled. They
        // have no body and must be abstract before they are stored.
        if (c.isInterface)
            member.impl = MethodImpl::Abstract;
        if (!isConstructor) {
            c.members.push_back(std::move(member));
            return;
        }
        // Stands after the early return for ordinary members, because these attributes are legal
        // on a method and wrong only once the member is known to be a constructor.
        if (c.isInterface || member.isStatic || member.isOverride || member.isFinal)
            failAt(member.where, "a constructor cannot be static, final or override, nor declared by an interface");
        if (c.constructor)
            failAt(member.where, "class '" + c.name + "' declares its constructor twice");
        c.constructor = std::move(member);
    }

    void implementDecl(ClassDecl& c, const std::vector<MetadataEntry>& meta, const Modifiers& mods)
    {
        ImplementDecl d;
        d.where = {m_file, mods.line};
        next();
        if (!meta.empty())
            failAt(d.where, "'implement' takes no metadata: give the member a declaration of its own");
        refuse(mods.isStatic, "static", "'implement'");
        refuse(mods.isPrototype, "prototype", "'implement'");
        d.access = mods.access.value_or(Access {Access::Kind::Internal, ""});
        d.isFinal = mods.isFinal;
        d.isOverride = mods.isOverride;
        d.impl = mods.isNative ? MethodImpl::Native : mods.isAbstract ? MethodImpl::Abstract : MethodImpl::Compiled;
        d.interfaceType = type();
        // Checks only the written form. Whether the name denotes an interface, and whether the
        // class lists it, is known first in the resolver.
        if (!d.interfaceType.params.empty())
            failAt(d.where, "'implement' names an interface");
        expectPunct(";");
        // Remembers how many members stand before this line. With two members read so far the
        // position is 2, and the resolver inserts the copied methods between the second and the
        // third member, which keeps member order equal to source order.
        d.position = c.members.size();
        c.implementations.push_back(std::move(d));
    }

    // After the attributes: a function, accessor, var or const up to its ';'.
    MemberDecl memberBody(const Modifiers& mods, std::vector<MetadataEntry> meta, const std::string& constructorName)
    {
        MemberDecl m;
        m.where = {m_file, mods.line};
        m.access = mods.access.value_or(Access {Access::Kind::Internal, ""});
        m.isStatic = mods.isStatic;
        m.isFinal = mods.isFinal;
        m.isOverride = mods.isOverride;
        m.isPrototype = mods.isPrototype;
        m.metadata = std::move(meta);
        m.impl = mods.isNative ? MethodImpl::Native : mods.isAbstract ? MethodImpl::Abstract : MethodImpl::Compiled;
        if (peek().isWord("var") || peek().isWord("const")) {
            m.kind = next().text == "var" ? MemberKind::Var : MemberKind::Const;
            // The keyword decides which attributes fit, so they are checked here and not in
            // modifiers(). 'static' is missing from the list since class variables may have it.
            refuse(mods.isNative || mods.isAbstract || mods.isFinal || mods.isOverride || mods.isPrototype,
                   "native, abstract, final, override or prototype", "a variable");
            m.name = identifier("a variable name");
            // A variable without a written type gets '*', the same as parameters and results
            // without one.
            m.slotType = acceptPunct(":") ? type() : TypeRef {"*", {}};
            if (acceptPunct("="))
                m.slotValue = literal();
            expectPunct(";");
            return m;
        }
        if (!peek().isWord("function"))
            fail("expected 'class', 'interface', 'function', 'var' or 'const'");
        next();
        // 'get' and 'set' are accessor words only when a name follows. "function get x()" is a
        // getter for x, while "function get()" is an ordinary method called get, because the token
        // after it is '('.
        if ((peek().isWord("get") || peek().isWord("set")) && peek(1).kind == TokenKind::Identifier) {
            m.kind = next().text == "get" ? MemberKind::Getter : MemberKind::Setter;
        }
        m.name = identifier("a function name");
        if (m.isPrototype && (m.kind != MemberKind::Method || m.isStatic || m.access.kind != Access::Kind::Internal
                              || m.isFinal || m.isOverride || m.impl != MethodImpl::Compiled))
            failAt(m.where, "prototype function '" + m.name + "' is a plain compiled function without attributes");
        m.signature = signature(!constructorName.empty());
        // The parameter rules for accessors can be checked only after the signature has been read,
        // hence the saved location: the cursor already stands behind the closing parenthesis.
        if (m.kind == MemberKind::Getter && (!m.signature.params.empty() || m.signature.hasRest))
            failAt(m.where, "getter '" + m.name + "' takes no parameters");
        if (m.kind == MemberKind::Setter && (m.signature.params.size() != 1 || m.signature.hasRest))
            failAt(m.where, "setter '" + m.name + "' takes exactly one parameter");
        expectPunct(";");
        return m;
    }

    Signature signature(bool isConstructor)
    {
        Signature s;
        expectPunct("(");
        if (!acceptPunct(")")) {
            do {
                // The rest parameter ends the loop, so the closing parenthesis must follow and a
                // further parameter is a syntax error. It is kept apart from the parameter list
                // and does not count in its size.
                if (acceptPunct("...")) {
                    s.hasRest = true;
                    s.restName = identifier("the rest parameter's name");
                    if (acceptPunct(":")) {
                        TypeRef t = type();
                        if (t.name != "Array")
                            fail("a rest parameter is of type Array");
                    }
                    break;
                }
                Param p;
                p.name = identifier("a parameter name");
                p.type = acceptPunct(":") ? type() : TypeRef {"*", {}};
                // Looking at the previous parameter is enough to keep optional ones at the end:
                // (a, b = 1, c) fails at c, and so no later parameter can follow a required one
                // that slipped in. MethodModel::requiredCount() relies on this order.
                if (acceptPunct("="))
                    p.defaultValue = literal();
                else if (!s.params.empty() && s.params.back().defaultValue)
                    fail("parameter '" + p.name + "' without a default follows an optional one");
                s.params.push_back(std::move(p));
            } while (acceptPunct(","));
            expectPunct(")");
        }
        // A missing result type becomes '*', not 'void'. A constructor ends up with '*' as well,
        // since writing a type there is refused.
        s.returnType = TypeRef {"*", {}};
        if (acceptPunct(":")) {
            if (isConstructor)
                fail("a constructor has no return type");
            s.returnType = type();
        }
        return s;
    }

    TypeRef type(int depth = 0)
    {
        static constexpr int kMaxTypeNesting = 16;
        if (acceptPunct("*"))
            return {"*", {}};
        TypeRef t {dottedName("a type name"), {}};
        if (acceptPunct(".<")) {
            // Bounds the recursion on nested input. The outermost type has depth 0, so sixteen
            // levels of ".<" are accepted and the seventeenth fails. Each level consumes a '>'
            // token of its own.
            if (depth == kMaxTypeNesting)
                fail("type parameters nested too deeply");
            t.params.push_back(type(depth + 1));
            expectPunct(">");
        }
        return t;
    }

    // Reads one constant value. The word tests come before the general identifier case, because
    // names such as true, null or NaN would otherwise be taken for namespace names.
    Literal literal()
    {
        Literal lit;
        const Token& t = peek();
        bool negative = false;
        if (t.isPunct("-")) {
            negative = true;
            next();
        }
        const Token& v = peek();
        if (v.kind == TokenKind::Number) {
            next();
            lit.kind = Literal::Kind::Number;
            // Hex is recognised by the second character, as in "0x1E". The E there is a digit and
            // no exponent, so for hex the search set is empty, nothing is found and the value
            // counts as integral.
            bool hex = v.text.size() > 1 && (v.text[1] == 'x' || v.text[1] == 'X');
            // Integral describes how the number is written, not its value: 1000 is integral while
            // 1e3 and 5.0 are not. The resolver therefore refuses the latter two as defaults of
            // int and uint.
            lit.integral = v.text.find_first_of(hex ? "" : ".eE") == std::string::npos;
            lit.number = hex ? double(std::strtoull(v.text.c_str(), nullptr, 16)) : std::strtod(v.text.c_str(), nullptr);
        } else if (v.isWord("NaN") && !negative) {
            next();
            lit.kind = Literal::Kind::Number;
            lit.number = std::nan("");
        } else if (v.isWord("Infinity")) {
            next();
            lit.kind = Literal::Kind::Number;
            lit.number = HUGE_VAL;
        } else if (negative) {
            // Reached by a minus before anything but a number or Infinity, which includes -NaN,
            // since the NaN case above asks for no sign.
            fail("expected a number after '-'");
        } else if (v.kind == TokenKind::String) {
            lit.kind = Literal::Kind::String;
            lit.text = next().text;
        } else if (v.isWord("true") || v.isWord("false") || v.isWord("null") || v.isWord("undefined")) {
            std::string w = next().text;
            lit.kind = w == "true" ? Literal::Kind::True : w == "false" ? Literal::Kind::False
                     : w == "null" ? Literal::Kind::Null : Literal::Kind::Undefined;
        } else if (v.kind == TokenKind::Identifier) {
            // A bare name as value means a declared namespace. Only the name is stored;
            // resolveDefault() later replaces it by the URI, or fails if no such namespace exists.
            lit.kind = Literal::Kind::Namespace;
            lit.text = next().text;
        } else {
            fail("expected a value");
        }
        // The sign is applied last, so the number and Infinity cases share it: "-5" is read as 5
        // and stored as -5.
        if (negative)
            lit.number = -lit.number;
        return lit;
    }

    // Refers to the caller's string, which has to outlive the parser.
    const std::string& m_file;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    DeclUnit& m_unit;
};

} // namespace

// Returns the first value with this key, or null when there is none. The pointer leads into the
// entry's own items and is valid only as long as they are not changed.
const std::string* MetadataEntry::find(const std::string& key) const
{
    for (const Item& item : items)
        if (item.key == key)
            return &item.value;
    return nullptr;
}

// Appends to the unit and does not clear it, which is what lets several files share one. After an
// error the unit may already hold part of the file.
std::optional<DeclError> parseDeclarations(const std::string& file, std::string_view text, DeclUnit& unit)
{
    try {
        // The constructor tokenizes the text, so building the parser inside the try block also
        // turns a DeclFailure thrown at that stage into a returned error.
        Parser(file, text, unit).run();
    } catch (const DeclFailure& failure) {
        return failure.error;
    }
    return std::nullopt;
}

} // namespace qorex::declgen
