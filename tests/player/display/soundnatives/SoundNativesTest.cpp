// Class 500 on a writer movie with exported sounds: volume and pan of a
// clip's timeline, durations of event sounds by rate, attach refusals, and
// the "id3" object of MP3 sounds lame tagged, against python3-mutagen's
// reading of the same files.

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "player/display/soundnatives/LegacySoundNatives.h"
#include "tests/media/sound/MpegFixtures.h"
#include "tests/player/display/legacyclip/ClipMovie.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;

constexpr uint16_t kClip = 10;
constexpr uint16_t kFirstSound = 20;

// A tone of 'samples' 8-bit mono frames at the rate code (0 5.5 kHz to 3 44 kHz).
std::vector<uint8_t> pcmTone(uint32_t samples)
{
    std::vector<uint8_t> data(samples);
    for (uint32_t i = 0; i < samples; ++i)
        data[i] = uint8_t(128 + (i % 16 < 8 ? 40 : -40));
    return data;
}

// A 22 kHz mono MP3 sound holding the whole file, its tags included (the
// writer's own MP3 tag keeps the frames alone).
void defineWholeMp3(qvx::TagList& t, uint16_t id, const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> body {0, 0};   // no seek samples
    body.insert(body.end(), file.begin(), file.end());
    t.defineSound(id, 2 << 4 | 2 << 2 | 1 << 1, 15435, body);
}

struct SoundWorld {
    // 'sounds': each exported under its name, from id kFirstSound on.
    void load(const std::vector<std::pair<std::string, std::function<void(qvx::TagList&, uint16_t)>>>& sounds)
    {
        qvx::QvxWriter w(8, {0, 4000, 0, 3000}, 12 << 8);
        qvx::TagList empty;
        empty.showFrame();
        w.defineSprite(kClip, empty);
        qvx::NamedIds exports {{kClip, "clip"}};
        uint16_t id = kFirstSound;
        for (const auto& [name, define] : sounds) {
            define(w, id);
            exports.emplace_back(id++, name);
        }
        w.exportAssets(exports);
        w.placeObject(placeAt(1, kClip, 0, "a")).placeObject(placeAt(2, kClip, 0, "b"));
        w.showFrame();
        w.end();
        root = f.load(w);
        ASSERT_TRUE(root);
        advance(root);
        heap().setContentVersion(8);
        heap().setCaseSensitive(false);
        proto = heap().makeObject();
    }

    legacy::ScriptHeap& heap() { return f.tree.player->legacyHeap(); }
    ScriptAtom text(std::string_view s)
    {
        ScriptAtom atom;
        atom.setString(heap(), s);
        return atom;
    }
    ScriptAtom number(double v)
    {
        ScriptAtom atom;
        atom.setNumber(heap(), v);
        return atom;
    }
    // `new Sound(target)` (no argument for an empty target).
    ScriptObject* sound(const char* target = nullptr)
    {
        ScriptObject* made = heap().makeObject();
        made->setProto(proto);
        std::vector<ScriptAtom> args;
        if (target)
            args.push_back(text(target));
        ScriptAtom result;
        legacy::NativeCall c {heap(), made, LegacySoundNatives::kConstruct, args, result};
        c.isConstruct = true;
        natives.call(c);
        return made;
    }
    ScriptAtom call(ScriptObject* s, int32_t index, std::vector<ScriptAtom> args = {})
    {
        ScriptAtom result;
        legacy::NativeCall c {heap(), s, index, args, result};
        natives.call(c);
        return result;
    }
    double num(const ScriptAtom& v) { return legacy::atomToNumber(v, heap().rules()); }
    std::string str(const ScriptAtom& v) { return legacy::atomToCString(v, heap().rules()); }
    // The transform of 'timeline' as ll lr rl rr.
    static std::string xform(ScriptThread* timeline)
    {
        const media::SoundXform& x = timeline->soundXform();
        return std::to_string(x.leftToLeft) + " " + std::to_string(x.leftToRight) + " " + std::to_string(x.rightToLeft) +
               " " + std::to_string(x.rightToRight);
    }

    RunnerFixture f;
    LegacyClips clips {*f.tree.player};
    LegacySoundNatives natives {clips};
    ScriptPlayer* root = nullptr;
    ScriptObject* proto = nullptr;
};

class SoundNativesTest : public ::testing::Test, public SoundWorld { };

