// Outside bytes as the WAV file of the microphone's file source: the
// reader either refuses them with a reason or answers samples that the
// bytes can hold (two bytes per sample and channel).

#include "platform/audioqueue/PlatformMicrophone.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::WavSamples out;
    std::string reason;
    const bool ok = platform::readWavSamples(data, size, out, reason);
    if (ok != reason.empty())
        std::abort();
    if (ok && (out.samples.size() * 2 > size || out.sampleRate < 1000 || out.sampleRate > 192000))
        std::abort();
    if (!ok && !out.samples.empty())
        std::abort();
    return 0;
}
