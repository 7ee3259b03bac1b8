// Class 500's "id3" member: the ID3v1 block at the end of an attached MP3
// sound and the frames of its ID3v2 tag (versions 2.3 and 2.4; a 2.2 tag
// gives nothing), as a new object on every read. While a load runs, the tag
// that has arrived whole is read before the sound is.

#include "player/display/soundnatives/LegacySoundNatives.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "media/sound/SoundDef.h"
#include "media/sound/id3/Id3Reader.h"
#include "media/sound/id3/Id3v1.h"
#include "player/display/character/SCharacter.h"
#include "player/display/runner/MovieCharacter.h"

#include <cctype>
#include <climits>
#include <string_view>

namespace coreplayer {

using legacy::ScriptAtom;
using legacy::ScriptObject;

namespace {

constexpr uint8_t kMp3Compression = 2;
constexpr size_t kId3v1Length = 128;

// ID3v2 frames that also go under a member name.
struct FrameName {
    std::string_view id;
    const char* member;
};
constexpr FrameName kFrameNames[] = {
    {"TALB", "album"}, {"TCON", "genre"}, {"TPE1", "artist"}, {"TIT2", "songname"},
    {"TYER", "year"}, {"TRCK", "track"}, {"COMM", "comment"},
};

void setText(legacy::ScriptHeap& heap, ScriptObject* object, std::string_view name, const std::string& text)
{
    ScriptAtom value;
    value.setString(heap, text);
    object->setMemberByName(name, value);
}

// The "COMM" Array of 'object', made on first use.
ScriptObject* commentList(legacy::ScriptHeap& heap, ScriptObject* object)
{
    if (ScriptObject* list = object->getMember("COMM").objectValue(); list && list->isArray())
        return list;
    ScriptObject* list = LegacySoundNatives::newInstance(heap, true);
    object->setMemberByName("COMM", ScriptAtom::object(list));
    return list;
}

// The MPEG data of an MP3 sound character; false for anything else.
bool mp3DataOf(const SCharacter* sound, media::SoundDef& def)
{
    return sound && sound->kind == kCharSound && sound->dataLength != INT_MAX && sound->dataLength >= 1 &&
           (sound->data[0] >> 4) == kMp3Compression && media::soundDefFromTagBody(sound->data, sound->dataLength, def);
}

// 'reader' at the first frame of an ID3v2 tag of version 3 or 4 at the
// start of 'data'.
bool openId3v2(media::Id3Reader& reader, const uint8_t* data, size_t length)
{
    return reader.parseHeader(data, length) > 0 && reader.majorVersion() >= 3;
}

} // namespace

bool LegacySoundNatives::hasId3v1Block(const SCharacter* sound)
{
    media::SoundDef def;
    media::Id3v1Fields v1;
    return mp3DataOf(sound, def) && size_t(def.dataLength) >= kId3v1Length && media::readId3v1(def.data, size_t(def.dataLength), v1);
}

bool LegacySoundNatives::hasId3v2Tag(const SCharacter* sound)
{
    media::SoundDef def;
    media::Id3Reader v2;
    return mp3DataOf(sound, def) && size_t(def.dataLength) >= kId3v1Length && openId3v2(v2, def.data, size_t(def.dataLength));
}

void LegacySoundNatives::id3(legacy::NativeCall& call, Payload& payload, Target& target)
{
    if (payload.soundId == 0)
        return;
    // The sound's data once it is whole, else the tag that arrived so far.
    SCharacter* sound = soundCharacter(payload, target);
    media::SoundDef def;
    const bool whole = mp3DataOf(sound, def);
    const std::vector<uint8_t>& arrived = payload.arrivingTag.tag();
    if (!whole && arrived.empty())
        return;
    legacy::ScriptHeap& heap = call.heap;
    const size_t length = whole ? size_t(def.dataLength) : 0;
    ScriptObject* result = nullptr;
    auto made = [&] {
        if (!result)
            result = newInstance(heap, false);
        return result;
    };
    media::Id3v1Fields v1;
    if (length >= kId3v1Length && media::readId3v1(def.data, length, v1) && made()) {
        // The legacy members are the field names in lower case ("songname").
        media::forEachId3v1Field(v1, [&](std::string name, const std::string& text) {
            for (char& c : name)
                c = char(std::tolower(uint8_t(c)));
            setText(heap, result, name, text);
        });
    }
    media::Id3Reader reader;
    const bool tagged = (length >= kId3v1Length && openId3v2(reader, def.data, length))
        || (!arrived.empty() && openId3v2(reader, arrived.data(), arrived.size()));
    if (tagged && made()) {
        std::string id, text;
        bool hasText = false;
        while (reader.readFrame(id, text, hasText)) {
            const FrameName* named = nullptr;
            for (const FrameName& f : kFrameNames)
                named = f.id == id ? &f : named;
            if (named)
                setText(heap, result, named->member, text);
            if (id == "COMM") {
                ScriptObject* list = commentList(heap, result);
                ScriptAtom value;
                value.setString(heap, text);
                list->setElement(list->getLength(), value);
                continue;
            }
            setText(heap, result, id, text);
        }
    }
    if (result)
        call.result = ScriptAtom::object(result);
}

} // namespace coreplayer