// Pan writes start from the centred transform; transform writes keep the
// members they are not given; both act on the target clip's timeline only.
TEST_F(SoundNativesTest, PanAndTransformOfATargetClip)
{
    load({});
    struct Case {
        const char* what;
        std::function<void(SoundWorld&, ScriptObject*)> act;
        const char* xform;   // ll lr rl rr afterwards
        int32_t pan;
    };
    auto members = [](std::vector<std::pair<const char*, double>> given) {
        return [given](SoundWorld& w, ScriptObject* s) {
            ScriptObject* o = w.heap().makeObject();
            for (const auto& [name, value] : given)
                o->setMemberByName(name, w.number(value));
            w.call(s, 4, {ScriptAtom::object(o)});
        };
    };
    auto pan = [](double p) { return [p](SoundWorld& w, ScriptObject* s) { w.call(s, 3, {w.number(p)}); }; };
    const Case cases[] = {
        {"pan 30", pan(30), "70 0 0 100", 30},
        {"pan -30", pan(-30), "100 0 0 70", -30},
        {"pan 100", pan(100), "0 0 0 100", 100},
        {"pan 30.9 truncates", pan(30.9), "70 0 0 100", 30},
        {"no argument centres", [](SoundWorld& w, ScriptObject* s) { w.call(s, 3, {w.number(40)}); w.call(s, 3); }, "100 0 0 100", 0},
        {"only lr", [&](SoundWorld& w, ScriptObject* s) { w.call(s, 3, {w.number(-30)}); members({{"lr", 25}})(w, s); },
            "100 25 0 70", -30},
        {"ll and rl", members({{"ll", 50}, {"rl", 40}}), "50 0 40 100", 50},
        // A pan write after a transform centres the mixes first.
        {"pan after transform", [&](SoundWorld& w, ScriptObject* s) { members({{"lr", 60}, {"rl", 60}})(w, s); w.call(s, 3, {w.number(-20)}); },
            "100 0 0 80", -20},
    };
    ScriptThread* a = timelineOf(childNamed(root->displayNode(), "a"));
    ScriptThread* b = timelineOf(childNamed(root->displayNode(), "b"));
    ASSERT_TRUE(a && b);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a->soundXform() = media::SoundXform {};
        ScriptObject* s = sound("a");
        c.act(*this, s);
        EXPECT_EQ(xform(a), c.xform);
        EXPECT_EQ(num(call(s, 0)), c.pan);
        // Read back as an object, and through a second Sound on the same clip.
        ScriptObject* read = call(sound("a"), 1).objectValue();
        ASSERT_TRUE(read);
        EXPECT_EQ(std::to_string(int(num(read->getMember("ll")))) + " " + std::to_string(int(num(read->getMember("lr")))) + " " +
                      std::to_string(int(num(read->getMember("rl")))) + " " + std::to_string(int(num(read->getMember("rr")))),
            c.xform);
        EXPECT_EQ(xform(b), "100 0 0 100");
    }
    ScriptObject* s = sound("a");
    call(s, 5, {number(40.7)});
    EXPECT_EQ(num(call(s, 2)), 40);
    call(s, 5);
    EXPECT_EQ(num(call(s, 2)), 0);
}

// A target clip's setters need access to its movie's context; the context
// word of a movie running VM code is no context (a key of the VM's own),
// so it is never read as one.
TEST_F(SoundNativesTest, SettersOnATargetClipNeedAccessToItsContext)
{
    load({});
    PlayerSecurity& security = f.tree.player->security();
    SecurityContext* here = security.securityContexts().getContextForURL(UrlResolution("http://a.example/movie.qvx"), 9);
    SecurityContext* there = security.securityContexts().getSettingsHostContext();
    ASSERT_TRUE(here && there);
    ASSERT_FALSE(here->allowsAccessForVersion(there));
    // Not a context: what a VM movie keeps in the word (its bytes, read as
    // a context, would be nonsense).
    static const uint64_t vmKey[8] = {~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull};
    struct Case {
        const char* what;
        const void* movieContext;
        bool runsVm;
        SecurityContext* running;
        bool sets;
    };
    const Case cases[] = {
        {"another context's code", there, false, here, false},
        {"its own code", here, false, here, true},
        {"code of no context", there, false, nullptr, true},
        {"a movie running VM code", vmKey, true, here, true},
    };
    ScriptThread* a = timelineOf(childNamed(root->displayNode(), "a"));
    ASSERT_TRUE(a);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        root->setMovieSecurityContext(c.movieContext, c.runsVm);
        a->soundXform() = media::SoundXform {};
        SecurityContextScope scope(security, c.running);
        call(sound("a"), 5, {number(40)});
        EXPECT_EQ(a->soundXform().volume, c.sets ? 40 : 100);
    }
    root->setMovieSecurityContext(nullptr, false);
}

