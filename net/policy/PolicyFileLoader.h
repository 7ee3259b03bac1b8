#pragma once
// The receiving loader of one HTTP policy file: it loads the file through a
// URL stream provider of the player's stream loader, on behalf of the
// settings-host context, collects the bytes in a PolicyFileBuffer and, at
// the end, hands the receiver the request URL, the final URL, whether the
// load succeeded, the bytes (NUL-terminated) and the last response's
// headers, once. A file too large for its buffer is handed over as a
// failure with what was held (not NUL-terminated when its block was full). Once ended, its owner lets it go (never from
// inside its own report).

#include "base/BufferLimits.h"
#include "net/policy/PolicyFileBuffer.h"
#include "player/core/streams/HttpHeaders.h"
#include "player/core/streams/URLStreamProvider.h"

#include <memory>
#include <string>
#include <string_view>

namespace coreplayer {

class CorePlayer;
class CurlURLStreamProvider;
class StreamLoader;

class PolicyFileReceiver {
public:
    virtual ~PolicyFileReceiver() = default;
    virtual void policyFileLoaded(const std::string& requestUrl, const std::string& finalUrl, bool succeeded,
        std::string_view data, const HttpHeaders* headers) = 0;
};

class PolicyFileLoader final : public URLStreamProvider::Callback {
public:
    static constexpr size_t kMaxBytes = base::kMaxBufferBytes;

    PolicyFileLoader(PolicyFileReceiver& receiver, std::string url, size_t limit = kMaxBytes);
    ~PolicyFileLoader() override;
    PolicyFileLoader(const PolicyFileLoader&) = delete;
    PolicyFileLoader& operator=(const PolicyFileLoader&) = delete;

    void start(CorePlayer& player, StreamLoader& loader);
    // The request queue would not take the load: it fails when fail() is called.
    void refuse() { m_refused = true; }
    bool refused() const { return m_refused && !m_done; }
    void fail() { end(false); }
    bool started() const { return m_provider != nullptr; }
    bool done() const { return m_done; }
    const std::string& url() const { return m_url; }
    const PolicyFileBuffer& buffer() const { return m_buffer; }

    void setResponseHeaders(const HttpHeaders& headers, int32_t) override { m_headers = headers; }
    void onOpen(int64_t) override { }
    void onData(const uint8_t* bytes, size_t length) override;
    void onComplete() override { end(true); }
    void onError() override { end(false); }

private:
    void end(bool succeeded);

    PolicyFileReceiver& m_receiver;
    std::string m_url;
    std::unique_ptr<CurlURLStreamProvider> m_provider;
    HttpHeaders m_headers;
    PolicyFileBuffer m_buffer;
    bool m_done = false;
    bool m_refused = false;
};

} // namespace coreplayer
