#pragma once
// A player's use of one camera device: the frame source that Video nodes
// and publishing streams attach to. Once per player tick the instance takes
// the camera's newest frame into its front buffer, draws it into every
// attached display node, counts the delivered frames, measures motion and
// sends "activity" and "videoFrame" to the newest script Camera handed out
// for it (with none, content of the older engine hears "onActivity" on the
// instance's legacy Camera object). The manager (one per player) finds and makes instances by device
// name or by default, lists the device names, rescans the hardware and
// polls every instance.
//
// Publishing streams take each frame through their own encoder
// (CameraStreamLink); loopback encodes nothing; motion is the share of
// 16 x 16 blocks of the frame that changed since the previous one (see
// frameChangeFigure).
//
// Memory: display nodes and the script camera's weak reference are held in
// rooted arrays the collector scans. The instance's legacy object (kind 12,
// the instance its native data) is made in the player's legacy heap, set up
// by the legacy Camera class (LegacyCameraClass), and lives as long as the
// heap does.
//
// Main thread only; the camera core's lock is held for the whole poll.

#include "legacy/objects/ScriptObjectRoot.h"
#include "media/capture/CameraFrameStats.h"
#include "player/core/legacy/LegacyObjectFwd.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KKgc {
class GCWeakRef;
class RootedPointerArray;
}
namespace media { class CoreCamera; }
namespace platform { class PlatformCamera; }
namespace qorex { class OxmObject; }

namespace coreplayer {

class CorePlayer;
class EventDispatcherObject;
class LegacyCameraClass;
class SObject;
class SecurityDomain;
class VideoDecoderBase;

// What the stream engine offers a camera it takes video from.
class CameraVideoStream {
public:
    virtual ~CameraVideoStream() = default;
    virtual bool publishesVideo() const = 0;
    virtual bool readyForFrame() const = 0;
    // A camera frame the stream missed.
    virtual void countDroppedFrame() = 0;
    // The stream's link to the camera is cleared when its entry goes.
    virtual void clearCameraLink() = 0;
    // The frame the poll took (the camera's front buffer, rows bottom-up),
    // for a stream that publishes and is ready for it; the camera's lock
    // is held.
    virtual void takeFrame(const uint8_t* pixels, const media::CoreCamera& camera)
    {
        (void)pixels;
        (void)camera;
    }
};

// Told of each frame the camera drew into the display node it watches (a
// video texture's hidden node), after the camera's lock is released.
class CameraFrameObserver {
public:
    virtual ~CameraFrameObserver() = default;
    virtual void frameDrawn(SObject* node) = 0;
};

// The change figure of a frame against the previous one, as the video
// encoders report it: 0-100, 100 meaning unchanged. A 16 x 16 block (edge
// blocks smaller) counts as changed when any byte of it differs by more
// than kChangeThreshold. Both buffers are w x h pixels of 'bytesPerPixel'.
int32_t frameChangeFigure(const uint8_t* previous, const uint8_t* current, int32_t w, int32_t h, int32_t bytesPerPixel);
// The activity level of a change figure: (100 - q) x 100 / 60, at most 100
// (from 6060 on), never below 0.
int32_t activityLevelOf(int32_t changeFigure);

class CameraInstance {
public:
    static constexpr int32_t kBlockSide = 16;
    static constexpr int32_t kChangeThreshold = 24;

    CameraInstance(CorePlayer& player, platform::PlatformCamera& device, bool isDefault, SecurityDomain* domain);
    ~CameraInstance();
    CameraInstance(const CameraInstance&) = delete;
    CameraInstance& operator=(const CameraInstance&) = delete;

    // ---- The media-source interface ----
    void addStream(CameraVideoStream* stream);
    void removeStream(CameraVideoStream* stream);
    // 'node' (a video node) shows this camera's frames from the next poll.
    void attachDisplay(SObject* node);
    void detachDisplay(SObject* node);
    bool hasDisplay(const SObject* node) const;
    // The observer kept with the instance (a video texture's feed; owned,
    // destroyed with the instance) and the one attached display it hears
    // of (null: none; detaching that display unwatches it).
    void setFrameObserver(std::unique_ptr<CameraFrameObserver> observer);
    CameraFrameObserver* frameObserver() const { return m_observer.get(); }
    void watchDisplay(SObject* node) { m_watchedNode = node; }
    SObject* watchedDisplay() const { return m_watchedNode; }
    size_t displayCount() const;
    size_t streamCount() const { return m_streams.size(); }
    // One tick's work; true when a frame was delivered.
    bool poll();

