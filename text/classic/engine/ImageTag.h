#pragma once
// The record of one IMG element of a field's HTML: where its placeholder
// character stands, what to load and how to size and float it. The field
// keeps its records in document order; the markup that recreates the
// element on export lives in the placeholder's character format
// (imageMarkup), not here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace coreplayer::text {

struct ImageTag {
    enum class Align : int32_t { Left = 0, Right = 1 };
    static constexpr int32_t kDefaultSpace = 8;

    int32_t position = 0;   // index of the placeholder character
    std::string src;
    bool isMedia = false;
    bool loaded = false;
    int32_t width = 0, height = 0;   // pixels, 0 when not given
    std::optional<std::string> alt;
    std::optional<std::string> url;
    std::optional<std::string> target;
    Align align = Align::Left;
    int32_t hspace = kDefaultSpace, vspace = kDefaultSpace;
    bool checkPolicyFile = false;
    int32_t top = 0;
    enum class PlaceState : int32_t { NotPlaced = 0, Waiting = 1, Placed = 2 };
    PlaceState placeState = PlaceState::NotPlaced;
    int32_t leftMargin = 0, rightMargin = 0;
    bool startsText = false;
    // The script side made a display object for the image (it holds the
    // object; the record only knows that there is one).
    bool hasDisplayObject = false;
    // The "id" attribute as script text; none when absent.
    std::optional<std::string> id;
};

// Whether src names a loadable image or movie file: one of the eight
// extension forms anywhere in it.
bool isMediaSource(std::string_view src);

} // namespace coreplayer::text
