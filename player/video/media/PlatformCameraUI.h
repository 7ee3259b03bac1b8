#pragma once
// The platform half of one CameraUI: a launch checks that the camera can be
// shown and that no other picker shows (the process has one), marks the
// picker showing and holds the script object until the picker's result has
// been reported. The picker stand-in answers on the main thread through the
// player's message queue: a picture becomes an InputMediaStream in a
// MediaPromise ("complete"), a video the promise of its file, a cancel
// "cancel", a failure an "error" ErrorEvent.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

namespace qorex {
class CameraUIObject;
class String;
}

namespace KKgc {
template<class Object> class ObjectHold;
}

namespace coreplayer {

class CorePlayer;
class MediaBufferSource;

class PlatformCameraUI {
public:
    enum class ErrorKind : int32_t { Busy = 1, IoFailure = 2, Unavailable = 3 };
    static constexpr int32_t kBusyError = 2041;
    static constexpr int32_t kIoFailureError = 2038;
    static constexpr int32_t kUnavailableError = 2014;

    PlatformCameraUI(CorePlayer& player, qorex::CameraUIObject* owner);
    ~PlatformCameraUI();
    PlatformCameraUI(const PlatformCameraUI&) = delete;
    PlatformCameraUI& operator=(const PlatformCameraUI&) = delete;

    // No device model of this platform lacks the camera screen.
    static bool isSupported() { return true; }

    // "image" or "video" (the script side lets nothing else through).
    void launch(const std::string& mediaType);

    // The reports, dispatched on the script object (nothing once it is gone).
    void reportError(ErrorKind kind);
    void reportCancel();
    // A video: its file's URL, "video" and the file's name; any of them
    // missing is the I/O failure.
    void reportComplete(const std::string* uri, const std::string* mediaType, const std::string* relativePath);
    // A picture: a new InputMediaStream over the source; no source is the
    // I/O failure.
    void reportCompleteStream(std::unique_ptr<MediaBufferSource> source, const std::string& mediaType);
    // Holds the script object (true) or lets it go.
    void setActive(bool active);
    bool active() const { return m_active != nullptr; }

    // The launch under way (its message answers it).
    class Launch;

private:
    friend class Launch;
    // The picker's answer (the launch's message): what the picker gives
    // decides the media type.
    void pickerFinished(const std::string& requestedType);

    CorePlayer& m_player;
    qorex::CameraUIObject* m_owner;
    std::unique_ptr<KKgc::ObjectHold<qorex::CameraUIObject>> m_active;
    Launch* m_launch = nullptr;
};

} // namespace coreplayer
