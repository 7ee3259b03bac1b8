/*
 * Implements the script Sound: where its data comes from, who may see it, and how it is played and
 * described. A sound definition is filled from a URL stream, from the movie asset bound to the
 * class, or as a dynamic sound on the first play with a "sampleData" listener; _load refuses a
 * Sound that already has one of these. play then builds a channel object and starts it on this
 * Sound. The security context is kept as a tag, set at construction and replaced by a URL load,
 * and the URL and ID3 getters check the caller against it.
 */
#include "vm/core/strings/String.h"   // before the natives, whose counted fields need it
#include "media/sound/script/SoundNatives.h"

#include "media/sound/SoundFormat.h"
#include "media/sound/id3/Id3Reader.h"
#include "media/sound/id3/Id3v1.h"
#include "media/sound/loading/Mp3LoadBuffer.h"
#include "player/display/character/SCharacter.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/CharacterClassLookups.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/security/SecurityContextTags.h"
#include "player/vm/caller/CallerContext.h"
#include "net/script/requests/URLRequestNatives.h"
#include "net/script/requests/URLRequestOperations.h"
#include "media/sound/script/SoundURLStream.h"
#include "scriptblocks/player/classes/ID3Info.h"
#include "scriptblocks/player/classes/SoundChannel.h"
#include "gc/collector/GC.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"

#include <climits>
#include <cstring>
#include <string>

namespace coreplayer {

using namespace qorex;

namespace {

constexpr int32_t kInvalidSound = 2068;
// Codecs 2 (MP3) and 10 pass this mask.
constexpr uint32_t kMp3FormatMask = 0xFF70;
// The mask drops bit 0x80 and the low four bits. Format 0x2F (codec 2) and 0xAF (codec 10) both
// reduce to 0x20, while 0x3F reduces to 0x30 and fails.
constexpr uint32_t kMp3FormatBits = 0x20;

void setText(Toplevel* top, Atom target, const char* name, const std::string& value)
{
    CoreStrings& strings = CoreStrings::of(top->core());
    String* text = strings.newStringUTF8(value.data(), int32_t(value.size()));
    // A null string is stored as the null atom, so the property exists either way.
    top->setPublicProperty(target, strings.internStringLatin1(name), text ? text->toAtom() : kNullObjectAtom);
}

} // namespace

SoundObject::SoundObject(DispatchTable* ivtable, OxmObject* delegate) : EventDispatcherObject(ivtable, delegate)
{
    // INT_MAX marks a length that is not known. Together with loadedCompletely it makes get_length
    // return 0 for a Sound that is still empty.
    m_def.sampleCount = INT_MAX;
    m_def.loadedCompletely = true;
    m_ownerMovie = playerToplevel()->movie();
    if (playerCore()->corePlayer())
        setSoundContext(callerSecurityContext(playerToplevel()));
}

void SoundObject::setSoundContext(SecurityContext* context) { m_soundContextTag = securityContextTag(context); }

// Streams are detached before they are destroyed, since each was built with a reference to this
// Sound. The definition is reset because its data may point into m_data, which is freed after this
// body.
SoundObject::~SoundObject()
{
    for (auto& stream : m_urlStreams)
        stream->detach();
    m_urlStreams.clear();
    m_urlStream = nullptr;
    m_def = media::SoundDef {};
    m_sampleData.clear();
}

bool SoundObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_sampleData.get());
    return false;
}

uint64_t SoundObject::bytesUsed() const
{
    return EventDispatcherObject::bytesUsed() + (m_data ? uint64_t(m_dataCapacity) : 0);
}

const SCharacter* SoundObject::boundAsset() const
{
    auto* core = static_cast<PlayerOxmCore*>(this->core());
    // Starts at the object's own class and goes up. A class bound to a character that is not a
    // sound does not end the search; its base is tried next.
    for (const Traits* traits = this->traits(); traits; traits = traits->base()) {
        const SCharacter* c = characterForClass(core, traits);
        if (c && c->kind == kCharSound)
            return c;
    }
    return nullptr;
}

