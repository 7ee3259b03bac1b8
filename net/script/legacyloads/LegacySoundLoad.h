#pragma once
// One URL load of a legacy Sound: the request's target object, and the
// movie the MP3 bytes become (an event sound defined as sound 1 once the
// load ends, or a streamed sound wrapped piece by piece). The Sound's
// "onID3" is called as soon as the ID3v2 tag at the start of the data has
// arrived whole, and at the end when the whole sound shows tags seen for
// the first time (its ID3v1 block). The end calls "onLoad" with true, or
// with false when the load failed, then the actions that queued. The Sound is held
// only while the load runs; the load itself lives while its owner token
// does (the Sound's payload), so that the Sound can play, measure and read
// the tags of what it loaded.

#include "legacy/objects/ScriptObjectRoot.h"
#include "net/script/legacyloads/QuietLoadParts.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace legacy {
class NativeCallPath;
class ScriptObject;
}

namespace coreplayer {

class ScriptPlayer;
class ScriptPlayerStream;
class TimelineHost;
class URLStream;

class LegacySoundLoad final : public QuietRequestTarget, public QuietLoaderCallbacks {
public:
    LegacySoundLoad(TimelineHost& host, legacy::NativeCallPath& path, int32_t id, legacy::ScriptObject* sound,
                    std::weak_ptr<const void> owner, bool streaming, SecurityContext* context);
    ~LegacySoundLoad() override;
    LegacySoundLoad(const LegacySoundLoad&) = delete;
    LegacySoundLoad& operator=(const LegacySoundLoad&) = delete;

    int32_t id() const { return m_id; }
    bool streaming() const { return m_streaming; }
    // The Sound that loaded it is gone.
    bool orphaned() const { return m_owner.expired(); }
    ScriptPlayer& movie() const { return *m_movie; }
    ScriptPlayerStream& stream() const { return *m_stream; }
    // 'stream' feeds the movie from now on.
    void bind(URLStream& stream);
    // A piece of the data, as the movie took it.
    void dataArrived(const uint8_t* bytes, size_t length);
    int64_t bytesLoaded() const { return m_loaded; }
    int64_t bytesTotal() const { return m_total; }
    bool ended() const { return m_ended; }

    // ---- URLRequestObject: the load's target ----
    Kind kind() const override { return Kind::Sound; }
    SecurityContext* securityContext() const override { return m_context; }

    // ---- LoaderCallbacks of the movie ----
    void setBytesTotal(int32_t total) override { m_total = total; }
    void addBytesLoaded(int32_t count) override { m_loaded += count; }
    void onComplete() override;
    void failWithIOError(int32_t) override { end(false); }
    void failWithSecurityError(int32_t) override { end(false); }

    // The id the loaded movie defines the sound as.
    static constexpr uint16_t kSoundId = 1;

private:
    // "onLoad" once, with 'success'; the Sound is let go after it.
    void end(bool success);

    legacy::NativeCallPath& m_path;
    int32_t m_id;
    legacy::ScriptObjectRoot m_sound;
    std::weak_ptr<const void> m_owner;
    bool m_streaming;
    SecurityContext* m_context;
    std::unique_ptr<ScriptPlayer> m_movie;
    std::unique_ptr<ScriptPlayerStream> m_stream;
    int64_t m_loaded = 0;
    int64_t m_total = 0;
    bool m_ended = false;
    // "onID3" was called for the arriving ID3v2 tag.
    bool m_tagAnnounced = false;
};

} // namespace coreplayer
