#pragma once
// The older engine's class of a capture device (Camera, Microphone) over one
// player's device instances: `_global.<name>` with its methods on the
// prototype, the static `get` and `names`, and the one native handler of the
// class. The handler runs the constructor (which gives `this` the class's
// prototype) and the statics itself and hands the methods (ids below
// kFirstProperty) and the native properties (ids from it on) of an
// instance's object to the device's class; on an object that is no
// instance of this player nothing happens.
//
// Ids: methods from 0, properties from 100, statics 200 get and 201 names,
// -1 the constructor. The properties go on the prototype when the first
// instance is built; its flag bit 1 marks that.

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/NativeClass.h"
#include "legacy/objects/ScriptObject.h"
#include "player/core/legacy/LegacyObjectFwd.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace coreplayer {

struct LegacyDeviceIds {
    static constexpr int32_t kFirstProperty = 100;
    static constexpr int32_t kGet = 200;
    static constexpr int32_t kNames = 201;
    static constexpr int32_t kConstructor = -1;
    // The prototype's flag bit for "native properties added".
    static constexpr uint32_t kPropertiesAdded = legacy::ScriptObject::kNativePropertiesInstalled;
};

template<class Instance>
class LegacyDeviceClass : public legacy::NativeHandler, public LegacyDeviceIds {
public:
    LegacyDeviceClass(const LegacyDeviceClass&) = delete;
    LegacyDeviceClass& operator=(const LegacyDeviceClass&) = delete;

    void call(legacy::NativeCall& call) final
    {
        switch (call.id) {
        case kConstructor:
            if (call.thisObject)
                call.thisObject->setProto(m_class.prototype());
            return;
        case kGet:
            call.result = get(call);
            return;
        case kNames:
            call.result = names();
            return;
        default:
            break;
        }
        Instance* instance = findInstance(call.thisObject);
        if (!instance)
            return;
        if (call.id < kFirstProperty)
            callMethod(call, *instance);
        else
            readProperty(call, *instance);
    }

protected:
    // Installs `_global.<name>` in 'heap' with 'methods' on its prototype.
    LegacyDeviceClass(legacy::ScriptHeap& heap, std::string_view name, std::span<const legacy::NativeClass::Member> methods)
        : m_class(heap, *this, name, kConstructor)
    {
        m_class.addMethods(methods);
        m_class.addStaticMethod({ "get", kGet });
        m_class.addStaticProperty({ "names", kNames });
    }
    ~LegacyDeviceClass() = default;

    // A new instance's object: constructed by the class with 'instance' as
    // its native data and 'kind', its prototype given 'properties' once.
    void initInstanceObject(LegacyObject* object, Instance* instance, uint8_t kind,
                            std::span<const legacy::NativeClass::Member> properties)
    {
        m_class.construct(object, instance, kind);
        m_class.addPrototypeProperties(object->getProto(), properties, kPropertiesAdded);
    }

    // The static get(): the object of the device the arguments name, or null.
    virtual legacy::ScriptAtom get(legacy::NativeCall& call) = 0;
    // The static names: the array of the device names.
    virtual legacy::ScriptAtom names() = 0;
    // The instance whose object 'object' is; null for any other object.
    virtual Instance* findInstance(LegacyObject* object) = 0;
    virtual void callMethod(legacy::NativeCall& call, Instance& instance) = 0;
    virtual void readProperty(legacy::NativeCall& call, Instance& instance) = 0;

private:
    legacy::NativeClass m_class;
};

} // namespace coreplayer