// A target path that names no clip makes every call do nothing.
TEST_F(SoundNativesTest, MissingTargetDoesNothing)
{
    load({{"tone", [](qvx::TagList& t, uint16_t id) { t.defineSound(id, 0x34, 11025, pcmTone(11025)); }}});
    ScriptObject* s = sound("nowhere");
    for (int32_t index : {0, 1, 2, 9, 11, 32})
        EXPECT_TRUE(call(s, index).isUndefined()) << index;
    call(s, 7, {text("tone")});
    EXPECT_TRUE(call(s, 9).isUndefined());
    // Not a Sound: nothing either.
    EXPECT_TRUE(call(heap().makeObject(), 0).isUndefined());
}

// Duration of an event sound: its samples at 44.1 kHz, in milliseconds
// rounded half up. Attach installs "duration" on the prototype.
TEST_F(SoundNativesTest, DurationByRate)
{
    struct Case {
        const char* name;
        uint8_t format;   // 8-bit mono uncompressed at the rate code
        uint32_t samples;
        int32_t ms;
    };
    const Case cases[] = {
        {"r11", 0x34, 11025, 1000},
        {"r44", 0x3c, 44100, 1000},
        {"r22", 0x38, 2205, 100},
        {"r5", 0x30, 5513, 1000},   // 44104 samples: 1000.09 ms
        {"r5short", 0x30, 5506, 999},   // 44048 samples: 998.8 ms
        {"one", 0x3c, 22, 0},   // 0.499 ms
        {"two", 0x3c, 23, 1},   // 0.52 ms
    };
    std::vector<std::pair<std::string, std::function<void(qvx::TagList&, uint16_t)>>> sounds;
    for (const Case& c : cases)
        sounds.emplace_back(c.name, [c](qvx::TagList& t, uint16_t id) { t.defineSound(id, c.format, c.samples, pcmTone(c.samples)); });
    load(sounds);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptObject* s = sound();
        EXPECT_TRUE(call(s, 9).isUndefined());
        call(s, 7, {text(c.name)});
        EXPECT_EQ(num(call(s, 9)), c.ms);
        EXPECT_EQ(num(s->getMember("duration")), c.ms);
        EXPECT_EQ(num(call(s, 11)), 0);
    }
    EXPECT_EQ(LegacySoundNatives::durationMs(11025, 1), 1000);
}

TEST_F(SoundNativesTest, AttachTakesOnlyExportedSounds)
{
    load({{"tone", [](qvx::TagList& t, uint16_t id) { t.defineSound(id, 0x34, 11025, pcmTone(11025)); }}});
    ScriptObject* s = sound();
    // An unknown name, an exported sprite, no argument: nothing is attached
    // and the prototype gets no members.
    call(s, 7, {text("missing")});
    call(s, 7, {text("clip")});
    call(s, 7);
    EXPECT_TRUE(call(s, 9).isUndefined());
    EXPECT_FALSE(proto->findVariable("duration"));
    // Linkage names are found in any letter case.
    call(s, 7, {text("TONE")});
    EXPECT_EQ(num(call(s, 9)), 1000);
    EXPECT_TRUE(proto->findVariable("duration") && proto->findVariable("position") && proto->findVariable("id3"));
}

