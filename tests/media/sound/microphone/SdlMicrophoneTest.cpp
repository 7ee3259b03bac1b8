// The SDL2 capture input over SDL's disk driver, in a process of its own
// (SDL's audio state is process-wide): with SDL_DISKAUDIOFILEIN holding
// the samples of a WAV file, the capture thread codes exactly the packets
// the file source gives for that file.

#include "media/sound/microphone/CoreMicrophone.h"

#include "base/Clock.h"
#include "media/sound/microphone/MicrophoneManager.h"
#include "platform/audioqueue/PlatformMicrophone.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace media::test {
namespace {

std::string tempPath(const std::string& name)
{
    return qx::test::temporaryPath("sdl-mic-" + std::to_string(::getpid()) + "-" + name);
}

class Collector final : public MicrophoneConsumer {
public:
    int32_t sinkCount() override { return 1; }
    bool wantsSamples() override { return false; }
    void markActivity() override { }
    void deliver(VoicePacket packet, uint32_t) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_packets.push_back(std::vector<uint8_t>(packet.data(), packet.data() + packet.dataSize));
    }
    std::vector<std::vector<uint8_t>> packets()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_packets;
    }

private:
    std::mutex m_lock;
    std::vector<std::vector<uint8_t>> m_packets;
};

// The packets of 'codec' for the selected source; 'threaded' runs the
// capture thread on the system clock until 'count' packets came, else the
// loop runs here on a manual clock to the file's end.
std::vector<std::vector<uint8_t>> capture(const platform::MicrophoneSourceChoice& source, const char* codec, bool threaded,
                                          size_t count)
{
    platform::MicrophoneSources::select(source);
    base::ManualClock manual(1000000000ull);
    MicrophoneManager::Host host;
    host.clock = threaded ? &base::Clock::system() : &manual;
    MicrophoneManager manager(std::move(host));
    CoreMicrophone& mic = *manager.microphone(0, 50, false);
    EXPECT_FALSE(mic.setCodec(codec));
    mic.setFramesPerPacket(2);
    mic.setSilenceLevel(0, 2000);
    Collector collector;
    mic.addConsumer(&collector);
    if (threaded) {
        mic.updateCapture(false);
        for (int i = 0; i < 5000 && collector.packets().size() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        mic.removeConsumer(&collector);
        mic.updateCapture(false);
        EXPECT_FALSE(mic.capturing());
    } else {
        EXPECT_TRUE(mic.beginCapture());
        while (true) {
            manual.advanceMillis(40);
            if (mic.captureStep() != CoreMicrophone::Step::Frame)
                break;
        }
        mic.endCapture();
        mic.removeConsumer(&collector);
    }
    platform::MicrophoneSources::select({ platform::MicrophoneSourceKind::None, std::string() });
    return collector.packets();
}

TEST(SdlMicrophone, TheDiskDriverGivesTheFileSourcesPackets)
{
    const std::string raw = tempPath("in.raw");
    const std::string wav = tempPath("in.wav");
    ASSERT_EQ(qx::test::shell(("sox -R -n -r 8000 -c 1 -b 16 -e signed -t raw " + raw + " synth 1.5 sine 440 vol 0.5").c_str()), 0);
    ASSERT_EQ(qx::test::shell(("sox -r 8000 -c 1 -b 16 -e signed -t raw " + raw + " " + wav).c_str()), 0);

    for (const char* codec : { "pcmu", "nellymoser" }) {
        const std::vector<std::vector<uint8_t>> fromFile = capture({ platform::MicrophoneSourceKind::WavFile, wav }, codec, false, 0);
        ASSERT_GT(fromFile.size(), 40u) << codec;
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILEIN", raw.c_str(), 1);
        const std::vector<std::vector<uint8_t>> fromSdl = capture({ platform::MicrophoneSourceKind::Sdl, std::string() }, codec, true,
                                                                  fromFile.size());
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILEIN");
        // After the file the disk driver reads silence: only the file's
        // share is compared.
        ASSERT_GE(fromSdl.size(), fromFile.size()) << codec;
        for (size_t i = 0; i < fromFile.size(); ++i)
            ASSERT_EQ(fromSdl[i], fromFile[i]) << codec << " packet " << i;
    }
    std::remove(raw.c_str());
    std::remove(wav.c_str());
}

} // namespace
} // namespace media::test
