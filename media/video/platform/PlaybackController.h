#pragma once
// What the platform player's two controllers share (the stage plane's and
// the video texture's): one item at a time on the platform player, its
// events taken once a player frame on the owner's thread (service) and
// turned into NetStream codes:
// - a status change: the subclass's playerStatusChange;
// - the buffer full: a stalled player resumes, and Buffer.Full before
//   content version 14;
// - likely to keep up, observed from the start on: a stalled player
//   resumes, and Buffer.Full from version 14 on. Heard before the start, it
//   counts at the start (the player reports it once per fill, and a start
//   that waited would never hear it);
// - the buffer empty: Buffer.Empty;
// - the end of the item: the subclass's playerItemDidReachEnd.
// A second initializePlayer without stop is ignored; a seek at or past the
// duration is refused.

#include "platform/mediaplayer/PlatformMediaPlayer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace media::video::platform {

class PlaybackController {
public:
    enum class PlayState { Stopped = 0, Playing = 1, Paused = 2 };

    virtual ~PlaybackController();
    PlaybackController(const PlaybackController&) = delete;
    PlaybackController& operator=(const PlaybackController&) = delete;

    // Installs an item of 'url' unless one is installed.
    void initializePlayer(const std::string& url);
    // The player's events since the last call, handled in order.
    void service();

    double getTime() const;
    int64_t getBytesTotal() const;
    double durationSeconds() const { return m_duration / 1000.0; }
    PlayState playState() const { return m_playState; }
    bool haveItem() const { return m_haveItem; }
    bool sentMetaData() const { return m_sentMetaData; }
    bool observingKeepUp() const { return m_playbackObserver; }
    bool videoTrack() const { return m_videoTrack; }
    int32_t initializedItems() const { return m_initializedItems; }
    ::platform::PlatformMediaPlayer& player() { return *m_player; }
    const std::string& itemURL() const { return m_itemURL; }

protected:
    PlaybackController(::platform::MediaInputOpener& opener, ::platform::PlatformMediaPlayer::Clock clock);

    virtual void deliver(const char* code, const char* level) = 0;
    virtual bool keepUpCompatibility() = 0;
    virtual void playerStatusChange() = 0;
    virtual void playerItemDidReachEnd() = 0;
    // A stalled player was resumed.
    virtual void resumed() { }
    // Nothing resumes while the start waits.
    virtual bool startPending() const { return false; }
    // Whether a seek to 'ms' may be made: within the duration.
    bool seekable(double ms) const;
    // The metadata step once an item: the duration and whether it has video.
    bool metadataStep();
    // After the subclass's start: keep-up is observed (a pending one counts).
    void observeKeepUp();
    // Lets the item go (pause, close, no observers); the states reset.
    void stopItem();

    std::unique_ptr<::platform::PlatformMediaPlayer> m_player;
    PlayState m_playState = PlayState::Stopped;

private:
    void resumeStalled();
    void likelyToKeepUp();

    bool m_haveItem = false;
    bool m_sentMetaData = false;
    bool m_playbackObserver = false;
    bool m_keepUpPending = false;
    bool m_videoTrack = false;
    double m_duration = 0;   // ms
    std::string m_itemURL;
    int32_t m_initializedItems = 0;
};

} // namespace media::video::platform
