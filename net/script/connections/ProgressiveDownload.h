#pragma once
// The download behind a progressive NetStream play of an http or https
// URL. The request is first put to the player's permission broker (the
// player's URL security check, on the next frame's run); only when that
// allows it does the transfer start, through the player's URL streams
// with the requesting content's security context (which also checks where
// a redirect goes). Every event of the transfer is posted to the stream's
// feed: the response with its announced length, the body, then its end. A
// refused request posts only a failure, and nothing is fetched.
//
// Destroying the download cancels the question or the transfer; nothing
// reaches the feed after that. Main thread only.

#include "media/stream/progressive/LoaderFeed.h"
#include "net/permission/UrlPermissionBroker.h"
#include "player/core/streams/URLStreamProvider.h"

#include <memory>
#include <string>

namespace coreplayer {

class CorePlayer;
class CurlURLStreamProvider;
class SecurityContext;

class ProgressiveDownload final : public media::stream::FeedTransfer, private URLStreamProvider::Callback {
public:
    // 'context': whose request it is (null: the broker refuses it).
    ProgressiveDownload(CorePlayer& player, UrlPermissionBroker& broker, SecurityContext* context, std::string url,
        media::stream::LoaderFeed& feed);
    ~ProgressiveDownload() override;
    ProgressiveDownload(const ProgressiveDownload&) = delete;
    ProgressiveDownload& operator=(const ProgressiveDownload&) = delete;

    // Asks the broker (the answer comes with a later frame).
    void begin();
    bool started() const { return m_provider != nullptr; }

private:
    class Answer;
    void decided(bool allowed);
    void postEnd(bool failed);

    // URLStreamProvider::Callback
    void setResponseHeaders(const HttpHeaders& headers, int32_t status) override;
    void onOpen(int64_t expectedLength) override;
    void onData(const uint8_t* bytes, size_t length) override;
    void onComplete() override { postEnd(false); }
    void onError() override { postEnd(true); }

    CorePlayer& m_player;
    UrlPermissionBroker& m_broker;
    SecurityContext* m_context;
    std::string m_url;
    media::stream::LoaderFeed& m_feed;
    std::shared_ptr<Answer> m_answer;
    std::unique_ptr<CurlURLStreamProvider> m_provider;
    int32_t m_status = 0;
    bool m_ended = false;
};

} // namespace coreplayer
