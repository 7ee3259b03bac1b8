#pragma once
// The process's choice of where queued audio goes, made by the runner before
// the first queue opens: an SDL2 device, a WAV file or nothing. The file and
// null sinks play on the chosen clock (a manual clock in headless runs).
// When the SDL device cannot be opened the queue falls back to the null
// sink, so sounds still advance and complete.

#include <cstdint>
#include <string>

namespace base { class Clock; }

namespace platform {

enum class AudioBackEndKind { Null, WavFile, Sdl };

struct AudioBackEndChoice {
    AudioBackEndKind kind = AudioBackEndKind::Null;
    // The WAV file of the file sink; made (truncated) by selectOutput, or
    // else when the first queue opens, and appended to by every later
    // queue of the process.
    std::string path;
};

class AudioBackEnd {
public:
    static void select(const AudioBackEndChoice& choice);
    // select, and for a WAV file the file made now (WavFileSink::prepare),
    // so that a run in which nothing plays still leaves a valid one; false
    // with the reason when it cannot be written (nothing is selected then).
    static bool selectOutput(const AudioBackEndChoice& choice, std::string& reason);
    static AudioBackEndChoice selected();
    // The host clock (null: the system clock). Not owned.
    static void setClock(const base::Clock* clock);
    static const base::Clock& clock();

    // Test hook: the next call of the named operation ("AudioQueueNewOutput"
    // or "AudioQueueStart") fails with 'status'.
    static void failNext(const char* operation, int32_t status);
    // True once, when the named operation is to fail now; its status in 'status'.
    static bool takeFailure(const char* operation, int32_t& status);

    // Parses "sdl", "null" or a path ending in ".wav" (case ignored).
    static bool parse(const std::string& text, AudioBackEndChoice& choice);
};

} // namespace platform
