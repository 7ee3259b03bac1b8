#pragma once
// What the channels of a legacy Sound know of it: the sample position the
// mixer writes as they play (on its thread, so it is not the collected
// Sound object but this plain record), and the Sound to tell on the main
// thread when one of them ends ("onSoundComplete"). The Sound's payload and
// each of its channels share the record; the Sound's finalizer cuts the
// link, so a channel outliving its Sound reports to nobody.

#include "media/sound/mixer/SoundChannelLinks.h"

#include <atomic>
#include <cstdint>

namespace legacy {
class NativeCallPath;
class ScriptObject;
}

namespace coreplayer {

class LegacySoundOwner final : public media::SoundPositionListener {
public:
    LegacySoundOwner(legacy::ScriptObject* sound, legacy::NativeCallPath* path) : m_sound(sound), m_path(path) { }

    // 44.1 kHz samples heard of the latest channel.
    int32_t position() const { return m_position.load(std::memory_order_relaxed); }
    void setPosition(int32_t position44) { m_position.store(position44, std::memory_order_relaxed); }
    // The Sound has gone (main thread).
    void forget() { m_sound = nullptr; }

    void setSoundPosition(int32_t position44) override { setPosition(position44); }
    // Calls the Sound's "onSoundComplete", then the actions it queued.
    void soundCompleted() override;

private:
    legacy::ScriptObject* m_sound;
    legacy::NativeCallPath* m_path;
    std::atomic<int32_t> m_position {0};
};

} // namespace coreplayer
