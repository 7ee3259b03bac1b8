/*
 * Builds the whole 44-byte header and the samples in memory through helpers that append
 * little-endian fields, so the order of the calls is the layout of the file, then writes it in one
 * call.
 */
#include "tools/soundprobe/WavFile.h"

#include "base/WholeFile.h"

namespace media::soundprobe {

namespace {

void putU16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    putU16(out, v & 0xFFFF);
    putU16(out, v >> 16);
}

void putTag(std::vector<uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

bool writeWav16(const std::string& path, const std::vector<int16_t>& samples, int32_t sampleRate, int32_t channels, std::string& reason)
{
    const uint64_t dataBytes = uint64_t(samples.size()) * 2;
    // The RIFF size field counts what follows its own 8 bytes, 36 header bytes plus the data, and
    // has to fit in 32 bits. Two samples give 4 data bytes, a field of 40 and a file of 48.
    if (dataBytes > UINT32_MAX - 36 || channels < 1) {
        reason = channels < 1 ? "no channels" : "too many samples for a WAV file";
        return false;
    }
    std::vector<uint8_t> file;
    file.reserve(44 + size_t(dataBytes));
    putTag(file, "RIFF");
    putU32(file, uint32_t(36 + dataBytes));
    putTag(file, "WAVE");
    putTag(file, "fmt ");
    putU32(file, 16);
    putU16(file, 1);
    putU16(file, uint32_t(channels));
    putU32(file, uint32_t(sampleRate));
    // Bytes a second: 44100 Hz in stereo gives 176400.
    putU32(file, uint32_t(sampleRate) * uint32_t(channels) * 2);
    putU16(file, uint32_t(channels) * 2);
    putU16(file, 16);
    putTag(file, "data");
    putU32(file, uint32_t(dataBytes));
    for (int16_t s : samples)
        putU16(file, uint16_t(s));
    return base::writeWholeFile(path, file.data(), file.size(), reason);
}

} // namespace media::soundprobe
