#include "platform/audioqueue/AudioBackEnd.h"

#include "base/Clock.h"
#include "platform/audioqueue/WavFileSink.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace platform {

namespace {
struct BackEndState {
    std::mutex mutex;
    AudioBackEndChoice choice;
    const base::Clock* clock = nullptr;
    std::string failingOperation;
    int32_t failingStatus = 0;
};
BackEndState& state()
{
    static BackEndState s;
    return s;
}
}

void AudioBackEnd::select(const AudioBackEndChoice& choice)
{
    std::lock_guard<std::mutex> hold(state().mutex);
    state().choice = choice;
}

bool AudioBackEnd::selectOutput(const AudioBackEndChoice& choice, std::string& reason)
{
    if (choice.kind == AudioBackEndKind::WavFile && !WavFileSink::prepare(choice.path, reason))
        return false;
    select(choice);
    return true;
}

AudioBackEndChoice AudioBackEnd::selected()
{
    std::lock_guard<std::mutex> hold(state().mutex);
    return state().choice;
}

void AudioBackEnd::setClock(const base::Clock* clock)
{
    std::lock_guard<std::mutex> hold(state().mutex);
    state().clock = clock;
}

const base::Clock& AudioBackEnd::clock()
{
    std::lock_guard<std::mutex> hold(state().mutex);
    return state().clock ? *state().clock : base::Clock::system();
}

void AudioBackEnd::failNext(const char* operation, int32_t status)
{
    std::lock_guard<std::mutex> hold(state().mutex);
    state().failingOperation = operation;
    state().failingStatus = status;
}

bool AudioBackEnd::takeFailure(const char* operation, int32_t& status)
{
    std::lock_guard<std::mutex> hold(state().mutex);
    if (state().failingOperation.empty() || state().failingOperation != operation)
        return false;
    state().failingOperation.clear();
    status = state().failingStatus;
    return true;
}

bool AudioBackEnd::parse(const std::string& text, AudioBackEndChoice& choice)
{
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower == "sdl") {
        choice = {AudioBackEndKind::Sdl, {}};
        return true;
    }
    if (lower == "null") {
        choice = {AudioBackEndKind::Null, {}};
        return true;
    }
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".wav") == 0) {
        choice = {AudioBackEndKind::WavFile, text};
        return true;
    }
    return false;
}

} // namespace platform
