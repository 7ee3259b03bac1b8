#include "tools/qvxrun/AudioOption.h"

#include "platform/audioqueue/AudioBackEnd.h"

namespace coreplayer {

bool parseAudioOption(const char* value, std::string& out, std::string& error)
{
    platform::AudioBackEndChoice choice;
    if (!platform::AudioBackEnd::parse(value, choice)) {
        error = std::string("bad audio output (sdl, null or FILE.wav): ") + value;
        return false;
    }
    out = value;
    return true;
}

void selectAudioOutput(const std::string& option, bool window)
{
    platform::AudioBackEndChoice choice;
    if (option.empty() || !platform::AudioBackEnd::parse(option, choice))
        choice.kind = window ? platform::AudioBackEndKind::Sdl : platform::AudioBackEndKind::Null;
    platform::AudioBackEnd::select(choice);
}

} // namespace coreplayer