void SoundObject::_load(qorex::URLRequestObject* stream, bool checkPolicyFile, double bufferTime)
{
    // One source per Sound. m_sampleData is tested as well because a dynamic sound keeps its data
    // pointer null. After close, a new load is accepted if no data had arrived.
    if (m_hasStream || m_def.data || m_sampleData)
        toplevel()->throwIllegalOperationError(kIllegalOperation);
    if (stream) {
        m_bufferTime = m_bufferedUntil = bufferTime;
        PlayerToplevel* top = playerToplevel();
        if (stream->hasDigest())
            top->throwIOError(kDigestUnsupported);
        SecurityContext* context = playerCore()->corePlayer() ? callerSecurityContext(top) : nullptr;
        // Without a caller context there is nothing to check the URL against, so the load is
        // dropped without an error.
        if (!context)
            return;
        CorePlayer& player = *playerCore()->corePlayer();
        const UrlResolution resolved = resolveRequestURL(stream);
        const std::string url = resolved.url();
        const int kind = securityOf(player).classifyNavigationURL(url, context, 3, isMultipartUpload(stream, false));
        // Kind 1 means allowed; another value is the violation code put into the error. This comes
        // before the stream is made, so a refused URL starts no load.
        if (kind != 1) {
            CoreStrings& strings = CoreStrings::of(core());
            const std::string from = securityContextURL(context);
            top->throwSecurityError(SecurityViolation(kind), strings.internStringLatin1("Sound.load"),
                                    strings.newStringUTF8(from.data(), int32_t(from.size())),
                                    strings.newStringUTF8(url.data(), int32_t(url.size())));
        }
        // From here on the content belongs to the URL's context and no longer to the constructing
        // code's, so later access checks and new channels use that tag.
        setSoundContext(securityOf(player).securityContexts().getContextForURL(resolved, context->contentVersion()));
        auto made = std::make_unique<SoundURLStream>(player, *this, context);
        SoundURLStream* urlStream = made.get();
        // The request's own errors (its header text) leave the Sound empty.
        const LoadedRequest loaded = loadURLRequest(urlStream->provider(), stream, 2, context);
        // Ownership moves to the list only once loadURLRequest has returned. The raw pointer is
        // needed because the move empties made.
        m_urlStreams.push_back(std::move(made));
        m_urlStream = urlStream;
        // The load state is complete before begin runs, so anything begin sets off already finds
        // the Sound streaming and starved.
        m_hasStream = true;
        m_streaming = true;
        m_bufferCountdown = 2304;
        m_def.loadedCompletely = false;
        m_def.starved = true;
        urlStream->begin(loaded.urlText, urlStream->provider().checkPostBody(), loaded.headerNames, checkPolicyFile);
        return;
    }
    const SCharacter* asset = boundAsset();
    media::SoundDef def;
    // The tag body is parsed into a local definition, so a missing or unreadable asset leaves the
    // Sound as it was, without an exception. play reports the lack of data later.
    if (!asset || asset->dataLength == INT_MAX || !media::soundDefFromTagBody(asset->data, asset->dataLength, def))
        return;
    m_def = def;
    m_bytesLoaded = uint32_t(m_def.dataLength);
    m_bytesTotal = m_def.dataLength;
}

// Ends the load but leaves the definition alone, so data that has already arrived can still be
// played.
void SoundObject::close()
{
    if (!m_hasStream)
        toplevel()->throwIOError(kNothingOpen);
    m_hasStream = false;
    if (m_urlStream)
        detachURLStream(m_urlStream);
}

void SoundObject::detachURLStream(SoundURLStream* stream)
{
    if (stream == m_urlStream) {
        m_urlStream = nullptr;
        m_hasStream = false;
    }
    stream->detach();
    // A stream that is still busy stays in the list, as it may be further up the call stack; a
    // later detach removes it. The detach above must come first, because the test asks for
    // detached streams.
    std::erase_if(m_urlStreams, [](const std::unique_ptr<SoundURLStream>& s) { return s->detached() && !s->busy(); });
}

