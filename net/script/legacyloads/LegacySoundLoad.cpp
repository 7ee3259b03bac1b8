#include "net/script/legacyloads/LegacySoundLoad.h"

#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/ScriptAtom.h"
#include "media/sound/SoundDef.h"
#include "media/sound/id3/Id3Reader.h"
#include "media/sound/id3/Id3v1.h"
#include "player/display/character/SCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/streams/ScriptPlayerStream.h"

namespace coreplayer {

namespace {

// The tags are read from the sound's data only when it holds a whole
// ID3v1 block's worth.
constexpr size_t kId3v1Length = 128;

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
    m_movie->setLoader(this);
    m_stream = std::make_unique<ScriptPlayerStream>(*m_movie);
}

LegacySoundLoad::~LegacySoundLoad()
{
    m_stream.reset();
    m_movie.reset();
}

void LegacySoundLoad::bind(URLStream& stream) { m_stream->bind(stream); }

void LegacySoundLoad::onComplete()
{
    if (m_total < m_loaded)
        m_total = m_loaded;
    if (hasId3Tags() && m_sound && !orphaned()) {
        legacy::ScriptAtom result;
        m_path.callMethod(m_sound.get(), "onID3", {}, result);
    }
    end(true);
}

bool LegacySoundLoad::hasId3Tags() const
{
    const SCharacter* sound = m_movie->dictionary().find(kSoundId);
    media::SoundDef def;
    if (!sound || sound->kind != kCharSound || !media::soundDefFromTagBody(sound->data, sound->dataLength, def))
        return false;
    const size_t length = size_t(def.dataLength);
    media::Id3v1Fields v1;
    media::Id3Reader v2;
    return length >= kId3v1Length
        && (media::readId3v1(def.data, length, v1) || (v2.parseHeader(def.data, length) > 0 && v2.majorVersion() >= 3));
}

void LegacySoundLoad::end(bool success)
{
    if (m_ended)
        return;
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
