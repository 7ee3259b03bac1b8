#pragma once
// The options a native window is made with (kind, system chrome, render
// mode, four flags) with their conversions between script strings and
// stored codes, and the bounds setters every platform window shares. A
// string that names no code is refused (the script layer raises
// ArgumentError 2004); the comparison is exact.

#include <cstdint>
#include <optional>
#include <string_view>

namespace coreplayer {

struct WindowOptions {
    int32_t type = 0;           // 0 normal, 1 lightweight, 2 utility, 3 set from "modal"
    int32_t systemChrome = 0;   // 0 standard, 1 alternate, 2 utility, 3 none
    uint32_t renderMode = 0;    // 0 auto, 1 cpu, 2 gpu, 3 direct
    bool transparent = false;
    bool minimizable = true;
    bool maximizable = true;
    bool resizable = true;

    // False (nothing stored) for a string that names no code.
    bool setType(std::string_view value);
    bool setSystemChrome(std::string_view value);
    bool setRenderMode(std::string_view value);
    // Null for a code without a name ("modal" reads "lightweight", any
    // unnamed chrome "standard").
    const char* typeName() const;
    const char* systemChromeName() const;
    const char* renderModeName() const;

    // Every field zero: no kind, chrome or render mode chosen and every
    // flag off, the record a worker's display list is given.
    static WindowOptions cleared() { return WindowOptions {0, 0, 0, false, false, false, false}; }
};

struct WindowBounds {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

// The edges after a move or resize: x and y keep the size, width and height
// keep the left and top edges.
WindowBounds withX(WindowBounds bounds, int32_t x);
WindowBounds withY(WindowBounds bounds, int32_t y);
WindowBounds withWidth(WindowBounds bounds, int32_t width);
WindowBounds withHeight(WindowBounds bounds, int32_t height);

} // namespace coreplayer
