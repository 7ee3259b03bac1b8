// Class 500's "id3" member: the ID3v1 block at the end of an attached MP3
// sound and the frames of its ID3v2 tag (versions 2.3 and 2.4; a 2.2 tag
// gives nothing), as a new object on every read.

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

} // namespace

bool LegacySoundNatives::hasId3Tags(const SCharacter* sound)
{
    media::SoundDef def;
    if (!mp3DataOf(sound, def))
        return false;
    const size_t length = size_t(def.dataLength);
    media::Id3v1Fields v1;
    media::Id3Reader v2;
    return length >= kId3v1Length
        && (media::readId3v1(def.data, length, v1) || (v2.parseHeader(def.data, length) > 0 && v2.majorVersion() >= 3));
}

void LegacySoundNatives::id3(legacy::NativeCall& call, Payload& payload, Target& target)
{
    if (payload.soundId == 0)
        return;
    SCharacter* sound = soundCharacter(payload, target);
    media::SoundDef def;
    if (!mp3DataOf(sound, def))
        return;
    legacy::ScriptHeap& heap = call.heap;
    const size_t length = size_t(def.dataLength);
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
    if (length >= kId3v1Length && reader.parseHeader(def.data, length) > 0 && reader.majorVersion() >= 3 && made()) {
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