// Looks the tag up anew on each call instead of keeping a pointer. Null means there is no player
// or its table has no context for the tag, and callers must handle that.
SecurityContext* SoundObject::soundContext()
{
    CorePlayer* player = playerCore()->corePlayer();
    return player ? securityContextOfTag(m_soundContextTag, &securityOf(*player).securityContexts()) : nullptr;
}

bool SoundObject::get_isURLInaccessible()
{
    SecurityContext* caller = playerCore()->corePlayer() ? callerSecurityContext(playerToplevel()) : nullptr;
    SecurityContext* content = soundContext();
    if (!caller || !content)
        return true;
    if (content == caller || caller->checkAccess(content) == 1)
        return false;
    // Content the caller may not reach keeps its URL unless a redirect took the load there.
    return m_redirected;
}

String* SoundObject::get_url()
{
    if (m_url.empty())
        return nullptr;
    std::string shown = m_url;
    // An inaccessible URL is cut down to its origin, or to an empty text when no origin can be
    // formed.
    if (get_isURLInaccessible()) {
        UrlResolution origin;
        shown = UrlResolution(m_url).getOrigin(origin) ? origin.url() : std::string();
    }
    return CoreStrings::of(core()).newStringUTF8(shown.data(), int32_t(shown.size()));
}

void SoundObject::requireContentAccess(const char* name)
{
    SecurityContext* caller = playerCore()->corePlayer() ? callerSecurityContext(playerToplevel()) : nullptr;
    // A missing caller passes here, whereas get_isURLInaccessible treats it as having no access.
    // Missing content is refused, and its URL is then taken from the tag.
    if (!caller)
        return;
    SecurityContext* content = soundContext();
    if (content == caller)
        return;
    const int access = content ? caller->checkAccess(content) : int(SecurityViolation::Access);
    if (access == 1)
        return;
    CoreStrings& strings = CoreStrings::of(core());
    const std::string from = securityContextURL(caller);
    const std::string to = content ? securityContextURL(content) : securityContextTagURL(m_soundContextTag);
    playerToplevel()->throwSecurityError(SecurityViolation(access), strings.internStringLatin1(name),
                                         strings.newStringUTF8(from.data(), int32_t(from.size())),
                                         strings.newStringUTF8(to.data(), int32_t(to.size())));
}

// An open stream counts as a sound even before its first byte arrives.
void SoundObject::requireSound()
{
    if (!m_hasStream && !m_def.data)
        toplevel()->throwArgumentError(kInvalidSound);
}

SoundChannelObject* SoundObject::play(double startTime, int32_t loops, OxmObject* sndTransform)
{
    if (!m_hasStream && !m_def.data) {
        // A dynamic sound: its listeners compute the samples.
        if (!hasEventListener(CoreStrings::of(core()).internStringLatin1("sampleData")))
            toplevel()->throwArgumentError(kInvalidSound);
        // The buffer and definition are set up once. Since m_def.data stays null, later plays come
        // through this branch again and still need a listener.
        if (!m_sampleData) {
            m_sampleData = ByteArrayObject::create(toplevel()->getBuiltinClass(BuiltinClassId::ByteArray));
            m_def.starved = true;
            m_def.format = media::SoundFormat::make(media::SoundCodec::ScriptSound, 3, true, true);
            m_def.data = nullptr;
            m_def.dataLength = INT_MAX;
            m_def.sampleCount = INT_MAX;
            m_def.loadedCompletely = true;
            loops = 0;
        }
    }
    ClassClosure* cls = playerToplevel()->playerClass(scriptblocks::player::classes::SoundChannel::id);
    Atom argv[1] = {cls->atom()};
    auto* channel = static_cast<SoundChannelObject*>(atomPointer<OxmObject>(cls->construct(0, argv)));
    // A refused start gives the script null instead of an exception. The transform is applied only
    // to a channel that has started.
    if (!channel->start(this, m_hasStream, loops, startTime))
        return nullptr;
    if (sndTransform)
        channel->set_soundTransform(sndTransform);
    return channel;
}

