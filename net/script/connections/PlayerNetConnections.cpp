/*
 * Wires a connection list into one player on construction and unwires it on destruction. The list
 * receives the player's clock, sound output and decoders, plus callbacks that look up settings,
 * telemetry and the file root only when called. Progressive plays use further callbacks to resolve
 * a URL, classify it, ask the broker about it or start a download. The security decisions among
 * these share one lambda that picks the requesting context, so they agree on whose request it is.
 * The callbacks hold the player by reference, so it must outlive the list.
 */
#include "net/script/connections/PlayerNetConnections.h"

#include "base/Clock.h"
#include "legacy/natives/SystemObjects.h"
#include "net/script/connections/ProgressiveDownload.h"
#include "platform/files/CTFileManager.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/core/clock/PlayerClock.h"
#include "player/core/config/GlobalsSettings.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "media/stream/core/NetStreamCore.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/url/UrlResolution.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"

namespace coreplayer {

PlayerNetConnections::PlayerNetConnections(CorePlayer& player, LegacyGlobalObjects& globals, std::string movieUrl)
    : m_player(player)
    , m_globals(globals)
    // Policy responses reach the policy-file manager through its own
    // fetches: none is handed to this broker.
    , m_broker(player.security(), m_networkCallbacks, {})
    , m_list(base::Clock::system(), {}, &player.rtmpConnections())
    , m_class(m_list, [url = std::move(movieUrl)] {
        // The closure owns the movie URL, so each call builds fresh facts from its own copy and
        // needs nothing from the constructor's arguments.
        ConnectFacts facts;
        facts.movieUrl = url;
        return facts;
    })
{
    m_list.setPlayerClock(&player.clock().source());
    m_list.setSoundOutput(this);
    m_list.setDecoders(&m_decoders);
    m_list.setRemotingFactory(httpRemotingFactory(m_player));
    m_list.setPeerSettings([&player] {
        RtmfpConnectionSettings settings;
        // Read at every call, so a setting changed after construction is seen by the next caller.
        settings.relayHost = globalsOf(player).settings().rtmfpTurnProxy;
        return settings;
    });
    m_list.setTelemetrySource([&player] {
        PlayerOxmCore* core = player.oxmCore();
        // The core may be absent; the list then gets a null telemetry source for that call.
        return core ? core->telemetry() : nullptr;
    });
    NetConnectionList::ProgressiveServices progressive;
    progressive.sandboxRoot = [&player] { return globalsOf(player).fileManager().root(); };
    // A stream's requests are its creator's: its movie's security context
    // (none known: the running code's, else the root movie's).
    auto creatorContext = [&player](const media::stream::NetStreamCore& stream) {
        PlayerSecurity& security = player.security();
        return !stream.creatorUrl().empty()
            ? security.securityContexts().contextForMovieURL(stream.creatorUrl(), stream.contentVersion())
            : security.currentSecurityContext() ? security.currentSecurityContext() : security.rootSecurityContext();
    };
    progressive.resolveURL = [&player](media::stream::NetStreamCore& stream, const std::string& url) {
        const UrlResolution& root = player.requests().rootResolution();
        // The root movie's address is the base whenever it has one, even for a stream created by
        // another movie. The creator's URL serves only when the root's is empty.
        if (!root.url().empty())
            return UrlResolution(url, &root).url();
        const UrlResolution creator(stream.creatorUrl());
        return UrlResolution(url, &creator).url();
    };
    progressive.navigationRefused = [&player, creatorContext](media::stream::NetStreamCore& stream, const std::string& url) {
        constexpr unsigned kDataRequest = 1;
        constexpr int kAllowed = 1;
        // Compared for inequality, so any result other than 1, including one not foreseen here,
        // counts as a refusal.
        return player.security().classifyNavigationURL(url, creatorContext(stream), kDataRequest, false) != kAllowed;
    };
    progressive.startDownload = [this, &player, creatorContext](media::stream::NetStreamCore& stream, const std::string& url,
                                    media::stream::LoaderFeed& feed) {
        // Chosen once, as the download is made: the download keeps this pointer, so a later change
        // of running code does not alter whose request it is.
        SecurityContext* context = creatorContext(stream);
        auto download = std::make_unique<ProgressiveDownload>(player, m_broker, context, url, feed);
        download->begin();
        return std::unique_ptr<media::stream::FeedTransfer>(std::move(download));
    };
    progressive.requestPermission = [this, creatorContext](media::stream::NetStreamCore& stream, const std::string& url,
                                        std::function<void(bool)> answer) {
        // The broker keeps the question until its answer; a reader gone
        // by then finds it through its own shared state.
        class Answer final : public PermissionCallback {
        public:
            explicit Answer(std::function<void(bool)> answer) : m_answer(std::move(answer)) { }
            void decide(bool allowed) override
            {
                // The callback is moved out before it runs, so a second decision does nothing, and
                // neither does one made from inside the callback.
                if (auto answer = std::exchange(m_answer, nullptr))
                    answer(allowed);
            }

        private:
            std::function<void(bool)> m_answer;
        };
        // The broker is shared by the player's downloads and takes the context in a separate call.
        // Set it immediately before each request, or the question would be put under the context
        // of an earlier one.
        m_broker.setRequestingContext(creatorContext(stream));
        m_broker.requestPermission(url, std::make_shared<Answer>(std::move(answer)));
    };
    m_list.setProgressiveServices(std::move(progressive));
    // Served after the list has all its services, so a script that reaches these classes meets a
    // configured list. The tick listener is added last for the same reason.
    m_globals.serve(legacy::SystemObjects::kNetConnectionClass, &m_class);
    m_globals.serve(legacy::SystemObjects::kNetStreamClass, &m_streamClass);
    m_globals.serve(legacy::SystemObjects::kNetGroupClass, &m_groupClass);
    m_player.addEventListener(this);
}

PlayerNetConnections::~PlayerNetConnections()
{
    // Order matters: the list first drops its pointers to this object and the decoders, then the
    // ticks stop and the class rows are withdrawn. Shutdown comes last, when neither a tick nor a
    // lookup in the class table can lead back to the list.
    m_list.setSoundOutput(nullptr);
    m_list.setDecoders(nullptr);
    m_player.removeEventListener(this);
    m_globals.serve(legacy::SystemObjects::kNetConnectionClass, nullptr);
    m_globals.serve(legacy::SystemObjects::kNetStreamClass, nullptr);
    m_globals.serve(legacy::SystemObjects::kNetGroupClass, nullptr);
    m_list.shutdown();
}

media::SoundMix* PlayerNetConnections::soundMix() { return globalsOf(m_player).soundMix(); }

media::SoundChannelHost* PlayerNetConnections::soundHost() { return &soundHostOf(m_player); }

} // namespace coreplayer
