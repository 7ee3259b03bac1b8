#pragma once
// The process's choice of camera devices, made by the runner before the
// first scan: the two synthetic bar cameras ("bars", the default), one V4L2
// device ("v4l2:PATH"), or none ("none").

#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class CameraSourceKind { Bars, V4l2, None };

struct CameraSourceChoice {
    CameraSourceChoice() = default;
    CameraSourceChoice(CameraSourceKind chosen, std::string path = {}, std::vector<std::string> names = {})
        : kind(chosen), device(std::move(path)), barNames(std::move(names))
    { }

    CameraSourceKind kind = CameraSourceKind::Bars;
    std::string device;   // the V4L2 device's path
    // Bars: bar cameras of these names, facing nowhere in particular, in
    // place of the front and the back camera (empty: those two).
    std::vector<std::string> barNames;
};

class CameraSources {
public:
    static void select(const CameraSourceChoice& choice);
    static CameraSourceChoice selected();
    // "bars", "none" or "v4l2:PATH" (a non-empty path).
    static bool parse(const std::string& text, CameraSourceChoice& choice);
    // Whether the choice's devices can be opened; the reason in 'error'.
    static bool probe(const CameraSourceChoice& choice, std::string& error);

    // A runner's --camera value: parsed, probed, then selected.
    enum class OptionResult { Selected, BadValue, Refused };
    static constexpr const char* kOptionValues = "bars, none or v4l2:DEVICE";
    static OptionResult selectOption(const std::string& text, std::string& error);
};

} // namespace platform
