#pragma once
// The VM core: one per script runtime, on one collector, used by one thread
// at a time. It owns the string intern table, the constant strings (the
// empty string, the 128 one-character strings, the texts the conversions
// return) and the shared NaN box, and carries the atom conversions and
// operators.
//
// Collected values the core holds live in root memory of its collector.
// Interned strings are held weakly: the table drops those the collector
// has not marked before each sweep. The core must be destroyed before its
// collector.
//
// Atoms of objects and namespaces are handled where that needs no object
// model (identity, ToBoolean, typeof, null tests); their conversions to
// primitives come with the object model.

#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/errors/ErrorMessageTable.h"
#include "vm/core/intern/StringTable.h"
#include "vm/core/oxmcore/CompatibilityRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace KKgc { class GC; }

namespace qorex {

class AtomHashtable;
class Exception;
class Namespace;
class NamespaceSet;
class NamespaceTable;
class String;
struct CoreNamespaceRoots;
enum class NamespaceKind : uint32_t;

// The core's constant strings, all interned.
struct ConstantStrings {
    String* empty;
    String* oneChar[128];
    String* null;
    String* undefined;
    String* trueText;
    String* falseText;
    String* object;
    String* xml;
    String* function;
    String* boolean;
    String* number;
    String* string;
    String* booleanTexts[2];   // "false", "true": indexed by a boolean's value bit
    Atom nanAtom;
};

class OxmCore {
public:
    explicit OxmCore(KKgc::GC* gc);
    virtual ~OxmCore();
    OxmCore(const OxmCore&) = delete;
    OxmCore& operator=(const OxmCore&) = delete;

    KKgc::GC* gc() const { return m_gc; }
    const ConstantStrings& constants() const { return *m_constants; }
    // Null while the core is being constructed.
    String* emptyString() const { return m_constants->empty; }
    String* oneCharString(char16_t unit) const { return unit < 128 ? m_constants->oneChar[unit] : nullptr; }
    const StringTable& stringTable() const { return m_strings; }

    // ---- Interning: the unique interned string of the content. ----
    String* internString(String* s);
    String* internStringLatin1(const char* bytes, int32_t length = -1);
    String* internStringUTF8(const char* bytes, int32_t length = -1, bool strict = false);   // null: rejected
    String* internStringUTF16(const char16_t* units, int32_t length = -1);
    String* internSubstring(String* s, int32_t start, int32_t end);
    String* internInt(int32_t value);
    String* internUint32(uint32_t value);
    String* internDoubleString(double value);
    String* internConstantString(const char* literal);   // the literal outlives the core
    String* findInternedStringUTF16(const char16_t* units, int32_t length);
    String* findInternedStringUTF8(const char* bytes, int32_t length);   // null when absent or invalid
    bool findInternedUint32(uint32_t value, String** out);

    // ---- Strings without interning. ----
    String* createStringLatin1(const char* bytes, int32_t length, int width, bool isStatic);
    String* newStringUTF8(const char* bytes, int32_t length = -1, bool strict = false);   // null: rejected
    String* newStringFromCString(const char* text);
    String* newStringLatin1(const char* bytes, int32_t length = -1);
    String* newConstantStringLatin1(const char* literal);
    String* newStringUTF16(const char16_t* units, int32_t length = -1, bool strict = false);
    // Byte order 1: the units as they are; otherwise each unit byte-swapped first.
    String* newStringEndianUTF16(int byteOrder, const char16_t* units, int32_t length, bool strict = false);
    String* concatStrings(String* a, String* b);   // a null operand reads "null"

    // ---- Namespaces (interned weakly, like strings). ----
    // The unique namespace equal to 'ns'; a private namespace is returned unentered.
    Namespace* internNamespace(Namespace* ns);
    Namespace* findInternedNamespace(uintptr_t uriAndKind, int32_t apiVersion) const;
    const NamespaceTable& namespaceTable() const { return *m_namespaces; }
    // A new, unentered namespace: prefix undefined for a non-empty URI, the
    // empty string for the empty URI (also for a null one); the API version of the index.
    Namespace* newNamespace(String* uri, NamespaceKind kind, int32_t versionIndex);
    // newNamespace with API version 54 for the public kind, 0 for the others.
    Namespace* newNamespaceForURI(String* uri, NamespaceKind kind);
    int32_t apiSeries() const { return 0; }
    // Entry 'versionIndex' of the public namespace set (empty URI, public kind).
    Namespace* getPublicNamespace(int32_t versionIndex) const;
    NamespaceSet* publicNamespaceSet() const;
    // The interned namespace of ns's URI and kind for 'versionIndex' when ns is
    // public with a versioned URI, else ns itself.
    Namespace* getVersionedNamespace(Namespace* ns, int32_t versionIndex);
    bool isVersionedURI(String* uri) const;
    // 'list': zero-terminated strings, ended by an empty one.
    void addVersionedURIs(const char* list);
    // When the last unit of *name is a version marker: *name becomes its
    // interned prefix without it, *versionIndex the marker's index; true.
    bool stripVersionMarker(String** name, int32_t* versionIndex);
    // The default XML namespace with no method frame active: the public namespace of index 0.
    Namespace* defaultXmlNamespace() const { return getPublicNamespace(0); }

