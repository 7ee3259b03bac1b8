/*
 * Keeps one album folder and one first-in, first-out queue of picks for the whole process, making
 * paths absolute as they come in so that a later change of directory does not move them.
 */
#include "media/capture/picker/CameraRollStandIn.h"

#include <deque>
#include <filesystem>

namespace platform {

namespace {

std::string& albumSlot()
{
    static std::string folder;
    return folder;
}

std::deque<CameraRollPick>& picks()
{
    static std::deque<CameraRollPick> queue;
    return queue;
}

} // namespace

void CameraRollStandIn::setAlbumFolder(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path absolute = folder.empty() ? std::filesystem::path() : std::filesystem::absolute(folder, error);
    // A path that cannot be made absolute is kept as given.
    albumSlot() = error ? folder : absolute.string();
}

std::string CameraRollStandIn::albumFolder(const std::string& sandboxRoot)
{
    return albumSlot().empty() ? sandboxRoot + "/Documents/CameraRoll" : albumSlot();
}

void CameraRollStandIn::queuePick(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    picks().push_back({false, error ? path : absolute.string()});
}

// A default CameraRollPick has cancel set, so it serves as the queued cancel here and as
// takePick's answer for an empty queue.
void CameraRollStandIn::queueCancel() { picks().push_back({}); }

CameraRollPick CameraRollStandIn::takePick()
{
    if (picks().empty())
        return {};
    CameraRollPick next = picks().front();
    picks().pop_front();
    return next;
}

void CameraRollStandIn::clearPicks() { picks().clear(); }

} // namespace platform
