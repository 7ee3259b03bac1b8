// The pull: a mixed buffer from every channel's next chunk.

#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "media/sound/SoundDef.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/SoundVersionRules.h"
#include "media/sound/decoders/SoundDecoder.h"
#include "media/sound/mixer/SoundMix.h"
#include "media/sound/mixer/SoundSampleOps.h"

#include <algorithm>
#include <cstring>

namespace media {

namespace {
// MP3 and frame decoders report these when they can give no more now.
constexpr int32_t kDecoderStopped = 3;
constexpr int32_t kDecoderZeroed = 4;

// Offsets count frames of the given format, so the fills pass the sound's own format: its chunk is
// still unconverted when they run.
uint8_t* at(uint8_t* chunk, int32_t frames, uint32_t format)
{
    return chunk + size_t(frames) * size_t(SoundFormat::frameSize(format));
}

// Silence after the 'done' frames a fill produced; a muted player's chunk
// is silent throughout (its sound still advanced).
void finishChunk(const CSoundChannel& c, uint32_t own, uint8_t* chunk, int32_t done, int32_t frames)
{
    // fillSilence ignores a count of zero or less, so a chunk filled to its end passes through
    // untouched.
    fillSilence(own, at(chunk, done, own), frames - done);
    if (c.player && c.player->soundMuted())
        fillSilence(own, chunk, frames);
}
}

void SoundMix::fillBuffer(int32_t index, bool silence)
{
    // Held through submitBuffer as well, so the platform hooks called here run with the sound lock
    // taken.
    KKgc::PlatformCriticalSectionLock lock(m_owner->soundLock());
    if (index < 0 || index >= kMaxBuffers)
        return;
    // Reports the buffer's previous round before anything refills it: script and stream fills
    // reset mixedIn[index], so a later report would meet the new round's counts. It also precedes
    // the test for a missing buffer, so a freed slot still has its time reported and cleared.
    if (m_playTime[size_t(index)] != 0) {
        for (CSoundChannel* c = m_head; c; c = c->next)
            c->bufferPlayed(index, m_playTime[size_t(index)]);
        m_playTime[size_t(index)] = 0;
    }
    if (!m_buffers[size_t(index)])
        return;
    BufferRecord& r = m_records[size_t(index)];
    beginFill(&r);
    if (silence)
        fillSilence(m_format, r.data, m_framesPerBuffer);
    else
        mix(index);
    // Set ahead of the hook, so submitBuffer already meets the record as queued.
    r.queued = 1;
    submitBuffer(&r);
}

void SoundMix::mix(int32_t index)
{
    const uint8_t* chunks[kMaxChannels];
    int32_t count = 0;
    bool quiet = true;
    // next is read after the body has run, so a channel that a stream's pull links at the tail is
    // still reached in this mix.
    for (CSoundChannel* c = m_head; c; c = c->next) {
        if (c->startPending) {
            // A pending channel gives no samples yet, but it breaks the run of quiet mixes, so
            // waiting for its data does not count as idling.
            quiet = false;
            continue;
        }
        if (c->stopping || !c->def || (c->player && c->player->soundSuspended()))
            continue;
        // Only a stream with drained set leaves the mix quiet; an event or script sound that gets
        // this far makes it count as active, even at volume zero.
        quiet = quiet && c->pull && c->drained;
        const bool heard = m_scratchNext < kMaxChannels;
        if (heard && m_spectrumWanted)
            m_spectrumOwners[size_t(m_scratchNext)].store(c->ownerTag, std::memory_order_relaxed);
        uint8_t* chunk = nextScratch();
        const uint32_t own = c->def->format & 0xF;
        // Each step of rateShift halves the frames: a buffer of 2048 frames at 44k and a shift of
        // 1 decode 1024.
        const int32_t frames = m_frames44PerBuffer >> SoundFormat::rateShift(own);
        fillChannel(*c, chunk, frames, index);
        int32_t outFrames = frames;
        if ((own & 0xF) != (m_format & 0xF))
            outFrames = convertChunk(chunk, frames, own, m_format, c->prevFrame, c->havePrevFrame);
        else {
            // Nothing to convert, yet the last frame is kept just as convertChunk keeps it, so a
            // later chunk that needs its rate doubled has a neighbour to blend from.
            c->havePrevFrame = true;
            if (frames > 0)
                std::memcpy(c->prevFrame, at(chunk, frames - 1, own), size_t(SoundFormat::frameSize(own)));
        }
        if (c->envelope && c->envelope->pointCount)
            applyEnvelope(m_format, chunk, m_frames44PerBuffer, c->envelopePosition, *c->envelope);
        // Counted in 44k frames whatever the output rate, and moved on by a whole buffer even when
        // no envelope was applied.
        c->envelopePosition += m_frames44PerBuffer;
        // applyXform and measurePeaks take 16-bit samples, so an 8-bit output skips both. Peaks
        // are taken after the transform and so describe what enters the sum.
        if (SoundFormat::is16Bit(m_format)) {
            const SoundXform xform = channelXform(*c);
            if (!isIdentity(xform))
                applyXform(m_format, reinterpret_cast<int16_t*>(chunk), outFrames, xform);
            if (c->measurePeaks)
                measurePeaks(m_format, reinterpret_cast<const int16_t*>(chunk), outFrames, c->leftPeak, c->rightPeak);
        }
        if (heard)
            chunks[count++] = chunk;
    }
    m_idleMixes = quiet ? m_idleMixes + 1 : 0;

    uint8_t* out = m_buffers[size_t(index)].get();
    const int32_t samples = m_framesPerBuffer * SoundFormat::channels(m_format);
    sumChunks(m_format, out, samples, chunks, count, m_accumulator.data());
    if (m_spectrumWanted && SoundFormat::is16Bit(m_format)) {
        const auto* s = reinterpret_cast<const int16_t*>(out);
        const bool stereo = SoundFormat::isStereo(m_format);
        // Frames past the end of a short buffer, and the whole snapshot when no chunk was mixed,
        // become 0. A mono mix stores the same sample on both sides.
        for (int32_t i = 0; i < kSpectrumFrames; ++i) {
            const bool inside = count > 0 && i < m_framesPerBuffer;
            m_spectrumLeft[size_t(i)].store(inside ? s[stereo ? 2 * i : i] : int16_t(0), std::memory_order_relaxed);
            m_spectrumRight[size_t(i)].store(inside ? s[stereo ? 2 * i + 1 : i] : int16_t(0), std::memory_order_relaxed);
        }
        for (int32_t i = count; i < kMaxChannels; ++i)
            m_spectrumOwners[size_t(i)].store(0, std::memory_order_relaxed);
    }
    m_scratchNext = 0;
}

// A channel's own transform takes precedence over its node's chain. When chainSoundXform answers
// false the player's transform stands alone, and without a player that is a default SoundXform.
SoundXform SoundMix::channelXform(const CSoundChannel& c) const
{
    const SoundXform global = c.player ? c.player->globalSoundXform() : SoundXform {};
    SoundXform result;
    if (c.transform) {
        // A script channel's own transform comes after the player's; any
        // other channel's (a timeline sound's, a stream's) is its clip's.
        if (c.scriptChannel) {
            combineXform(result, global, *c.transform);
            return result;
        }
        return clipUnderPlayer(*c.transform, global);
    }
    if (c.transformNode && c.transformNode->chainSoundXform(result))
        return clipUnderPlayer(result, global);
    return global;
}

void SoundMix::fillChannel(CSoundChannel& c, uint8_t* chunk, int32_t frames, int32_t index)
{
    // Tested first, so a channel with both a pull and a scriptChannel is filled as a stream.
    if (c.pull)
        fillStream(c, chunk, frames, index);
    else if (c.scriptChannel)
        fillScriptSound(c, chunk, frames, index);
    else
        fillEventSound(c, chunk, frames);
}

void SoundMix::fillEventSound(CSoundChannel& c, uint8_t* chunk, int32_t frames)
{
    const uint32_t own = c.def->format & 0xF;
    int32_t done = 0;
    // startDelay is in 44k frames. With 3000 left, a shift of 1 and 1024 frames to fill, the whole
    // chunk is silent and 3000 - 2048 = 952 remain; the next chunk starts with 476 silent frames
    // and then decodes.
    if (c.startDelay > 0) {
        const int32_t shift = SoundFormat::rateShift(own);
        done = std::min(frames, c.startDelay >> shift);
        fillSilence(own, chunk, done);
        c.startDelay = done < frames ? 0 : c.startDelay - (done << shift);
    }
    while (done < frames) {
        const int32_t n = std::min(frames - done, c.end - c.position);
        if (n < 0)
            break;
        if (n == 0) {
            // Reaching the end uses up one loop: with loops at 2 the first end leaves 1 and starts
            // again from inPoint, the second leaves 0 and stops the channel. A value of 1 or less
            // plays once.
            if (--c.loops <= 0) {
                if (c.completionDef && c.completionDef->completion)
                    c.completed = true;
                fillSilence(own, at(chunk, done, own), frames - done);
                done = frames;
                c.stopping = true;
                break;
            }
            c.position = c.inPoint >> SoundFormat::rateShift(own);
            restartDecoder(c);
            continue;
        }
        const int32_t got = std::clamp(c.decoder->decode(reinterpret_cast<int16_t*>(at(chunk, done, own)), n, 0), 0, n);
        // A decoder that falls short leaves silence; the sound still moves on.
        fillSilence(own, at(chunk, done + got, own), n - got);
        // Advances by the frames asked for rather than those decoded, so the sound keeps time with
        // the output and the loop ends even if the decoder gives nothing.
        c.position += n;
        done += n;
        if (c.positionListener)
            c.positionListener->setSoundPosition(c.position << SoundFormat::rateShift(own));
    }
    finishChunk(c, own, chunk, done, frames);
}

// Unlike in fillEventSound, position follows the frames really decoded, so missing data delays the
// sound instead of skipping part of it. mixedIn[index] collects this buffer's decoded frames in
// 44k units.
void SoundMix::fillScriptSound(CSoundChannel& c, uint8_t* chunk, int32_t frames, int32_t index)
{
    SoundDef& def = *c.def;
    const uint32_t own = def.format & 0xF;
    const int32_t shift = SoundFormat::rateShift(own);
    c.mixedIn[index] = 0;
    int32_t done = 0;
    while (done < frames) {
        const int32_t n = std::min(frames - done, c.end - c.position);
        if (n < 0)
            break;
        int32_t decoded = 0;
        if (n > 0 && (!def.starved || def.loadedCompletely)) {
            decoded = std::clamp(c.decoder->decode(reinterpret_cast<int16_t*>(at(chunk, done, own)), n, 0), 0, n);
            // With one of these two statuses the chunk ends here without using up a loop or
            // marking the definition starved, and the next pull tries the decoder again.
            if (decoded == 0) {
                const int32_t status = c.decoder->status();
                if (status == kDecoderStopped || status == kDecoderZeroed)
                    break;
            }
        }
        c.mixedIn[index] += decoded << shift;
        if (n > 0 && decoded == n) {
            c.position += n;
            done += n;
            continue;
        }
        if (!def.loadedCompletely) {
            // Still loading: silence until more data comes.
            def.starved = true;
            c.position += decoded;
            done += decoded;
            break;
        }
        // Everything is loaded, so a short decode, or n == 0 at the end, closes one pass over the
        // sound.
        c.position += decoded;
        done += decoded;
        if (--c.loops <= 0) {
            // A ScriptSound source whose decoder status is still 0 keeps its channel after the
            // loops run out; just this chunk ends in silence.
            const bool sourceRuns = SoundFormat::codec(def.format) == SoundCodec::ScriptSound && c.decoder->status() == 0;
            if (!sourceRuns) {
                c.completed = true;
                c.stopping = true;
            }
            break;
        }
        // For these versions a new pass counts from zero. All buffers are cleared together, or
        // frames mixed in the previous pass would be added to the new one.
        if (versions::countsMixedFrames(c.contentVersion)) {
            std::fill(std::begin(c.mixedIn), std::end(c.mixedIn), 0);
            c.playedFrames = 0;
            c.lastPlayedFrames = 0;
        }
        c.position = c.inPoint >> shift;
        restartDecoder(c);
    }
    finishChunk(c, own, chunk, done, frames);
}

// Alternates between decoding what is left of the current block and calling pull for more.
// blockRemaining counts the frames still owed in the sound's own rate and stays in the channel, so
// a block may span several buffers.
void SoundMix::fillStream(CSoundChannel& c, uint8_t* chunk, int32_t frames, int32_t index)
{
    SoundDef& def = *c.def;
    const uint32_t own = def.format & 0xF;
    const int32_t shift = SoundFormat::rateShift(own);
    c.mixedIn[index] = 0;
    // Allowance of successful pulls before the first decode: a latencySeek of 2000 with 500
    // samples per block gives 4 + 8 = 12.
    int32_t budget = def.samplesPerBlock != 0 ? def.latencySeek / def.samplesPerBlock + 8 : def.latencySeek + 1;
    int32_t done = 0;
    while (done < frames) {
        const int32_t m = std::min(frames - done, c.blockRemaining);
        if (m >= 1) {
            int32_t decoded;
            if (c.silentBlock || !c.decoder) {
                fillSilence(own, at(chunk, done, own), m);
                decoded = m;
            } else {
                decoded = std::clamp(c.decoder->decode(reinterpret_cast<int16_t*>(at(chunk, done, own)), m, 0), 0, m);
            }
            if (decoded == 0 && c.sourceDry)
                break;
            if (decoded == 0 && budget <= 0) {
                fillSilence(own, at(chunk, done, own), m);
                done += m;
                break;
            }
            if (decoded > 0 && decoded < m && def.samplesPerBlock == 0 && !c.sourceDry)
                c.decoder->restart(&def);
            // Frames played while the source is dry, such as filler silence, are not counted as
            // stream progress.
            if (!c.sourceDry)
                c.mixedIn[index] += decoded << shift;
            done += decoded;
            c.blockRemaining -= decoded;
            budget = 32;
            if (decoded >= 1)
                continue;
        }
        // Tells the pull how far into this buffer, in 44k frames, its data will begin, so it must
        // be set before the call.
        c.pullOffset = done << shift;
        const int32_t r = c.pull(&c);
        c.sourceDry = r != 1;
        if (r == 1) {
            c.drained = false;
            --budget;
        }
        if (c.blockRemaining < 1) {
            if (c.seekPending) {
                c.seekPending = false;
                // A negative adjustment becomes leading silence: -300 yields a silent block of 300
                // frames. Otherwise blockRemaining stays below 1 and the test at the bottom ends
                // the chunk.
                if (c.seekAdjust < 0) {
                    c.blockRemaining = -c.seekAdjust;
                    c.seekAdjust = 0;
                }
            } else {
                // The pull left no block, so one block's length of silence stands in for it.
                c.blockRemaining = def.sampleCount;
                if (c.blockRemaining <= 0)
                    break;
            }
            c.silentBlock = true;
        } else {
            c.silentBlock = false;
            if (r == 1 && c.positionListener)
                c.positionListener->setSoundPosition(c.position << shift);
        }
        // A source that never fills a block ends the chunk once the budget is spent.
        if (c.blockRemaining < 1 || (r != 1 && budget <= 0))
            break;
    }
    finishChunk(c, own, chunk, done, frames);
    // Runs once, on the first chunk after the flag was set. The gain climbs from 0 to full (32768)
    // over 11025 frames at 44k, or over the buffer if that is shorter. applyEnvelope expects 44k
    // frames, hence the shift.
    if (c.fadeIn) {
        c.fadeIn = false;
        const SoundEnvelopePoint points[2] = {{0, 0, 0}, {std::min(m_frames44PerBuffer, 11025), 32768, 32768}};
        const SoundEnvelope fade {2, points};
        applyEnvelope(own, chunk, frames << shift, 0, fade);
    }
    // Asked after the chunk is filled, so the samples decoded above are still mixed; the stopping
    // flag takes effect from the next mix.
    if (c.timeline && c.timeline->soundStreamEnded()) {
        c.stopping = true;
        c.completed = true;
    }
}

} // namespace media
