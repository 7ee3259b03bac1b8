#pragma once
// The platform's URL stream provider: http and https transfers through the
// player's StreamLoader (one libcurl multi handle on one loader thread),
// local loads (file:, app:) from the bundle. The loader thread only posts
// the transfer's events, as asynchronous messages addressed to the
// provider; they are handled here on the main thread in order, and a
// cancelled provider drops them.
//
// Curl follows no redirect: a 3xx with a Location ends its transfer, and
// with followRedirects the provider applies the redirect rule and starts
// the next transfer (the final-URL check sees the new URL with its
// response); without followRedirects the 3xx is the load's last response.
// Every redirect's target passes the load's RedirectChain first (scheme,
// loop, count, local network). A redirect of a request with custom headers
// from content that is not privileged then waits for the cross-domain
// decision on the new URL.
//
// Local files below 65537 bytes are read at once and their blocks of 65536
// bytes posted; larger ones are read on a reader thread of the provider,
// unless the request is synchronous.

#include "player/core/streams/RedirectChain.h"
#include "player/core/streams/URLStreamProvider.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace platform {
class UrlLoader;
struct UrlLoadEvent;
struct UrlLoaderSettings;
}

namespace coreplayer {

// The player's transfer thread: one UrlLoader whose events go, as
// messages posted to 'owner', to the provider whose id the transfer carries.
class StreamLoader {
public:
    StreamLoader(ASyncOwner& owner, const platform::UrlLoaderSettings& settings);
    ~StreamLoader();
    StreamLoader(const StreamLoader&) = delete;
    StreamLoader& operator=(const StreamLoader&) = delete;
    platform::UrlLoader& loader() { return *m_loader; }

private:
    std::unique_ptr<platform::UrlLoader> m_loader;
};

class CurlURLStreamProvider final : public URLStreamProvider {
public:
    static constexpr uint64_t kReaderThreadSize = 65537;
    static constexpr size_t kLocalBlock = 65536;

    CurlURLStreamProvider(StreamHost& host, Callback& callback, StreamLoader& loader);
    // Cancels the transfer and joins the reader.
    ~CurlURLStreamProvider() override;

    bool isAvailable() const override { return true; }
    bool start() override;
    void restart(bool follow) override;
    void cancelTransfer() override;
    // A cancelled provider (its owner released it, or the player closes)
    // stops its transfer at once.
    void onCancel() override
    {
        cancelTransfer();
        m_stopReader->store(true);
    }

    // Main thread: one event of the current transfer.
    void handle(uint64_t transfer, platform::UrlLoadEvent& event);
    // What a read of a local file tells the main thread.
    enum class LocalEvent { Open, Data, Complete, Failed };
    // Main thread: a block or the end of a local load.
    void handleLocal(LocalEvent kind, std::string bytes);

    // At most this much of a network transfer's body is on its way to the
    // main thread: a main thread that falls behind slows the transfer down
    // instead of queueing all of it.
    static constexpr int64_t kDeliveryWindow = 1024 * 1024;
    // Back-pressure on a network transfer: once 'bytes' more of its body
    // have come (past what arrived so far), receiving pauses until
    // resumeReceive(); at most the delivery window and one block of the
    // transfer come past that. Local loads are not paused (a file's size
    // bounds them).
    void pauseReceiveAfter(int64_t bytes);
    void resumeReceive();

    bool usedReaderThread() const { return m_readerUsed; }
    uint32_t transfersStarted() const { return m_transfersStarted; }

private:
    bool startLocal();
    void startTransfer();
    // A redirect that would carry the request's custom headers to 'next'
    // for content that is not privileged: followed only once the
    // cross-domain rules (policy files included) let the content send
    // those headers there; refused, the callback hears onSecurityMessage
    // (the URL) and then onError.
    void redirectWithPolicyCheck(const UrlResolution& next);
    // The load's one end: cancelled first, so nothing later reaches the
    // callback, which is told last (it may delete this provider).
    void finish(bool completed);
    // A block of the body to the callback, in the load's receive span.
    void deliver(const uint8_t* bytes, size_t length);

    StreamLoader& m_loader;
    uint64_t m_transfer = 0;
    int64_t m_received = 0;   // the current transfer's body bytes so far
    uint32_t m_transfersStarted = 0;
    bool m_redirect = false;
    std::string m_location;
    std::optional<RedirectChain> m_redirects;  // from the first network transfer on
    bool m_ended = false;
    std::thread m_reader;
    std::shared_ptr<std::atomic<bool>> m_stopReader = std::make_shared<std::atomic<bool>>(false);
    bool m_readerUsed = false;
};

} // namespace coreplayer
