#pragma once
// The process's microphone as a 3 s 440 Hz tone that sox writes into the
// test's folder, for as long as this lives; then no microphone, no audio
// clock and no file. The test paces it with the player's clock
// (platform::AudioBackEnd::setClock) once it has one.

#include "platform/audioqueue/AudioBackEnd.h"
#include "platform/audioqueue/PlatformMicrophone.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <cstdio>
#include <string>

namespace connectiontest {

class WavMicrophone {
public:
    explicit WavMicrophone(const char* name)
        : m_path(qx::test::temporaryPath(name))
        , m_made(qx::test::shell(("sox -R -n -r 44100 -c 1 -b 16 " + m_path + " synth 3 sine 440 vol 0.5").c_str()) == 0)
    {
        platform::MicrophoneSources::select({platform::MicrophoneSourceKind::WavFile, m_path});
    }
    ~WavMicrophone()
    {
        platform::AudioBackEnd::setClock(nullptr);
        platform::MicrophoneSources::select({platform::MicrophoneSourceKind::None, std::string()});
        std::remove(m_path.c_str());
    }
    WavMicrophone(const WavMicrophone&) = delete;
    WavMicrophone& operator=(const WavMicrophone&) = delete;

    // Whether sox wrote the file.
    bool made() const { return m_made; }

private:
    std::string m_path;
    bool m_made;
};

} // namespace connectiontest
