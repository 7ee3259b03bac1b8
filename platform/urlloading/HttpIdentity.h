#pragma once
// How the player names itself to HTTP servers: the user agent of its
// requests and the version header every request carries.

namespace platform {

inline constexpr const char* kPlayerUserAgent =
    "Mozilla/5.0 (iOS; U; en) AppleWebKit/533.19.4 (KHTML, like Gecko) MirelQRI/21.0";
inline constexpr const char* kPlayerVersionName = "x-zolvo-version";
inline constexpr const char* kPlayerVersionValue = "21,0,0,157";
inline constexpr const char* kPlayerVersionHeader = "x-zolvo-version: 21,0,0,157";

} // namespace platform