    // ---- Making atoms. ----
    Atom doubleToAtom(double value);
    Atom intToAtom(int32_t value);
    Atom uintToAtom(uint32_t value);
    Atom incrementAtom(Atom number, int32_t delta);
    Atom incrementInt32Atom(Atom atom, int32_t delta);

    // ---- Conversions. ----
    double atomToNumber(Atom a);
    Atom numberAtom(Atom a);
    int32_t atomToInt32(Atom a);
    static int32_t doubleToInt32(double value);
    uint32_t atomToUint32(Atom a) { return uint32_t(atomToInt32(a)); }
    bool atomToBoolean(Atom a);
    Atom atomToBooleanAtom(Atom a) { return booleanAtom(atomToBoolean(a)); }
    String* atomToString(Atom a);
    String* atomToStringOrNull(Atom a);
    String* internAtomString(Atom a);
    String* internStringAtom(Atom stringAtom);
    Atom toPrimitive(Atom a) { return a; }
    String* intToString(int32_t value);
    String* uintToString(uint32_t value);
    String* doubleToString(double value);

    // ---- Operators: kTrueAtom or kFalseAtom; compareLessThan also kUndefinedAtom. ----
    String* typeOf(Atom a);
    Atom equals(Atom a, Atom b);
    Atom strictEquals(Atom a, Atom b);
    Atom compareLessThan(Atom a, Atom b);

    // ---- Atom barriers: every store of an atom into a collected object. ----
    static void atomWriteBarrier(KKgc::GC* gc, const void* container, Atom* slot, Atom value);
    static void atomWriteBarrierInit(KKgc::GC* gc, const void* container, Atom* slot, Atom value);
    static void clearAtomSlot(Atom* slot);
    static void releaseAtomRangeToNull(Atom* slots, int32_t count);   // stores the null object 1
    static void releaseAtomRange(Atom* slots, int32_t count);         // stores 0

    // ---- Error texts. ----
    // "Error #<id>", followed by ": " and the template while a debugger is attached.
    virtual String* getErrorMessage(int32_t id);
    // getErrorMessage with %1-%3 filled (a null argument writes nothing).
    String* formatErrorMessageV(int32_t id, String* a1 = nullptr, String* a2 = nullptr, String* a3 = nullptr);

    // ---- Raising: every raise throws ScriptException, never returns. ----
    // An error of a builtin error class, its message formatted from the id.
    // Until the class objects exist the thrown value is the message text.
    [[noreturn]] void throwErrorV(BuiltinClassId errorClass, int32_t id, String* a1 = nullptr, String* a2 = nullptr,
                                  String* a3 = nullptr);
    // Any value, wrapped in a new Exception.
    [[noreturn]] void throwAtom(Atom value);
    [[noreturn]] void throwException(Exception* e);
    // The exception being unwound (null before the first throw).
    Exception* pendingException() const { return m_roots->pendingException; }
    void clearPendingException() { m_roots->pendingException = nullptr; }

    // ---- Embedding hooks. ----
    virtual bool isDebuggerAttached() const { return false; }
    // The message tables searched in order; the embedding may put its own first.
    virtual ErrorMessageTables errorMessageTables() const { return vmErrorMessageTables(); }
    virtual CompatibilityRecord makeCompatibilityRecord(int32_t contentVersion)
    {
        return CompatibilityRecord::forContentVersion(contentVersion);
    }
    const CompatibilityRecord& defaultCompatibility() const { return m_defaultCompatibility; }

    // ---- Verbose output. ----
    // Sets the verbose flags of the word list (and "memstats" on the heap);
    // the last item that matched no word goes to 'unmatched' (empty when none).
    uint32_t parseVerboseFlags(std::string_view text, std::string* unmatched = nullptr);
    uint32_t verboseFlags() const { return m_verboseFlags; }
    void setVerboseFlags(uint32_t flags) { m_verboseFlags = flags; }
    // Nonzero when any of 'flags' is on (method rules come with method descriptors).
    uint32_t isVerbose(uint32_t flags) const { return m_verboseFlags & flags; }

private:
    class SweepHook;
    void makeConstants();
    void makeNamespaces();
    void destroyNamespaces();
    String* internLatin1(const char* bytes, int32_t length, bool isStatic);

    KKgc::GC* m_gc;
    StringTable m_strings;
    ConstantStrings* m_constants;   // root memory
    std::unique_ptr<SweepHook> m_sweepHook;
    std::unique_ptr<NamespaceTable> m_namespaces;
    CoreNamespaceRoots* m_namespaceRoots = nullptr;   // root memory
    struct CoreRoots {
        Exception* pendingException;
    };
    CoreRoots* m_roots;   // root memory
    CompatibilityRecord m_defaultCompatibility = CompatibilityRecord::forContentVersion(kDefaultContentVersion);
    uint32_t m_verboseFlags = 0;
};

} // namespace qorex
