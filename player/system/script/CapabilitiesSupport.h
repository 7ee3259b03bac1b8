#pragma once
// The platform half of two Capabilities getters, hasPrinting and
// touchscreenType. The class object makes its one support object when it is
// made and keeps it for its life.

#include <cstdint>

namespace qorex {

class CapabilitiesClass;
class String;

class CapabilitiesSupport {
public:
    virtual ~CapabilitiesSupport() = default;
    virtual bool hasPrinting() = 0;
    // An interned String.
    virtual String* touchscreenType() = 0;
};

// The support object of the device player and of a worker's player:
// hasPrinting by the class's Boolean capability rule, touchscreenType from
// the player's touchscreen kind (the device profile's when the VM core has
// no player).
class PlayerCapabilitiesSupport final : public CapabilitiesSupport {
public:
    // 'owner' outlives the support object.
    explicit PlayerCapabilitiesSupport(CapabilitiesClass* owner) : m_owner(owner) { }

    bool hasPrinting() override;
    String* touchscreenType() override;

    // 1 "finger", 2 "stylus", any other kind "none".
    static const char* touchscreenTypeName(int32_t kind);

private:
    CapabilitiesClass* m_owner;
};

} // namespace qorex