    // ---- What the script classes read ----
    CorePlayer& player() const { return m_player; }
    media::CoreCamera& camera() const;
    platform::PlatformCamera& device() const { return *m_device; }
    void setDevice(platform::PlatformCamera& device) { m_device = &device; }
    LegacyObject* legacyObject() const { return m_legacyObject; }
    // The newest script Camera for this instance (weakly held).
    void setScriptCamera(EventDispatcherObject* camera);
    EventDispatcherObject* scriptCamera() const;
    int32_t activityLevel() const { return m_activityLevel; }
    bool activating() const { return m_activating; }
    bool started() const { return m_started; }
    bool isDefault() const { return m_isDefault; }
    SecurityDomain* securityDomain() const { return m_domain; }
    // Frames delivered per second, truncated to one decimal.
    double currentFps() const;
    const media::CameraFrameStats& deliveryStats() const { return m_deliveryStats; }
    // The front buffer of the last frame taken (null before the first).
    const uint8_t* frontBuffer() const;

private:
    bool wanted() const;
    void beginUse();
    void endUse();
    bool motionWanted();
    int32_t measureMotion(const uint8_t* frame);
    void updateActivity(bool active);
    bool drawDisplays(const uint8_t* frame);
    void releaseDecoder();

    CorePlayer& m_player;
    platform::PlatformCamera* m_device;
    bool m_isDefault;
    SecurityDomain* m_domain;
    // The instance (the manager's, not the object's) keeps its object.
    legacy::ScriptObjectRoot m_legacyObject;
    // [0]: the script camera's weak reference (0 when none).
    std::unique_ptr<KKgc::RootedPointerArray> m_scriptCamera;
    std::unique_ptr<KKgc::RootedPointerArray> m_displays;
    std::vector<CameraVideoStream*> m_streams;
    VideoDecoderBase* m_displayDecoder = nullptr;
    // The watched node is also one of m_displays, which keeps it alive.
    SObject* m_watchedNode = nullptr;
    std::unique_ptr<CameraFrameObserver> m_observer;
    bool m_watchedDrawn = false;
    bool m_started = false;
    bool m_activating = false;
    uint32_t m_lastActiveTime = 0;
    uint32_t m_lastFrameStamp = 0;
    int32_t m_activityLevel = -1;
    int32_t m_modeSerialSeen = 0;
    media::CameraFrameStats m_deliveryStats;
    // The previous frame, for the change figure.
    std::vector<uint8_t> m_previousFrame;
};

// A player's camera instances, in the order they were made.
class CameraInstanceManager {
public:
    explicit CameraInstanceManager(CorePlayer& player);
    ~CameraInstanceManager();
    CameraInstanceManager(const CameraInstanceManager&) = delete;
    CameraInstanceManager& operator=(const CameraInstanceManager&) = delete;

    // The player's manager, made on first use; it installs the older
    // engine's Camera class in the player's legacy globals.
    static CameraInstanceManager& of(CorePlayer& player);
    // The player's manager when it has one.
    static CameraInstanceManager* existing(CorePlayer& player);

    // The instance of the device named 'name' (null: the default device)
    // for code of 'domain'; null when no device has that name.
    CameraInstance* getCamera(const std::string* name, SecurityDomain* domain);
    // The instance behind a legacy object; null when it is none of ours.
    CameraInstance* findCamera(const LegacyObject* object) const;
    // The instance 'node' is attached to; null when none.
    CameraInstance* instanceShowing(const SObject* node) const;
    // Device names by index: "0", "1", ... to the platform names; a device
    // kept after it vanished is named "-1" and comes last.
    std::vector<std::pair<std::string, std::string>> names();
    // The legacy array of the names (element [index] = device name).
    LegacyObject* legacyNames();
    std::string defaultCameraName();
    void rescan();
    bool pollAll();
    void clear();
    const std::vector<std::unique_ptr<CameraInstance>>& instances() const { return m_instances; }
    CorePlayer& player() const { return m_player; }

private:
    platform::PlatformCamera* deviceNamed(const std::string& name);

    CorePlayer& m_player;
    std::unique_ptr<LegacyCameraClass> m_legacyClass;
    std::vector<std::unique_ptr<CameraInstance>> m_instances;
};

} // namespace coreplayer
