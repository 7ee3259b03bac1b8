#include "media/capture/devices/CameraSources.h"

#include "media/capture/devices/V4l2CameraSource.h"

#include <mutex>

namespace platform {

namespace {

std::mutex& choiceLock()
{
    static std::mutex lock;
    return lock;
}

CameraSourceChoice& choiceSlot()
{
    static CameraSourceChoice choice;
    return choice;
}

} // namespace

void CameraSources::select(const CameraSourceChoice& choice)
{
    std::lock_guard hold(choiceLock());
    choiceSlot() = choice;
}

CameraSourceChoice CameraSources::selected()
{
    std::lock_guard hold(choiceLock());
    return choiceSlot();
}

bool CameraSources::parse(const std::string& text, CameraSourceChoice& choice)
{
    if (text == "bars") {
        choice = { CameraSourceKind::Bars, {} };
        return true;
    }
    if (text == "none") {
        choice = { CameraSourceKind::None, {} };
        return true;
    }
    const std::string prefix = "v4l2:";
    if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0) {
        choice = { CameraSourceKind::V4l2, text.substr(prefix.size()) };
        return true;
    }
    return false;
}

bool CameraSources::probe(const CameraSourceChoice& choice, std::string& error)
{
    if (choice.kind != CameraSourceKind::V4l2)
        return true;
    return V4l2CameraSource::open(choice.device, error) != nullptr;
}

CameraSources::OptionResult CameraSources::selectOption(const std::string& text, std::string& error)
{
    CameraSourceChoice choice;
    if (!parse(text, choice))
        return OptionResult::BadValue;
    if (!probe(choice, error))
        return OptionResult::Refused;
    select(choice);
    return OptionResult::Selected;
}

} // namespace platform
