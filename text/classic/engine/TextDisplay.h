#pragma once
// How a styled element of a text field shows.

#include <cstdint>

namespace coreplayer::text {

// "block", "inline", "none", or Other for any other name (the HTML reader's
// frames without a style are Other too).
enum class TextDisplay : int32_t { Block = 0, Inline = 1, None = 2, Other = 3 };

} // namespace coreplayer::text
