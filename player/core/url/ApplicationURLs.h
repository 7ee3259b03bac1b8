#pragma once
// The platform's rules for the application's own URLs ("app:/" and
// "app-storage:/"): their canonical form and a relative reference resolved
// against one. They are the application services of the player's VM core
// (the file objects of the running code decide them), which the player
// reaches through the core's link (player/entry/PlayerCoreLink.h); the
// player's URL resolution asks them while code of its core runs, and keeps
// its own resolution when they answer none.

#include <optional>
#include <string>
#include <string_view>

namespace coreplayer {

class PlayerOxmCore;

class ApplicationURLs {
public:
    // The canonical form of an application URL: normalised inside its
    // folder, which it never leaves. None for another URL or when the rules
    // refuse it.
    virtual std::optional<std::string> canonicalizeAppURL(const std::string& url) const = 0;
    // 'relative' (no scheme) against the application URL 'base', in the
    // canonical form; none when the rules do not apply.
    virtual std::optional<std::string> resolveAppURL(const std::string& relative, const std::string& base) const = 0;

protected:
    ~ApplicationURLs() = default;
};

// The rules of 'core' (null: none), while code of the core runs: they need
// the file objects of running code, whose permissions they take.
const ApplicationURLs* applicationURLsOf(PlayerOxmCore* core);

// Begins with "app:/" or "app-storage:/", in any case.
bool isApplicationURL(std::string_view url);

// The answer of 'rules' for 'url' resolved against 'base': the relative
// resolution when 'url' has no ':', else the canonical form; the rules
// answer none for a base or a URL of another scheme, or when they refuse.
std::optional<std::string> askApplicationURLs(const ApplicationURLs& rules, std::string_view url, const std::string& base);

} // namespace coreplayer
