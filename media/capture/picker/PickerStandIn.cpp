/*
 * Keeps one picker choice for the process and turns it into an outcome at each launch. An option
 * text passes through parse and selectOption into the locked slot; pick later takes a copy of the
 * choice and, by its kind, gets a camera frame, names a file, copies a video or reports a cancel
 * or failure. The showing flag stands apart: pick neither sets nor tests it, so holding to one
 * picker at a time rests with callers of beginShowing and endShowing.
 */
#include "media/capture/picker/PickerStandIn.h"

#include "base/Clock.h"
#include "media/capture/devices/CameraSources.h"
#include "media/capture/devices/SyntheticCameraSource.h"
#include "media/capture/devices/V4l2CameraSource.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace platform {

namespace {

namespace fs = std::filesystem;

// How long a V4L2 device may take to give its first frame.
constexpr auto kFirstFrameWait = std::chrono::seconds(5);

std::mutex& choiceLock()
{
    static std::mutex lock;
    return lock;
}

PickChoice& choiceSlot()
{
    static PickChoice choice;
    return choice;
}

std::atomic<bool>& showingFlag()
{
    static std::atomic<bool> flag { false };
    return flag;
}

PickOutcome failed(std::string reason)
{
    PickOutcome out;
    out.kind = PickOutcome::Kind::Failed;
    out.reason = std::move(reason);
    return out;
}

// The first frame of the V4L2 device at the picture size.
PickOutcome deviceFrame(const std::string& device)
{
    std::string error;
    std::unique_ptr<V4l2CameraSource> source = V4l2CameraSource::open(device, error);
    if (!source)
        return failed(error);
    std::mutex lock;
    std::condition_variable arrived;
    CameraFrameRef first;
    // The callback holds the lock because the wait below reads the same variable. Once a frame is
    // stored, later ones are ignored.
    bool started = source->start(PickerStandIn::kPictureWidth, PickerStandIn::kPictureHeight, 0, [&](CameraFrameRef frame) {
        std::lock_guard hold(lock);
        if (!first) {
            first = std::move(frame);
            arrived.notify_all();
        }
    });
    if (!started)
        return failed("the camera refused to start");
    {
        std::unique_lock hold(lock);
        // The predicate returns at once if the frame came before the wait began, and it ignores
        // spurious wakeups. On a timeout 'first' is still null.
        arrived.wait_for(hold, kFirstFrameWait, [&] { return first != nullptr; });
    }
    source->stop();
    if (!first)
        return failed("the camera gave no frame");
    PickOutcome out;
    out.kind = PickOutcome::Kind::Picture;
    out.frame = std::move(first);
    return out;
}

} // namespace

void PickerStandIn::select(const PickChoice& choice)
{
    std::lock_guard hold(choiceLock());
    choiceSlot() = choice;
}

PickChoice PickerStandIn::selected()
{
    std::lock_guard hold(choiceLock());
    // The copy is made while the lock is held, so a select on another thread cannot change it
    // halfway.
    return choiceSlot();
}

bool PickerStandIn::parse(const std::string& text, PickChoice& choice)
{
    if (text.empty())
        return false;
    if (text == "camera") {
        choice = { PickKind::Camera, {} };
    } else if (text == "cancel") {
        choice = { PickKind::Cancel, {} };
    } else if (text == "error") {
        choice = { PickKind::Error, {} };
    } else if (text.compare(0, 6, "video:") == 0) {
        // The prefix is six characters long, so "video:" alone names no file, while "video:a.mp4"
        // gives "a.mp4".
        if (text.size() == 6)
            return false;
        choice = { PickKind::Video, text.substr(6) };
    } else {
        // The keywords are matched first, so a picture file named "camera" has to be written as
        // "./camera".
        choice = { PickKind::File, text };
    }
    return true;
}

PickerStandIn::OptionResult PickerStandIn::selectOption(const std::string& text, std::string& error)
{
    PickChoice choice;
    if (!parse(text, choice))
        return OptionResult::BadValue;
    // Only File and Video carry a path. It is fixed now, so the choice does not depend on the
    // current directory at launch; 'error' is filled only for Refused.
    if (!choice.path.empty()) {
        std::error_code failure;
        fs::path absolute = fs::absolute(choice.path, failure);
        if (failure || !fs::is_regular_file(absolute, failure)) {
            error = "no file " + choice.path + " for the picker";
            return OptionResult::Refused;
        }
        choice.path = absolute.string();
    }
    select(choice);
    return OptionResult::Selected;
}

bool PickerStandIn::beginShowing()
{
    bool expected = false;
    // Test and set are one atomic step: of two launches racing here, one gets true.
    return showingFlag().compare_exchange_strong(expected, true);
}

void PickerStandIn::endShowing() { showingFlag().store(false); }

bool PickerStandIn::showing() { return showingFlag().load(); }

PickOutcome PickerStandIn::pick(bool needsCamera, const std::string& tmpFolder)
{
    const CameraSourceChoice camera = CameraSources::selected();
    // Tested before the choice, so a launch that needs the camera is Unavailable even when the
    // choice is a file or a cancel.
    if (needsCamera && camera.kind == CameraSourceKind::None) {
        PickOutcome out;
        out.kind = PickOutcome::Kind::Unavailable;
        return out;
    }
    const PickChoice choice = selected();
    PickOutcome out;
    switch (choice.kind) {
    case PickKind::Camera:
        if (camera.kind == CameraSourceKind::V4l2)
            return deviceFrame(camera.device);
        // Reached when the launch did not need the camera but the choice is the camera.
        if (camera.kind == CameraSourceKind::None) {
            out.kind = PickOutcome::Kind::Unavailable;
            return out;
        }
        out.kind = PickOutcome::Kind::Picture;
        out.frame = SyntheticCameraSource::drawFrame(kPictureWidth, kPictureHeight, 0);
        return out;
    case PickKind::File:
        out.kind = PickOutcome::Kind::PictureFile;
        out.path = choice.path;
        return out;
    case PickKind::Video: {
        std::error_code error;
        const fs::path from(choice.path);
        const fs::path to = fs::path(tmpFolder) / from.filename();
        // The result is not tested here; without the folder the copy below fails and supplies the
        // reason.
        fs::create_directories(tmpFolder, error);
        if (!fs::is_regular_file(from, error))
            return failed("no video file " + choice.path);
        // Overwriting lets the same video be picked again; the copy keeps the file name, so a
        // later pick of that name replaces it.
        if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, error))
            return failed("cannot copy the video: " + error.message());
        out.kind = PickOutcome::Kind::Video;
        out.path = to.string();
        out.name = to.filename().string();
        return out;
    }
    case PickKind::Cancel:
        out.kind = PickOutcome::Kind::Cancelled;
        return out;
    case PickKind::Error:
        return failed("the picker was set to fail");
    }
    return out;
}

} // namespace platform
