/*
 * Feeds the bytes of one Sound's load to a movie and calls the Sound's handlers as the data
 * arrives and ends. Each piece goes through the watched stream to the movie and then to
 * dataArrived; completion and failure both finish in end, which acts once. A handler may start
 * another load, so end settles its state before calling script.
 */
#include "net/script/legacyloads/LegacySoundLoad.h"

#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/ScriptAtom.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/soundnatives/LegacySoundNatives.h"
#include "player/display/streams/ScriptPlayerStream.h"

namespace coreplayer {

namespace {

// The movie's stream, which shows the load each piece the movie took.
class WatchedStream final : public ScriptPlayerStream {
public:
    WatchedStream(ScriptPlayer& movie, LegacySoundLoad& load) : ScriptPlayerStream(movie), m_load(load) { }
    void streamData(const uint8_t* bytes, size_t length) override
    {
        // The movie takes the piece first, so a handler called from dataArrived finds it already
        // there.
        ScriptPlayerStream::streamData(bytes, length);
        m_load.dataArrived(bytes, length);
    }

private:
    LegacySoundLoad& m_load;
};

} // namespace

LegacySoundLoad::LegacySoundLoad(TimelineHost& host, legacy::NativeCallPath& path, int32_t id, legacy::ScriptObject* sound,
                                 std::weak_ptr<const void> owner, bool streaming, SecurityContext* context)
    : m_path(path)
    , m_id(id)
    , m_sound(sound)
    , m_owner(std::move(owner))
    , m_streaming(streaming)
    , m_context(context)
    , m_movie(std::make_unique<ScriptPlayer>(host))
{
    const uint32_t kind = streaming ? ScriptPlayer::kLoadMp3Stream : ScriptPlayer::kLoadMp3Sound;
    m_movie->setLoadFlags(kind);
    m_movie->setSoundLoad(true, streaming);
    // Makes the movie report its byte counts, completion and errors to this object.
    m_movie->setLoader(this);
    m_stream = std::make_unique<WatchedStream>(*m_movie, *this);
}

LegacySoundLoad::~LegacySoundLoad()
{
    // The stream refers to the movie, so it goes first.
    m_stream.reset();
    m_movie.reset();
}

void LegacySoundLoad::bind(URLStream& stream) { m_stream->bind(stream); }

void LegacySoundLoad::dataArrived(const uint8_t* bytes, size_t length)
{
    if (m_ended || !m_sound || orphaned())
        return;
    LegacySoundNatives::Payload* payload = LegacySoundNatives::payloadOf(m_sound.get());
    // Goes on only with the piece that completes the tag.
    if (!payload || !payload->arrivingTag.add(bytes, length))
        return;
    m_tagAnnounced = true;
    // The handler may load again, which unloads this load: nothing of it
    // is touched after the call.
    const legacy::ScriptObjectRoot sound = m_sound;
    legacy::ScriptAtom result;
    m_path.callMethod(sound.get(), "onID3", {}, result);
}

void LegacySoundLoad::onComplete()
{
    // An unknown or short total is raised: 0 announced and 5000 loaded gives 5000.
    if (m_total < m_loaded)
        m_total = m_loaded;
    const SCharacter* sound = m_movie->dictionary().find(kSoundId);
    // An ID3v1 block calls "onID3" even if the arriving ID3v2 tag already did; an ID3v2 tag alone
    // does so only when not yet announced.
    const bool fresh = LegacySoundNatives::hasId3v1Block(sound) || (!m_tagAnnounced && LegacySoundNatives::hasId3v2Tag(sound));
    if (fresh && m_sound && !orphaned()) {
        legacy::ScriptAtom result;
        m_path.callMethod(m_sound.get(), "onID3", {}, result);
    }
    end(true);
}

void LegacySoundLoad::end(bool success)
{
    if (m_ended)
        return;
    // Set before any script runs, so a later completion or error does nothing.
    m_ended = true;
    // Let go before the handler runs: it may load again, which unloads this.
    legacy::ScriptObjectRoot sound = m_sound;
    m_sound = nullptr;
    if (!sound || orphaned())
        return;
    legacy::ScriptAtom outcome;
    outcome.setBoolean(success);
    legacy::ScriptAtom result;
    m_path.callMethod(sound.get(), "onLoad", std::span<const legacy::ScriptAtom>(&outcome, 1), result);
    m_path.runPendingActions();
}

} // namespace coreplayer
