#pragma once
// The platform player's http and https inputs for a stage video plane or
// a video texture: each URL the player opens (the movie, a playlist, every
// segment it names) is first put to the player's URL security check for
// the stream that plays, on the player's thread, and only when allowed is
// it read (HttpMediaInputs). open() runs on the platform player's own
// thread: it leaves its question for service(), run on the player's
// thread each frame, and waits, at most kDecisionWaitMs, for the answer. A
// refusal, or no answer in time, opens nothing. A redirect is followed
// when the player's redirect rules admit its target (RedirectChain: a web
// URL, no loop, at most 20, not into this machine's network from outside
// it), and the target is put to the check in turn.
//
// closeAll() refuses the waiting questions and ends every open input, so
// the platform player stops without waiting for a read's bound.

#include "platform/mediaplayer/HttpMediaInput.h"
#include "platform/mediaplayer/MediaInput.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace media::stream {
class PlatformVideoStream;
}

namespace coreplayer {

class NetworkMediaInputs final : public platform::MediaInputOpener {
public:
    static constexpr int32_t kDecisionWaitMs = 10000;

    NetworkMediaInputs() = default;
    ~NetworkMediaInputs() override { closeAll(); }
    NetworkMediaInputs(const NetworkMediaInputs&) = delete;
    NetworkMediaInputs& operator=(const NetworkMediaInputs&) = delete;

    // The platform player's thread.
    std::unique_ptr<platform::MediaInput> open(const std::string& url) override;
    // The player's thread: the waiting questions, asked for 'stream' (null:
    // refused).
    void service(media::stream::PlatformVideoStream* stream);
    // Any thread.
    void closeAll();

    struct Question;

private:
    // The platform player's thread: the check's answer on 'url'.
    bool permitted(const std::string& url);

    std::mutex m_lock;
    // Every question not yet answered to its open().
    std::vector<std::shared_ptr<Question>> m_pending;
    platform::HttpMediaInputs m_http;
};

} // namespace coreplayer
