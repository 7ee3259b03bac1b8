// The data a Sound owns, as the size it reports and as an attached sampler
// hears of it: the buffer appended MP3 bytes grow into and the samples
// loadPCMFromByteArray makes in its place.

#include "vm/core/strings/String.h"   // before the sound natives, whose counted fields need it
#include "media/sound/script/SoundNatives.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/player/display/script/objects/DisplayWorld.h"
#include "tests/player/loading/Mp3Fixtures.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "gc/heap/Sampler.h"
#include "vm/exec/sampler/ProfilerSampler.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using qorex::samples::SampleType;

// The sizes of the allocations and of the deletions the sampler heard
// since it was last cleared; a deletion names the id of its allocation
// (untyped samples do not give their addresses back).
struct Heard {
    std::map<uint64_t, uint64_t> made;      // id -> size
    std::map<uint64_t, uint64_t> deleted;   // id -> size
};

Heard heardSince(qorex::ProfilerSampler* sampler)
{
    Heard heard;
    uint32_t count = 0;
    const uint8_t* p = sampler->samples(&count);
    for (uint32_t i = 0; i < count; ++i) {
        const qorex::SampleInfo info = sampler->readSample(p);
        if (info.type == SampleType::NewObject)
            heard.made[info.id] = info.size;
        else if (info.type == SampleType::DeletedObject)
            heard.deleted[info.id] = info.size;
    }
    return heard;
}

// The ids of the allocations of 'size' in 'heard'.
std::vector<uint64_t> madeOfSize(const Heard& heard, uint64_t size)
{
    std::vector<uint64_t> ids;
    for (const auto& [id, made] : heard.made)
        if (made == size)
            ids.push_back(id);
    return ids;
}

TEST(SoundData, TheReportedSizeAndTheSamplerFollowTheDataASoundOwns)
{
    const EncodedMp3 tone = encodeTone(44100, 128, 0.5);
    ASSERT_GT(tone.bytes.size(), 4096u);
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    PlayerEntryGuard::enter(*player, [&] {
        DisplayWorld w(player, 32);
        qorex::SamplerOptions options;
        options.tickThread = false;
        options.maxBufferBytes = 16u << 20;
        qorex::ProfilerSampler* sampler = qorex::ProfilerSampler::makeFor(&w.core, options);
        ASSERT_NE(sampler, nullptr);
        ASSERT_EQ(KKgc::Sampler::current(), sampler);
        sampler->startSampling();
        sampler->setSampleInternalAllocs(true);

        Atom sound = w.make("zolvo.media.Sound");
        auto* object = qorex::atomPointer<SoundObject>(sound);
        const uint64_t empty = object->bytesUsed();
        Atom mp3 = w.make("zolvo.utils.ByteArray");
        auto* mp3Bytes = qorex::atomPointer<qorex::ByteArrayObject>(mp3);
        for (uint8_t b : tone.bytes)
            mp3Bytes->writeByte(b);
        w.set(mp3, "position", w.num(0));
        Atom pcm = w.make("zolvo.utils.ByteArray");
        auto* pcmBytes = qorex::atomPointer<qorex::ByteArrayObject>(pcm);
        for (int i = 0; i < 2000; ++i)
            pcmBytes->writeFloat(0.25);
        w.set(pcm, "position", w.num(0));

        // The appended bytes: a buffer of 1024 bytes, doubled as often as
        // the data that came needed, each earlier one let go of; the last
        // one counts in the size.
        sampler->clearSamples();
        w.call(sound, "loadCompressedDataFromByteArray", {mp3, w.num(double(tone.bytes.size()))});
        const Heard appended = heardSince(sampler);
        uint64_t capacity = 1024;
        while (capacity < tone.bytes.size())
            capacity *= 2;
        std::vector<uint64_t> chain;
        for (uint64_t size = 1024; size <= capacity; size *= 2) {
            const std::vector<uint64_t> ids = madeOfSize(appended, size);
            ASSERT_LE(ids.size(), 1u) << size;
            if (ids.empty())
                continue;
            chain.push_back(ids[0]);
            EXPECT_EQ(appended.deleted.count(ids[0]), size < capacity ? 1u : 0u) << size;
        }
        ASSERT_GE(chain.size(), 2u);
        EXPECT_EQ(appended.made.at(chain.front()), 1024u);
        EXPECT_EQ(appended.made.at(chain.back()), capacity);
        const uint64_t mp3Buffer = chain.back();
        EXPECT_EQ(object->bytesUsed() - empty, capacity);

        // The samples replace the MP3 bytes: 1000 stereo frames at 44100 Hz
        // in 16 bits; the MP3 buffer goes.
        sampler->clearSamples();
        w.call(sound, "loadPCMFromByteArray", {pcm, w.num(1000), w.str("float"), qorex::kTrueAtom, w.num(44100)});
        const Heard replaced = heardSince(sampler);
        const uint64_t sampleBytes = uint64_t(object->def().sampleCount) * 4;
        ASSERT_GT(sampleBytes, 0u);
        EXPECT_EQ(madeOfSize(replaced, sampleBytes).size(), 1u);
        ASSERT_EQ(replaced.deleted.count(mp3Buffer), 1u);
        EXPECT_EQ(replaced.deleted.at(mp3Buffer), capacity);
        EXPECT_EQ(object->bytesUsed() - empty, sampleBytes);
    });
    delete player;
}

} // namespace
} // namespace coreplayer::test
