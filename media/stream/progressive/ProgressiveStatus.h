#pragma once
// The status bits of a progressive source. 0x01 and 0x04 are the main
// thread's requests the worker clears; the worker sets the others and the
// main thread's status step takes and clears them.

#include <cstdint>

namespace media::stream {

enum ProgressiveStatusBit : uint32_t {
    kOpenLocalFile = 0x001,
    kKeptAcrossLocalRequest = 0x002,
    kSeekRequested = 0x004,
    kPlayStart = 0x008,
    kEndOfData = 0x010,
    kStreamNotFound = 0x020,
    kSeekInvalidTime = 0x040,
    kSeekNotify = 0x080,
    kFileStructureInvalid = 0x100,
    kNoSupportedTrack = 0x200,
    kPlatformHandOver = 0x400,
};

// The container the first bytes showed.
enum class DetectedFormat : uint8_t { Unknown = 0, Kmx = 1, Mp4 = 2 };

} // namespace media::stream
