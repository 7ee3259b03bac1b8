#pragma once
// What the first payload bytes of a tag say, as a KMX file has them. Every
// test looks at the data size first: a short payload is never read past its
// used part (the zero word after it aside).
//
// Audio: high nibble of byte 0 the sound format (10 AAC; byte 1 the AAC
// packet type, 0 a sequence header). Video: high nibble of byte 0 the frame
// type (1 keyframe, 2 inter, 3 disposable inter, 5 info or command, byte 1
// the command), low nibble the codec id (7 AVC; byte 1 the AVC packet type,
// 0 sequence header, 1 coded frame, 2 end of sequence; bytes 2 to 4 a
// signed 24-bit composition offset).

#include "media/stream/tags/KmxTag.h"

#include <memory>

namespace media::stream {

constexpr int kSoundFormatAac = 10;
constexpr int kCodecAvc = 7;
constexpr int kFrameKey = 1;
constexpr int kFrameInter = 2;
constexpr int kFrameCommand = 5;
constexpr uint8_t kAvcSequenceHeader = 0;
constexpr uint8_t kAvcCodedFrame = 1;
constexpr uint8_t kAvcEndOfSequence = 2;

inline bool isAudioTag(const KmxTag& tag) { return tag.trackIndex() == KmxTag::kAudioTrack; }
inline bool isVideoTag(const KmxTag& tag) { return tag.trackIndex() == KmxTag::kVideoTrack; }

// The frame type of a non-empty video tag, else 0.
inline int frameType(const KmxTag& tag) { return isVideoTag(tag) && tag.dataSize() >= 1 ? tag.data()[0] >> 4 : 0; }

inline bool isKeyframe(const KmxTag& tag) { return frameType(tag) == kFrameKey; }

inline bool isCommandFrame(const KmxTag& tag) { return tag.dataSize() >= 2 && frameType(tag) == kFrameCommand; }

// The command of a command frame (byte 1); -1 for other tags.
inline int commandOf(const KmxTag& tag) { return isCommandFrame(tag) ? tag.data()[1] : -1; }

// The AVC packet type of an AVC video tag of at least 2 bytes, else -1.
inline int avcPacketType(const KmxTag& tag)
{
    return isVideoTag(tag) && tag.dataSize() >= 2 && (tag.data()[0] & 0x0F) == kCodecAvc ? tag.data()[1] : -1;
}

inline bool isAvcSequenceHeader(const KmxTag& tag) { return avcPacketType(tag) == kAvcSequenceHeader && frameType(tag) != kFrameCommand; }

// A sequence header or an end of sequence.
inline bool isAvcConfiguration(const KmxTag& tag)
{
    const int type = avcPacketType(tag);
    return type == kAvcSequenceHeader || type == kAvcEndOfSequence;
}

inline bool isAacSequenceHeader(const KmxTag& tag)
{
    return isAudioTag(tag) && tag.dataSize() >= 2 && (tag.data()[0] >> 4) == kSoundFormatAac && tag.data()[1] == 0;
}

// The video command frame that carries timestamp 1 (the server's marker
// before the first frame of a play); it does not count as media.
inline bool isTimestampOneCommand(const KmxTag& tag) { return frameType(tag) == kFrameCommand && tag.timestamp() == 1; }

// The signed 24-bit composition offset of an AVC video tag, else 0.
inline int32_t compositionOffset(const KmxTag& tag)
{
    if (avcPacketType(tag) < 0)
        return 0;
    const uint8_t* p = tag.data() + 2;
    const int32_t raw = int32_t(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    return raw >= 0x800000 ? raw - 0x1000000 : raw;
}

// Writes the offset's low 24 bits into an AVC tag of at least 5 bytes;
// shorter tags have no room for it and stay as they are.
inline void setCompositionOffset(KmxTag& tag, uint32_t offset)
{
    if (avcPacketType(tag) < 0 || tag.dataSize() < 5)
        return;
    uint8_t* p = tag.data() + 2;
    p[0] = uint8_t(offset >> 16);
    p[1] = uint8_t(offset >> 8);
    p[2] = uint8_t(offset);
}

// The timestamp plus, for AVC video, the composition offset (32-bit
// wrapping, as times are).
inline uint32_t compositionTime(const KmxTag& tag) { return tag.timestamp() + uint32_t(compositionOffset(tag)); }

// The 6-byte AVC end-of-sequence video tag (a keyframe of packet type 2)
// at 'time' on 'streamId'.
inline std::unique_ptr<KmxTag> makeAvcEndOfSequence(uint32_t time, uint32_t streamId)
{
    static constexpr uint8_t kPayload[] = { 0x10 | kCodecAvc, kAvcEndOfSequence, 0, 0, 0, 0 };
    auto end = std::make_unique<KmxTag>(uint32_t(sizeof kPayload));
    end->setKind(KmxTag::kVideo);
    (void)end->append(kPayload, uint32_t(sizeof kPayload));
    end->setTimestamp(time);
    end->setStreamId(streamId);
    return end;
}

}
