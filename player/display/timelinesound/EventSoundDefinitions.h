#pragma once
// The definitions of a session's sound characters, one for each movie's
// character id, made from the DefineSound body after the id. Both threads
// make and find them: the frame loop as it defines and starts sounds, the
// stream-sound pump on the mixer's thread as it reads ahead of the frame
// loop. One definition a character, whoever makes it first, so that the
// mixer's "playing already" and "stop this sound" tests see one sound.
//
// Every call under the sound lock.

#include "media/sound/SoundDef.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace coreplayer {

class EventSoundDefinitions {
public:
    const media::SoundDef* find(const void* movie, uint16_t id) const;
    // The character's definition; made from 'body' when there is none yet.
    // Null when the body holds no playable sound.
    const media::SoundDef* define(const void* movie, uint16_t id, const uint8_t* body, int32_t length);
    // The movies that have definitions.
    std::vector<const void*> movies() const;
    void forget(const void* movie);

private:
    std::map<std::pair<const void*, uint16_t>, std::unique_ptr<media::SoundDef>> m_defs;
};

} // namespace coreplayer