double SoundObject::get_length()
{
    // With no known length, 0 is returned for a Sound without a format or one marked complete,
    // which covers empty and dynamic sounds. Otherwise the headers received so far give a length
    // that can grow between calls.
    if (m_def.sampleCount == INT_MAX) {
        // While MP3 data still arrives: the frames whose headers are here.
        if (m_def.format == 0 || m_def.loadedCompletely)
            return 0;
        CorePlayer* player = playerCore()->corePlayer();
        return media::loadingMp3LengthMs(double(countMp3Samples()), m_mp3SampleRate, player ? contentVersionOf(*player) : INT_MAX);
    }
    // Appended MP3 data counts 44k frames.
    if (m_mp3SampleRate != 0)
        return double(m_def.sampleCount) * 1000.0 / 44100.0;
    return double(media::SoundFormat::to44kFrames(m_def.format, m_def.sampleCount)) / 44.1;
}

OxmObject* SoundObject::get_id3()
{
    Toplevel* top = toplevel();
    ClassClosure* cls = playerToplevel()->playerClass(scriptblocks::player::classes::ID3Info::id);
    Atom argv[1] = {cls->atom()};
    OxmObject* info = atomPointer<OxmObject>(cls->construct(0, argv));
    // Runs before any tag is read, so a refused caller learns nothing about the content.
    requireContentAccess("Sound.id3");
    if (!m_def.data || (m_def.format & kMp3FormatMask) != kMp3FormatBits)
        return info;
    const Atom target = info->atom();
    // Data loaded from bytes keeps its ID3v2 tag ahead of the audio.
    const uint8_t* bytes = m_data ? m_data.get() : m_def.data;
    const size_t length = m_data ? size_t(m_dataLength) : size_t(m_def.dataLength);
    media::Id3v1Fields v1;
    // An ID3v1 tag sits at the very end of an MP3 file, so it can be looked for only once all the
    // data is there.
    if (m_def.loadedCompletely && media::readId3v1(bytes, length, v1)) {
        media::forEachId3v1Field(v1, [&](const char* name, const std::string& text) { setText(top, target, name, text); });
    }
    // Read after ID3v1, so where both set the same property the ID3v2 text wins.
    media::Id3Reader reader;
    if (reader.parseHeader(bytes, length) <= 0)
        return info;
    static constexpr struct {
        const char* id;
        const char* property;
    } kMapped[] = {{"TALB", "album"}, {"TCON", "genre"}, {"TPE1", "artist"}, {"TIT2", "songName"},
                   {"TYER", "year"},  {"TRCK", "track"}, {"COMM", "comment"}};
    ArrayObject* comments = nullptr;
    std::string id, text;
    bool hasText = false;
    while (reader.readFrame(id, text, hasText)) {
        const char* mapped = nullptr;
        for (const auto& m : kMapped)
            if (id == m.id)
                mapped = m.property;
        if (mapped)
            setText(top, target, mapped, text);
        // COMM is stored twice. Frames "a" and "b" leave "b" in comment, since each one overwrites
        // it, and both in the COMM array. Other mapped frames appear only under their property
        // name, so TALB sets album and no TALB.
        if (id == "COMM") {
            if (!comments)
                comments = static_cast<ArrayObject*>(top->newArray(nullptr, 0));
            String* value = CoreStrings::of(core()).newStringUTF8(text.data(), int32_t(text.size()));
            const Atom item = value ? value->toAtom() : kNullObjectAtom;
            comments->push(&item, 1);
        } else if (!mapped) {
            setText(top, target, id.c_str(), text);
        }
    }
    // The array is made at the first COMM frame, so a tag without comments gets no COMM property.
    if (comments)
        top->setPublicProperty(target, CoreStrings::of(core()).internStringLatin1("COMM"), comments->atom());
    return info;
}

} // namespace coreplayer
