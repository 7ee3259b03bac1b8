#pragma once
// The stream provider of web URLs: http and https loads through the
// URL-loading stand-in (platform/urlloading), one loader thread per
// provider. Other URLs go to the local provider it is given (the bundle's).
//
// The loader thread only posts; each event is handled on the main thread,
// in order, where the URL-stream rules decide: a 3xx with a Location is
// followed (a "POST" becomes a "GET" unless 307; script and data targets
// are refused); a response opens the load below 400; data of a successful
// status is delivered with its progress; the end completes a successful
// status and fails any other. What reaches the player are the stream
// messages the bundle provider posts as well.

#include "player/core/streams/URLStream.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace platform {
class UrlLoader;
struct UrlLoadEvent;
struct UrlLoaderSettings;
}

namespace coreplayer {

class WebStreamProvider final : public StreamProvider {
public:
    WebStreamProvider(CorePlayer& player, StreamProvider& local, const platform::UrlLoaderSettings& settings);
    // Cancels every transfer; events still queued for it are dropped.
    ~WebStreamProvider() override;

    bool start(URLStream& stream) override;

    // Main thread: one event of a transfer, posted by the loader thread.
    void handle(uint64_t transfer, platform::UrlLoadEvent& event);
    uint32_t liveTransfers() const { return uint32_t(m_loads.size()); }

private:
    struct Load;
    void startTransfer(uint64_t previous, std::unique_ptr<Load> load);

    CorePlayer& m_player;
    StreamProvider& m_local;
    std::unique_ptr<platform::UrlLoader> m_loader;
    std::map<uint64_t, std::unique_ptr<Load>> m_loads;
    // Shared with the messages in flight, so a message outliving the
    // provider finds it gone.
    std::shared_ptr<WebStreamProvider*> m_self;
};

} // namespace coreplayer
