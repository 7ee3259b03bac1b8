#pragma once
// Plays one URL on the platform player on behalf of a stage video plane and
// turns what the player's item does into NetStream status codes, which it
// hands to the plane. Everything runs on the owner's thread: the player's
// events are taken by service(), once a player frame.
//
// Item to codes:
// - failed: the render state unavailable, Play.Failed (error), stop;
// - ready to play, once an item: the duration, the natural size and the
//   metadata step, then (for an item with video once the view can show
//   it) the start: Play.Start through startedPlaying;
// - Buffer.Full follows "likely to keep up" for content of version 14 and
//   later and "buffer full" before; each first resumes a stalled player.
//   "Likely to keep up" is observed from the start on; heard before it, it
//   counts at the start (the player reports it once per fill, and a start
//   that waited for the view would never hear it);
//   Buffer.Empty follows "buffer empty";
// - the end of the item: the plane's stop notification.
//
// A playlist (".m3u8" before any query, any case) is always played from
// its URL. A second initializePlayer without stop is ignored; a seek at or
// past the duration is refused.

#include "platform/mediaplayer/PlatformMediaPlayer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace media::video::platform {

// What the controller asks of its stage plane.
class StagePlaneCallbacks {
public:
    virtual ~StagePlaneCallbacks() = default;
    virtual void deliverStatus(const std::string& code, const std::string& level) = 0;
    virtual void notifyStopped() = 0;
    virtual void startedPlaying() = 0;
    virtual void metadataReady() = 0;
    virtual void renderStateChanged(bool available) = 0;
    virtual void setSourceSize(int32_t width, int32_t height) = 0;
    // Whether the view can show pictures yet (the first has come).
    virtual bool readyForDisplay() = 0;
    // The compatibility flag of content version 14 and later.
    virtual bool keepUpCompatibility() = 0;
};

class CTVideoViewController {
public:
    enum class PlayState { Stopped = 0, Playing = 1, Paused = 2 };

    CTVideoViewController(::platform::MediaInputOpener& opener, ::platform::PlatformMediaPlayer::Clock clock);
    ~CTVideoViewController();
    CTVideoViewController(const CTVideoViewController&) = delete;
    CTVideoViewController& operator=(const CTVideoViewController&) = delete;

    void setStageView(StagePlaneCallbacks* plane) { m_stageView = plane; }
    StagePlaneCallbacks* stageView() const { return m_stageView; }

    // Stops, then plays 'url' as a new item.
    void initAndPlayMovie(const std::string& url);
    // Installs an item of 'url' unless one is installed.
    void initializePlayer(const std::string& url);
    // The player's events since the last call, handled in order.
    void service();

    void pause(bool paused);
    // Seconds; false without a player or at or past the duration.
    bool seek(double seconds);
    double getTime() const;
    int64_t getBytesTotal() const;
    void stop();
    void cleanup() { stop(); }

    double durationSeconds() const { return m_duration / 1000.0; }
    PlayState playState() const { return m_playState; }
    bool haveItem() const { return m_haveItem; }
    bool sentMetaData() const { return m_sentMetaData; }
    bool observingKeepUp() const { return m_playbackObserver; }
    bool videoTrack() const { return m_videoTrack; }
    // A readiness wait is running (the view not ready for the first picture).
    bool waitingForDisplay() const { return m_timer; }
    int32_t initializedItems() const { return m_initializedItems; }
    ::platform::PlatformMediaPlayer& player() { return *m_player; }
    const std::string& itemURL() const { return m_itemURL; }

private:
    void playerStatusChange();
    void startPlaying();
    void playerItemDidReachEnd();
    void resumeStalled();
    void likelyToKeepUp();
    void deliver(const char* code, const char* level);

    std::unique_ptr<::platform::PlatformMediaPlayer> m_player;
    StagePlaneCallbacks* m_stageView = nullptr;
    bool m_timer = false;
    PlayState m_playState = PlayState::Stopped;
    bool m_haveItem = false;
    bool m_sentMetaData = false;
    bool m_playbackObserver = false;
    bool m_keepUpPending = false;
    bool m_videoTrack = false;
    double m_duration = 0;   // ms
    std::string m_itemURL;
    int32_t m_initializedItems = 0;
};

// Ends in ".m3u8" before any query, any case.
bool isPlaylistURL(const std::string& url);

} // namespace media::video::platform
