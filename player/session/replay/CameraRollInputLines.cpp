#include "player/session/replay/CameraRollInputLines.h"

#include "media/capture/picker/CameraRollStandIn.h"

namespace coreplayer {

namespace {

bool parseCameraRoll(const InputLine& line, CameraRollAnswer& out, std::string& error)
{
    if (line.args.size() == 1 && line.args[0] == "cancel") {
        // A default CameraRollAnswer has cancel set and an empty path, so resetting out is all a
        // cancel needs.
        out = {};
        return true;
    }
    if (line.args.size() >= 2 && line.args[0] == "pick") {
        out.cancel = false;
        out.path.clear();
        // Joins a file name that was split into arguments: "pick", "my", "photo.png" gives "my
        // photo.png".
        for (size_t i = 1; i < line.args.size(); ++i)
            out.path += (i == 1 ? "" : " ") + line.args[i];
        return true;
    }
    error = "camera-roll takes pick FILE or cancel";
    return false;
}

bool isCameraRollWord(std::string_view word) { return word == "camera-roll"; }

// Made on first use: the family table of InputScript.cpp takes its address
// during static initialisation.
const ParsedInputWords<CameraRollAnswer>& words()
{
    static const ParsedInputWords<CameraRollAnswer> family(isCameraRollWord, parseCameraRoll);
    return family;
}

} // namespace

const InputWords& cameraRollWords() { return words(); }

CameraRollAnswer cameraRollAnswer(const InputLine& line) { return words().event(line); }

void queueCameraRollAnswer(const InputLine& line)
{
    const CameraRollAnswer answer = cameraRollAnswer(line);
    if (answer.cancel)
        platform::CameraRollStandIn::queueCancel();
    else
        platform::CameraRollStandIn::queuePick(answer.path);
}

} // namespace coreplayer
