#pragma once
// What the Sound natives ask of the player's loads: a Sound's URL load (an
// MP3 file that becomes a movie defining it as sound 1, or streaming it
// frame by frame), and the movie and progress of each load made so far.
// A load is numbered by the natives and lives while its Sound does: 'owner'
// is a token the Sound's payload holds; once it has gone the load goes too,
// at the next frame step (never from the collector's sweep).

#include <cstdint>
#include <memory>
#include <string>

namespace legacy {
class ScriptObject;
}

namespace coreplayer {

class ScriptPlayer;
class SecurityContext;

class LegacySoundLoads {
public:
    struct Progress {
        int64_t loaded = 0;
        int64_t total = 0;
        bool ended = false;
    };

    // The request kinds of an event and of a streaming load, and the check
    // its final URL gets (the sandbox rules, as for a movie's).
    static constexpr uint32_t kEventSoundLoad = 0x1100;
    static constexpr uint32_t kStreamingSoundLoad = 0x1900;
    static constexpr int kSoundLoadCheck = 3;

    virtual ~LegacySoundLoads() = default;
    // Loads 'url' as sound load 'id' of 'sound' (heard: "onLoad" with the
    // outcome) in 'context'; with 'checkPolicyFile' the target's policy file
    // is asked for first, and the load starts whatever it says.
    virtual void startSoundLoad(int32_t id, legacy::ScriptObject* sound, std::weak_ptr<const void> owner, const std::string& url,
                                bool streaming, bool checkPolicyFile, SecurityContext* context) = 0;
    // The movie of load 'id'; null when there is none (any more).
    virtual ScriptPlayer* soundLoadMovie(int32_t id) const = 0;
    // The bytes of load 'id'; false when there is no such load.
    virtual bool soundLoadProgress(int32_t id, Progress& out) const = 0;
    // Load 'id' goes now (its Sound loads again).
    virtual void unloadSound(int32_t id) = 0;
};

} // namespace coreplayer
