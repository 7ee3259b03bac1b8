#pragma once
// The process's choice of camera devices, made by the runner before the
// first scan: the two synthetic bar cameras ("bars", the default), one V4L2
// device ("v4l2:PATH"), or none ("none").

#include <string>

namespace platform {

enum class CameraSourceKind { Bars, V4l2, None };

struct CameraSourceChoice {
    CameraSourceKind kind = CameraSourceKind::Bars;
    std::string device;   // the V4L2 device's path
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
