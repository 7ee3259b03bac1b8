#pragma once
// The class object of XML: the five XML settings of its toplevel (flags
// byte 15 and prettyIndent 2 when made), the ToXML conversion, calling XML
// as a function (conversion) and constructing (conversion, copying an XML
// or XMLList argument).

#include "vm/builtins/e4x/XMLSettings.h"
#include "vm/builtins/xml/XMLObject.h"   // the instances: the generated factories name both
#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class E4XNode;
class Namespace;
class Toplevel;
class XMLObject;
struct E4XParseOptions;

class XMLClass final : public ClassClosure {
public:
    static constexpr uint8_t kIgnoreComments = 1;
    static constexpr uint8_t kIgnoreProcessingInstructions = 2;
    static constexpr uint8_t kIgnoreWhitespace = 4;
    static constexpr uint8_t kPrettyPrinting = 8;
    static constexpr uint8_t kDefaultFlags = 15;
    static constexpr int32_t kDefaultPrettyIndent = 2;

    // 'objectClass' makes the plain prototype.
    static XMLClass* create(DispatchTable* cvtable, ClassClosure* objectClass);
    explicit XMLClass(DispatchTable* cvtable);
    // The generated class factory's form.
    XMLClass(DispatchTable* cvtable, CreateInstanceProc createInstance);

    // The toplevel's XML class.
    static XMLClass* of(Toplevel* toplevel);

    // ---- Settings (natives of the class). ----
    bool get_ignoreComments() { return flag(kIgnoreComments); }
    void set_ignoreComments(bool on) { setFlag(kIgnoreComments, on); }
    bool get_ignoreProcessingInstructions() { return flag(kIgnoreProcessingInstructions); }
    void set_ignoreProcessingInstructions(bool on) { setFlag(kIgnoreProcessingInstructions, on); }
    bool get_ignoreWhitespace() { return flag(kIgnoreWhitespace); }
    void set_ignoreWhitespace(bool on) { setFlag(kIgnoreWhitespace, on); }
    bool get_prettyPrinting() { return flag(kPrettyPrinting); }
    void set_prettyPrinting(bool on) { setFlag(kPrettyPrinting, on); }
    int32_t get_prettyIndent() { return m_prettyIndent; }
    // Stored unchanged: a negative indent turns indentation off.
    void set_prettyIndent(int32_t indent) { m_prettyIndent = indent; }
    XMLSettings settings() const;
    // The options of a parse by the running code, with 'defaultNamespace' as the wrapper's.
    E4XParseOptions parseOptions(Namespace* defaultNamespace) const;

    // ---- Making XML values. ----
    // A wrapper of 'node' with 'publicNamespace' (null: the running code's).
    XMLObject* newXML(E4XNode* node, Namespace* publicNamespace = nullptr);
    // ToXML: TypeError 1009 for null, 1010 for undefined; an XML value
    // unchanged; a one-item XMLList its item (any other length TypeError
    // 1088); anything else parsed from its ToString in the running code's
    // default XML namespace (TypeError 1082 without one).
    XMLObject* toXML(Atom value);

    // No argument, undefined or null: toXML(""); otherwise toXML.
    Atom call(int32_t argc, Atom* argv) override;
    // As call; an XML or XMLList argument gives a deep copy.
    Atom construct(int32_t argc, Atom* argv) override;

private:
    bool flag(uint8_t bit) const { return m_flags & bit; }
    void setFlag(uint8_t flag, bool on) { m_flags = on ? uint8_t(m_flags | flag) : uint8_t(m_flags & ~flag); }

    int32_t m_prettyIndent = kDefaultPrettyIndent;
    uint8_t m_flags = kDefaultFlags;
};

} // namespace qorex
