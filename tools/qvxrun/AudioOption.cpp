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

bool selectAudioOutput(const std::string& option, bool window, std::string& error)
{
    platform::AudioBackEndChoice choice;
    if (option.empty() || !platform::AudioBackEnd::parse(option, choice))
        choice.kind = window ? platform::AudioBackEndKind::Sdl : platform::AudioBackEndKind::Null;
    std::string reason;
    if (platform::AudioBackEnd::selectOutput(choice, reason))
        return true;
    error = choice.path + ": cannot write: " + reason;
    return false;
}

} // namespace coreplayer
