#pragma once
// The script environment of one security realm: the VM's Toplevel over the
// builtin library, plus the player library's class table (its classes made
// on first request over a script environment of the library's entry script
// in the toplevel's own domain environment), the movies attached to it, its
// code context, and the services every player native uses: the running
// code's context and movie, argument checks with the player's error ids,
// enumeration tables, definitions and classes by qualified name (with the
// "Vector.<T>" form), security errors, and AMF reading and writing over
// native byte sources and sinks.
//
// Builtin class objects are those of the core's builtin runtime, shared by
// every toplevel of the core.

#include "vm/core/classtable/BuiltinClassTable.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cstdint>
#include <vector>

namespace qorex {
class ArrayObject;
class ScriptEnv;
}

namespace coreplayer {

class NativeByteSink;
class NativeByteSource;
class PlayerCodeContext;
class PlayerOxmCore;
class ScriptMovie;

// A name table: {name, value} pairs ended by a null name.
struct EnumName {
    const char* name;
    int32_t value;
};

// A constant-string table: {constant-string index, value} pairs ended by index 0.
struct EnumConstant {
    int32_t constantIndex;
    int32_t value;
};

// The kinds of security violation throwSecurityError raises (0 and 1 raise nothing).
enum class SecurityViolation : int32_t {
    None = 0,
    Unused = 1,
    Access = 2,
    PolicyFileNotChecked = 3,
    NoPolicyFile = 4,
    LocalResource = 5,
    LocalWithFilesystem = 6,
    ForbiddenProtocol = 7,
    AllowNetworking = 8,
    Port = 9,
    BrowserScripting = 10,
    UserInteraction = 11,
};

class PlayerToplevel final : public qorex::Toplevel, private qorex::BuiltinClassSource {
public:
    // The toplevel over the core's builtin library with the player library
    // in 'libraryEnv' (a domain environment of the player domain); the
    // class table is made over the library's entry script. A library
    // without scripts is refused with VerifyError 1047.
    static PlayerToplevel* create(PlayerOxmCore* core, qorex::DomainEnv* libraryEnv, ScriptMovie* movie);
    ~PlayerToplevel() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    PlayerOxmCore* playerCore() const;
    // When it was made, in PlayerOxmCore::monotonicMs milliseconds.
    int64_t creationTime() const { return m_creationTime; }

    // ---- The player library. ----
    qorex::PoolObject* playerLibraryPool() const;
    qorex::DomainEnv* libraryEnv() const { return m_libraryEnv; }
    // The library's entry script environment (its global object made).
    qorex::ScriptEnv* libraryScript() const { return m_libraryScript; }
    // The class object of player class 'id' (the generated ids), made on first request.
    qorex::ClassClosure* playerClass(uint32_t id);
    qorex::Traits* playerClassTraits(uint32_t id) const;
    qorex::ClassClosure* fillClassSlot(qorex::OxmObject* global, uint32_t index) override;
    // The player library's worker classes, in place of the builtin block's.
    qorex::ClassClosure* workerClass() override;
    qorex::ClassClosure* workerDomainClass() override;
    qorex::ClassClosure* messageChannelClass() override;

    // ---- Movies. ----
    ScriptMovie* movie() const { return m_movie; }
    void setMovie(ScriptMovie* movie) { m_movie = movie; }
    // Adds the movie unless present: true when added.
    bool attachMovie(ScriptMovie* movie);
    void detachMovie(ScriptMovie* movie);
    bool hasLiveMovie() const { return !m_movies.empty(); }
    PlayerCodeContext* domainEnvironment() const { return m_codeContext; }
    void setCodeContext(PlayerCodeContext* context);

    // ---- Running code (SecurityError 2000 when no movie code runs). ----
    PlayerCodeContext* currentCodeContext();
    ScriptMovie* currentScriptPlayer();
    qorex::DomainEnv* currentDomainEnvironment();
    qorex::DomainEnv* currentDomainEnv() override;
    // The player's: byte arrays of classes bound to embedded data start with its bytes.
    qorex::ByteStreamHost* byteStreamHost() override;

