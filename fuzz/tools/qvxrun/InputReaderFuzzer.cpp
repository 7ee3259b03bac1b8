// Any text gives input lines or an error naming a line, never a crash; an
// accepted file's times never decrease and its pointer lines give actions
// inside the reader's limits, its input-method lines indexes from -1, its
// application lines one of their events, its camera-roll lines a cancel
// or a pick of a non-empty file name.

#include "player/session/replay/AppInputLines.h"
#include "player/session/replay/CameraRollInputLines.h"
#include "player/session/replay/SensorInputLines.h"
#include "player/session/replay/ImeInputLines.h"
#include "player/session/replay/InputScript.h"
#include "player/session/replay/PointerWords.h"
#include "player/session/replay/TextInputLines.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace coreplayer;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<InputLine> lines;
    std::string error;
    if (!readInputScript(text, lines, error)) {
        if (error.rfind("line ", 0) != 0)
            std::abort();
        return 0;
    }
    int64_t last = 0;
    for (const InputLine& line : lines) {
        if (line.timeMs < last || line.number < 1)
            std::abort();
        last = line.timeMs;
        if (appWords().has(line.word)) {
            if (line.args.size() != 1 || int(appEvent(line)) > int(AppEvent::Network))
                std::abort();
            continue;
        }
        if (cameraRollWords().has(line.word)) {
            const CameraRollAnswer a = cameraRollAnswer(line);
            if (!a.cancel && a.path.empty())
                std::abort();
            continue;
        }
        if (textInputWords().has(line.word)) {
            const TextInputAction a = textInputAction(line);
            if (a.word == TextInputAction::Word::Text && a.units.empty())
                std::abort();
            continue;
        }
        if (sensorWords().has(line.word)) {
            const SensorAction a = sensorAction(line);
            if (a.word == SensorWord::Accel && a.x == 0 && a.y == 0)
                std::abort();
            continue;
        }
        if (imeWords().has(line.word)) {
            const ImeInputEvent e = imeInput(line);
            if (e.start < -1 || e.end < -1)
                std::abort();
            continue;
        }
        if (!pointerWords().has(line.word))
            continue;
        const PointerAction a = pointerAction(line);
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || std::fabs(a.x) > (1 << 20) || std::fabs(a.y) > (1 << 20))
            std::abort();
        if (a.kind == PointerAction::Kind::Mouse && (a.code < 1 || a.code > 11))
            std::abort();
        if (a.kind == PointerAction::Kind::Gesture && !a.gesture)
            std::abort();
    }
    return 0;
}
