#pragma once
// The legacy engine's object: a kind byte (0 for a plain object; 8 a
// Date, 12 a camera, 13 a microphone, 44 a file reference, ...), a native data
// pointer with the routine that frees it, a prototype, a flags word the
// natives use to mark a prototype they have set up, members by name in
// the order they were added (each with its flags and change bits), native
// properties by name (a handler with a getter and a setter id) and, for an
// array, its elements.
//
// Reading a name looks at the object's members, then its native
// properties, then along the prototype chain; a native property found on
// a prototype runs for the object the read started on. An array's elements
// are its members "0", "1", ... and its "length"; an array-like plain
// object keeps them as ordinary members.

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace legacy {

class NativeHandler;
class ScriptHeap;

class ScriptObject {
public:
    // Kind bytes the player's natives use.
    static constexpr uint8_t kPlainKind = 0;
    static constexpr uint8_t kNumberKind = 4;    // payload: the double
    static constexpr uint8_t kStringKind = 6;    // payload: the ScriptString
    static constexpr uint8_t kDateKind = 8;
    static constexpr uint8_t kCameraKind = 12;
    static constexpr uint8_t kMicrophoneKind = 13;
    static constexpr uint8_t kFileReferenceKind = 44;

    // Member flags.
    static constexpr uint32_t kDontEnum = 1;
    static constexpr uint32_t kDontDelete = 2;
    static constexpr uint32_t kReadOnly = 4;
    // The per-member change bits.
    static constexpr uint32_t kChanged = 0x100;
    static constexpr uint32_t kSent = 0x200;

    // A native property's setter id for a read-only property.
    static constexpr int32_t kNoSetter = 1000;

    using NativeDataDestructor = void (*)(ScriptObject* object, void* data);

    struct Member {
        std::string name;
        ScriptAtom value;
        uint32_t flags = 0;
    };
    struct NativeProperty {
        std::string name;
        NativeHandler* handler = nullptr;
        int32_t getterId = 0;
        int32_t setterId = kNoSetter;
        uint32_t flags = 0;
    };
    // A function object's native routine.
    struct NativeMethod {
        NativeHandler* handler = nullptr;
        int32_t id = 0;
    };

    ScriptObject(ScriptHeap& heap, bool isArray);
    ~ScriptObject();
    ScriptObject(const ScriptObject&) = delete;
    ScriptObject& operator=(const ScriptObject&) = delete;

    ScriptHeap& heap() const { return m_heap; }
    bool isArray() const { return m_isArray; }

    // ---- Kind and native data ----
    uint8_t kind() const { return m_kind; }
    void setKind(uint8_t kind) { m_kind = kind; }
    void* nativeData() const { return m_nativeData; }
    // Replacing the data does not run the destructor on the old one.
    void setNativeData(void* data) { m_nativeData = data; }
    // Runs with the object and its data when the object goes.
    void setNativeDataDestructor(NativeDataDestructor destructor) { m_destructor = destructor; }
    // The kind and the data together (kPlainKind and null clear both).
    void setNative(uint8_t kind, void* data)
    {
        m_kind = kind;
        m_nativeData = data;
    }
    // The data when the kind is 'kind', else null.
    void* nativePayloadOf(uint8_t kind) const { return m_kind == kind ? m_nativeData : nullptr; }
    // No kind and no native data yet.
    bool isPlainObject() const { return m_kind == kPlainKind && !m_nativeData; }

    // ---- Function objects ----
    void setNativeMethod(NativeHandler* handler, int32_t id) { m_method = NativeMethod { handler, id }; }
    const std::optional<NativeMethod>& nativeMethod() const { return m_method; }
    bool isFunction() const { return m_method.has_value(); }

    // ---- Prototype and its flags ----
    ScriptObject* getProto() const { return m_proto; }
    void setProto(ScriptObject* proto) { m_proto = proto; }
    uint32_t flags() const { return m_flags; }
    void setFlags(uint32_t flags) { m_flags = flags; }

    // ---- Members ----
    // The object's own member, or null.
    Member* findVariable(std::string_view name);
    const Member* findVariable(std::string_view name) const;
    // The member found on the object or along its prototype chain, or null
    // (native properties are not members).
    const Member* findVariableByName(std::string_view name) const;
    // Stores (or adds) the object's own member; a read-only one keeps its
    // value. An array's index names and "length" go to its elements. A
    // native property with a setter of that name runs its setter instead.
    void setMemberByName(std::string_view name, const ScriptAtom& value, uint32_t flags = 0);
    void setStringMemberByName(std::string_view name, std::string_view text);
    // False for a missing or undeletable member.
    bool deleteVariable(std::string_view name);
    // The value read under 'name': own member, native property getter,
    // then the prototype chain; undefined when none has it.
    ScriptAtom getMember(std::string_view name);
    bool hasMember(std::string_view name) const;
    // The object's own members in the order they were added (an array's
    // elements are not among them).
    const std::vector<Member>& members() const { return m_members; }

    // ---- Native properties ----
    void addNativePropertyByName(std::string_view name, NativeHandler* handler, int32_t getterId,
        int32_t setterId = kNoSetter, uint32_t flags = 0);
    // Found on the object or along its prototype chain.
    const NativeProperty* findNativeProperty(std::string_view name) const;

    // ---- Elements ----
    // An array's element count; of another object its "length" member as
    // a whole number (0 when it is none).
    uint32_t getLength();
    ScriptAtom getElement(uint32_t index);
    void setElement(uint32_t index, const ScriptAtom& value);
    void pushElement(const ScriptAtom& value);

private:
    static std::optional<uint32_t> indexOfName(std::string_view name);
    void setLength(uint32_t length);

    ScriptHeap& m_heap;
    std::vector<Member> m_members;
    std::vector<NativeProperty> m_nativeProperties;
    std::vector<ScriptAtom> m_elements;
    std::optional<NativeMethod> m_method;
    ScriptObject* m_proto = nullptr;
    void* m_nativeData = nullptr;
    NativeDataDestructor m_destructor = nullptr;
    uint32_t m_flags = 0;
    uint8_t m_kind = kPlainKind;
    bool m_isArray;
};

} // namespace legacy
