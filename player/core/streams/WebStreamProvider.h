#pragma once
// The stream provider of web URLs: http and https loads through the
// URL-loading stand-in (platform/urlloading), one loader thread per
// provider. Local URLs go to the bundle's provider, which reads a file at
// once on the main thread, unless the file has 65537 bytes or more: such a
// file is read on a reader thread of its own in 65536-byte blocks, each
// posted with its progress as it is read.
//
// The loader thread only posts; each event is handled on the main thread,
// in order, where the URL-stream rules decide: a 3xx with a Location is
// followed (a "POST" becomes a "GET" unless 307; script and data targets
// are refused); a response opens the load below 400; data of a successful
// status is delivered with its progress; the end completes a successful
// status and fails any other. What reaches the player are the stream
// messages the bundle provider posts as well.

#include "player/core/streams/URLStream.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform {
class UrlLoader;
struct UrlLoadEvent;
struct UrlLoaderSettings;
}

namespace coreplayer {

class BundleStreamProvider;

class WebStreamProvider final : public StreamProvider {
public:
    static constexpr uint64_t kReaderThreadSize = 65537;
    static constexpr size_t kReaderBlock = 65536;

    WebStreamProvider(CorePlayer& player, BundleStreamProvider& local, const platform::UrlLoaderSettings& settings);
    // Cancels every transfer and stops and joins the readers; events still
    // queued for them are dropped.
    ~WebStreamProvider() override;

    bool start(URLStream& stream) override;

    // Main thread: one event of a transfer, posted by the loader thread.
    void handle(uint64_t transfer, platform::UrlLoadEvent& event);
    uint32_t liveTransfers() const { return uint32_t(m_loads.size()); }
    uint32_t readerThreadsStarted() const { return uint32_t(m_readers.size()); }

private:
    struct Load;
    void startTransfer(uint64_t previous, std::unique_ptr<Load> load);

    void startReader(int32_t streamId, std::string path, uint64_t size);

    CorePlayer& m_player;
    BundleStreamProvider& m_local;
    std::shared_ptr<std::atomic<bool>> m_stopReaders = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::thread> m_readers;
    std::unique_ptr<platform::UrlLoader> m_loader;
    std::map<uint64_t, std::unique_ptr<Load>> m_loads;
    // Shared with the messages in flight, so a message outliving the
    // provider finds it gone.
    std::shared_ptr<WebStreamProvider*> m_self;
};

} // namespace coreplayer