// mutagen's reading of 'mp3' as member=value lines.
std::map<std::string, std::string> mutagenMembers(const std::vector<uint8_t>& mp3)
{
    const std::string path = media::test::scratchPath("tags.mp3");
    media::test::writeBytes(path, mp3);
    const std::string listing =
        runCommand("/usr/bin/python3 " + std::string(ID3_REFERENCE) + " " + path);
    std::remove(path.c_str());
    std::map<std::string, std::string> out;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

// The "id3" object's members as member=value (COMM's elements as COMM.i).
std::map<std::string, std::string> id3Members(SoundWorld& w, ScriptObject* id3)
{
    std::map<std::string, std::string> out;
    for (const char* name : {"songname", "artist", "album", "year", "comment", "track", "genre", "TIT2", "TPE1", "TALB",
             "TYER", "TRCK", "TCON", "TSSE", "TLEN"}) {
        const ScriptAtom v = id3->getMember(name);
        if (!v.isUndefined())
            out[name] = w.str(v);
    }
    if (ScriptObject* comments = id3->getMember("COMM").objectValue())
        for (uint32_t i = 0; i < comments->getLength(); ++i)
            out["COMM." + std::to_string(i)] = w.str(comments->getElement(i));
    return out;
}

// lame's tags (ID3v1.0, v1.1 and v2.3) read as mutagen reads them; empty
// ID3v1 fields, which mutagen leaves out, are empty strings here. Known
// deviation: mutagen leaves out a v1 track of 0, which a comment shorter
// than 29 bytes reads as; and it takes the 30th comment byte of a v1.0 tag
// for a track number, so the 30-byte comment is checked by hand.
TEST_F(SoundNativesTest, Id3MembersAgreeWithMutagen)
{
    const std::string tone = " --tt \"Song one\" --ta \"An artist\" --ty 2001 --tg 12";
    struct File {
        const char* name;
        std::string options;
    };
    const File files[] = {
        {"v1", "--id3v1-only" + tone + " --tl Album --tc \"A comment\""},
        {"v11", "--id3v1-only" + tone + " --tn 7 --tc \"A comment of twenty-eight b.\""},
        {"v23", "--id3v2-only" + tone + " --tl \"Third album\" --tc \"Third comment\" --tn 3"},
        {"v1full", "--id3v1-only" + tone + " --tc \"A thirty byte comment, exactly\""},
    };
    std::vector<std::vector<uint8_t>> mp3s;
    mp3s.reserve(std::size(files));
    std::vector<std::pair<std::string, std::function<void(qvx::TagList&, uint16_t)>>> sounds;
    for (const File& file : files) {
        mp3s.push_back(media::test::lameEncode(22050, 1, file.options));
        ASSERT_GT(mp3s.back().size(), 1000u) << file.name;
        const std::vector<uint8_t>& bytes = mp3s.back();
        sounds.emplace_back(file.name, [&bytes](qvx::TagList& t, uint16_t id) { defineWholeMp3(t, id, bytes); });
    }
    load(sounds);
    auto tagsOf = [&](const char* name) {
        ScriptObject* s = sound();
        call(s, 7, {text(name)});
        return call(s, 32).objectValue();
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i].name);
        std::map<std::string, std::string> expected = mutagenMembers(mp3s[i]);
        ASSERT_FALSE(expected.empty());
        ScriptObject* id3 = tagsOf(files[i].name);
        ASSERT_TRUE(id3);
        std::map<std::string, std::string> ours = id3Members(*this, id3);
        std::erase_if(ours, [&](const auto& m) {
            return !expected.count(m.first) && (m.second.empty() || (m.first == "track" && m.second == "0"));
        });
        EXPECT_EQ(ours, expected);
    }
    // v1.1: 28 comment bytes and a track; v1.0 with a full comment: 30 bytes, no track.
    ScriptObject* tags = tagsOf("v11");
    ASSERT_TRUE(tags);
    EXPECT_EQ(str(tags->getMember("comment")), "A comment of twenty-eight b.");
    EXPECT_EQ(str(tags->getMember("track")), "7");
    tags = tagsOf("v1full");
    ASSERT_TRUE(tags);
    EXPECT_EQ(str(tags->getMember("comment")), "A thirty byte comment, exactly");
    EXPECT_TRUE(tags->getMember("track").isUndefined());
    // Through the prototype's getter, a new object each read.
    ScriptObject* s = sound();
    call(s, 7, {text("v23")});
    ScriptObject* first = s->getMember("id3").objectValue();
    ScriptObject* second = s->getMember("id3").objectValue();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(str(second->getMember("TIT2")), "Song one");
}

// An ID3v2.2 tag in front of an ID3v1-tagged file gives nothing: the v1
// values stay. A PCM sound has no "id3" object.
TEST_F(SoundNativesTest, Id3v22IsIgnored)
{
    std::vector<uint8_t> mp3 = media::test::lameEncode(22050, 1, "--id3v1-only --tt \"Old title\" --ta Someone");
    ASSERT_GT(mp3.size(), 1000u);
    // "ID3" 2.0, no flags, a TT2 frame "New title".
    const std::string title = std::string(1, '\0') + "New title";
    std::vector<uint8_t> tag {'I', 'D', '3', 2, 0, 0, 0, 0, 0, uint8_t(6 + title.size()), 'T', 'T', '2', 0, 0,
        uint8_t(title.size())};
    tag.insert(tag.end(), title.begin(), title.end());
    mp3.insert(mp3.begin(), tag.begin(), tag.end());
    load({{"old", [&](qvx::TagList& t, uint16_t id) { defineWholeMp3(t, id, mp3); }},
        {"pcm", [](qvx::TagList& t, uint16_t id) { t.defineSound(id, 0x34, 11025, pcmTone(11025)); }}});
    ScriptObject* s = sound();
    call(s, 7, {text("old")});
    ScriptObject* tags = call(s, 32).objectValue();
    ASSERT_TRUE(tags);
    EXPECT_EQ(str(tags->getMember("songname")), "Old title");
    EXPECT_EQ(str(tags->getMember("artist")), "Someone");
    EXPECT_TRUE(tags->getMember("TT2").isUndefined());
    EXPECT_TRUE(tags->getMember("TIT2").isUndefined());
    ScriptObject* pcm = sound();
    call(pcm, 7, {text("pcm")});
    EXPECT_TRUE(call(pcm, 32).isUndefined());
}

} // namespace
} // namespace coreplayer::test
