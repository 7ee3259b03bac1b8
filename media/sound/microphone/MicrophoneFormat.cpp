#include "media/sound/microphone/MicrophoneFormat.h"

#include "base/text/strings/CStringUtils.h"
#include "media/sound/SoundFormat.h"

namespace media {

namespace {

constexpr int32_t kTableRates[4] = { 5512, 11025, 22050, 44100 };

} // namespace

int32_t MicrophoneFormat::mapRate(int32_t kHz)
{
    if (kHz <= 5)
        return 5;
    if (kHz <= 8)
        return 8;
    if (kHz <= 11)
        return 11;
    if (kHz <= 16)
        return 16;
    if (kHz <= 22)
        return 22;
    return 44;
}

uint8_t MicrophoneFormat::nellymoserByte(int32_t kHz)
{
    switch (mapRate(kHz)) {
    case 5:
        return 0x62;
    case 8:
        return 0x52;
    case 11:
        return 0x66;
    case 16:
        return 0x42;
    case 22:
        return 0x6A;
    default:
        return 0x6E;
    }
}

uint8_t MicrophoneFormat::formatByte(MicrophoneCodec codec, int32_t kHz)
{
    switch (codec) {
    case MicrophoneCodec::Speex:
        return kSpeex;
    case MicrophoneCodec::Pcma:
        return kAlaw;
    case MicrophoneCodec::Pcmu:
        return kUlaw;
    case MicrophoneCodec::Nellymoser:
        break;
    }
    return nellymoserByte(kHz);
}

int32_t MicrophoneFormat::sampleRate(uint8_t formatByte)
{
    switch (SoundCodec(codecOf(formatByte))) {
    case SoundCodec::Nellymoser8k:
    case SoundCodec::G711ALaw:
    case SoundCodec::G711MuLaw:
        return 8000;
    case SoundCodec::Nellymoser16k:
    case SoundCodec::Speex:
        return 16000;
    default:
        return kTableRates[(formatByte >> 2) & 3];
    }
}

int32_t MicrophoneFormat::frameSamples(uint8_t formatByte, int32_t framesPerPacket, int32_t rateKHz)
{
    switch (SoundCodec(codecOf(formatByte))) {
    case SoundCodec::Nellymoser16k:
        return 768;
    case SoundCodec::Nellymoser8k:
        return 256;
    case SoundCodec::Nellymoser:
        return 256 << ((formatByte >> 2) & 3);
    case SoundCodec::G711ALaw:
    case SoundCodec::G711MuLaw:
        return 80 * framesPerPacket;
    case SoundCodec::Speex:
        return (rateKHz < 9 ? 160 : 320) * framesPerPacket;
    default:
        return 0;
    }
}

int32_t MicrophoneFormat::openedRate(uint8_t formatByte, int32_t rateKHz)
{
    switch (SoundCodec(codecOf(formatByte))) {
    case SoundCodec::Nellymoser16k:
        return 16;
    case SoundCodec::Nellymoser8k:
    case SoundCodec::G711ALaw:
    case SoundCodec::G711MuLaw:
        return 8;
    case SoundCodec::Speex:
        return rateKHz < 9 ? 8 : 16;
    default:
        return kTableRates[(formatByte >> 2) & 3] / 1000;
    }
}

bool MicrophoneFormat::parseCodec(std::string_view name, MicrophoneCodec& codec)
{
    static constexpr struct {
        const char* name;
        MicrophoneCodec codec;
    } kNames[] = {
        { "nellymoser", MicrophoneCodec::Nellymoser },
        { "speex", MicrophoneCodec::Speex },
        { "pcma", MicrophoneCodec::Pcma },
        { "pcmu", MicrophoneCodec::Pcmu },
    };
    for (const auto& entry : kNames) {
        if (base::equalsNoCaseASCII(name, entry.name)) {
            codec = entry.codec;
            return true;
        }
    }
    return false;
}

const char* MicrophoneFormat::codecName(MicrophoneCodec codec)
{
    switch (codec) {
    case MicrophoneCodec::Speex:
        return "speex";
    case MicrophoneCodec::Pcma:
        return "pcma";
    case MicrophoneCodec::Pcmu:
        return "pcmu";
    case MicrophoneCodec::Nellymoser:
        break;
    }
    return "nellymoser";
}

} // namespace media
