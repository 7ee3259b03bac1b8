#pragma once
// Where a button transition's sound goes: the sound character and the
// sound-info record of the button's sound entry. The mixer implements it.

#include <cstdint>

namespace coreplayer {

class SCharacter;
class SObject;

class ButtonSounds {
public:
    virtual ~ButtonSounds() = default;
    // 'info' holds 'length' bytes of the entry's sound-info record.
    virtual void play(SObject* button, SCharacter* sound, const uint8_t* info, int32_t length) = 0;
};

} // namespace coreplayer
