#pragma once
// The narrow facade through which the player core makes and reads objects
// of the legacy script engine: make an object, get and set a member, intern
// a name, convert a value to a Boolean, a number or a string. The engine
// replaces the minimal implementation here; until then values are
// undefined, Booleans, numbers, strings and objects (an array is an object
// marked as one, its elements members "0", "1", ... and "length"). An
// object a device made carries a native kind and a payload: the device's
// record behind it (a camera instance, kind 12; a microphone instance, 13).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace coreplayer {

struct LegacyUndefined {
    bool operator==(const LegacyUndefined&) const = default;
};
class LegacyObject;
using LegacyValue = std::variant<LegacyUndefined, bool, double, std::string, LegacyObject*>;

class LegacyObject {
public:
    static constexpr int32_t kNativeNone = 0;
    static constexpr int32_t kNativeCamera = 12;
    static constexpr int32_t kNativeMicrophone = 13;

    explicit LegacyObject(bool isArray = false) : m_isArray(isArray) { }
    bool isArray() const { return m_isArray; }
    // The native kind and the payload of that kind (not owned); kNativeNone
    // and null for a plain object.
    int32_t nativeKind() const { return m_nativeKind; }
    void* nativePayload() const { return m_nativePayload; }
    void setNative(int32_t kind, void* payload)
    {
        m_nativeKind = kind;
        m_nativePayload = payload;
    }
    // The payload when the kind is 'kind', else null.
    void* nativePayloadOf(int32_t kind) const { return m_nativeKind == kind ? m_nativePayload : nullptr; }
    LegacyValue get(std::string_view name) const;
    void set(std::string_view name, LegacyValue value);
    bool has(std::string_view name) const;

private:
    std::unordered_map<std::string, LegacyValue> m_members;
    void* m_nativePayload = nullptr;
    int32_t m_nativeKind = kNativeNone;
    bool m_isArray;
};

class LegacyObjects {
public:
    virtual ~LegacyObjects() = default;
    virtual LegacyObject* makeObject() = 0;
    virtual LegacyObject* makeArray() = 0;
    virtual LegacyValue getMember(const LegacyObject* object, std::string_view name) = 0;
    virtual void setMember(LegacyObject* object, std::string_view name, LegacyValue value) = 0;
    // The one stored copy of the name.
    virtual std::string_view intern(std::string_view name) = 0;
    virtual bool toBoolean(const LegacyValue& value) = 0;
    virtual double toNumber(const LegacyValue& value) = 0;
    virtual std::string toString(const LegacyValue& value) = 0;
};

// Owns the objects it makes until it is destroyed.
class MinimalLegacyObjects final : public LegacyObjects {
public:
    LegacyObject* makeObject() override;
    LegacyObject* makeArray() override;
    LegacyValue getMember(const LegacyObject* object, std::string_view name) override;
    void setMember(LegacyObject* object, std::string_view name, LegacyValue value) override;
    std::string_view intern(std::string_view name) override;
    bool toBoolean(const LegacyValue& value) override;
    double toNumber(const LegacyValue& value) override;
    std::string toString(const LegacyValue& value) override;

private:
    std::unordered_set<std::unique_ptr<LegacyObject>> m_objects;
    std::unordered_set<std::string> m_names;
};

} // namespace coreplayer
