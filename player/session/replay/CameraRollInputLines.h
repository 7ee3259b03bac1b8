#pragma once
// The camera roll's words of an input file: the user's answer to the next
// image picker a camera roll shows, queued until a browse takes it
// (media/capture/picker/CameraRollStandIn.h).
//   <time-ms> camera-roll pick FILE   the user picks the picture FILE
//                                     (words joined by single spaces)
//   <time-ms> camera-roll cancel      the user closes the picker

#include "player/session/replay/InputScript.h"

#include <string>

namespace coreplayer {

struct CameraRollAnswer {
    bool cancel = true;
    std::string path;   // pick: the file as written
};

const InputWords& cameraRollWords();

// The answer of a line cameraRollWords() checked.
CameraRollAnswer cameraRollAnswer(const InputLine& line);

// Queues the answer of a checked line for the next browse.
void queueCameraRollAnswer(const InputLine& line);

} // namespace coreplayer