    // ---- Argument checks (the parameter's name is a C string). ----
    void checkNullArgument(qorex::Atom value, const char* name);
    void checkNonNegativeArgument(int32_t value, const char* name);
    void checkArgumentCount(int32_t received, int32_t expected);
    int32_t enumStringToInt(const EnumName* table, const char* name, qorex::String* value);
    qorex::String* enumIntToString(const EnumName* table, const char* name, int32_t value);
    int32_t enumConstantToInt(const EnumConstant* table, const char* name, qorex::String* value);
    int32_t blendModeFromString(qorex::String* value);
    void numbersFromArray(qorex::Atom value, float* out, uint32_t count);
    qorex::ArrayObject* arrayOrNull(qorex::Atom value);
    qorex::String* textOfValue(qorex::Atom value);

    // ---- Definitions and classes by name. ----
    // Split at the last "::", else the last "."; the namespace a public one
    // of that URI at the current API version (the newest public one without a separator).
    qorex::Multiname parseQualifiedName(qorex::String* name);
    // The global object defining 'name' in 'env', its script run first;
    // ReferenceError 1065 when nothing defines it; null without 'env'.
    qorex::OxmObject* findDefinitionScript(qorex::DomainEnv* env, const qorex::Multiname& name);
    // ArgumentError 1507 for a null name; ReferenceError 2131 without 'env'.
    qorex::Atom getDefinitionFromName(qorex::DomainEnv* env, qorex::String* name);
    // In the running code's domain; the null atom with no code running.
    qorex::Atom getDefinitionInCurrentDomain(qorex::String* name);
    // The definition must be a class: ReferenceError 1014 otherwise.
    qorex::ClassClosure* getClassByName(qorex::String* name);
    qorex::ClassClosure* getClassForTypeName(qorex::DomainEnv* env, qorex::String* name);
    // The class a definition found under 'name' holds; a ReferenceError when it holds none.
    qorex::ClassClosure* classOfDefinition(qorex::Atom definition, qorex::String* name);
    // Whether 'name' has a definition; with 'found', what it holds.
    bool hasDefinition(qorex::DomainEnv* env, qorex::String* name, qorex::Atom* found = nullptr);

    // ---- Security errors (SecurityError). ----
    void throwSecurityError(SecurityViolation kind, qorex::String* name, qorex::String* url1, qorex::String* url2);
    // IllegalOperationError 3731: what exists only in the root player
    // (menus, for one) was asked for elsewhere.
    [[noreturn]] void throwUnsupportedError();

    // ---- Serialisation: encoding 3 and above AMF3; below 3 AMF0 (Error 1001 until it exists). ----
    qorex::Atom readObject(uint32_t encoding, NativeByteSource& source);
    void writeObject(uint32_t encoding, NativeByteSink& sink, qorex::Atom value);

private:
    PlayerToplevel() = default;
    qorex::ClassClosure* findClass(const qorex::Multiname& name) override;
    qorex::ClassClosure* makePlayerClass(uint32_t id);
    qorex::ClassClosure* classOfInstanceTraits(qorex::Traits* itraits);
    qorex::ClassClosure* fillMovieClassSlot(qorex::OxmObject* global, uint32_t index);
    [[noreturn]] void throwNoSecurityContext();
    qorex::Atom lookupName(qorex::DomainEnv* env, qorex::String* name);

    qorex::DomainEnv* m_libraryEnv = nullptr;
    qorex::BytecodeEnv* m_libraryCode = nullptr;
    qorex::ScriptEnv* m_libraryScript = nullptr;
    qorex::BuiltinClassTable* m_playerClasses = nullptr;
    PlayerCodeContext* m_codeContext = nullptr;
    ScriptMovie* m_movie = nullptr;         // not owned; detaches itself when it goes
    std::vector<ScriptMovie*> m_movies;     // attached movies, not owned
    int64_t m_creationTime = 0;
};

} // namespace coreplayer
