#pragma once
// The Linux stand-in for the system's media picker. The runner chooses once
// what every launch gives: the camera's current frame ("camera"), a picture
// file ("FILE", decoded by the caller), a video file ("video:FILE", copied
// into the sandbox's tmp folder and handed over as that copy), the user
// cancelling ("cancel") or a failure ("error"). One picker shows at a time
// in the process: a second launch while one shows is refused as busy.

#include "media/capture/devices/CameraFrame.h"

#include <string>

namespace platform {

enum class PickKind { Camera, File, Video, Cancel, Error };

struct PickChoice {
    PickKind kind = PickKind::Camera;
    std::string path;   // the file of File and Video
};

struct PickOutcome {
    enum class Kind { Picture, PictureFile, Video, Cancelled, Failed, Unavailable };
    Kind kind = Kind::Failed;
    CameraFrameRef frame;   // Picture: the camera frame (BGRA, opaque)
    std::string path;       // PictureFile: the file; Video: the copy
    std::string name;       // Video: the copy's last path component
    std::string reason;     // Failed: why
};

class PickerStandIn {
public:
    static constexpr const char* kOptionValues = "camera, cancel, error, FILE or video:FILE";
    // The size of a camera picture.
    static constexpr int32_t kPictureWidth = 640;
    static constexpr int32_t kPictureHeight = 480;

    static void select(const PickChoice& choice);
    static PickChoice selected();
    // "camera", "cancel", "error", "video:FILE" or any other non-empty text
    // as a picture file.
    static bool parse(const std::string& text, PickChoice& choice);

    // A runner's --pick value: parsed, its file made absolute and checked
    // to exist, then selected.
    enum class OptionResult { Selected, BadValue, Refused };
    static OptionResult selectOption(const std::string& text, std::string& error);

    // The process's one showing picker: false when one shows already.
    static bool beginShowing();
    static void endShowing();
    static bool showing();

    // What the chosen picker gives now. 'needsCamera': the launch asks for
    // the camera itself, which the camera sources "none" make unavailable.
    // A video is copied into 'tmpFolder' (made when missing).
    static PickOutcome pick(bool needsCamera, const std::string& tmpFolder);
};

} // namespace platform
