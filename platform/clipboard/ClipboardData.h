#pragma once
// Data of one named type on the desktop's clipboard: the X11 CLIPBOARD
// selection converted to the target of that name, read through a
// connection of its own to the X server (SDL's clipboard carries text
// alone). Nothing (nullopt) without an X display (a desktop that is not
// X11 included), without an owner, when the owner refuses the type or
// answers with data of another type, sends it in increments or sends more
// than kMaxClipboardDataBytes, or when no answer comes within 'bound'. Any thread; the caller's SDL state is not
// touched.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The most bytes of one type read at once (a settings item is a few lines).
constexpr size_t kMaxClipboardDataBytes = 64 * 1024;

std::optional<std::string> readClipboardData(std::string_view type, std::chrono::milliseconds bound);

} // namespace platform
