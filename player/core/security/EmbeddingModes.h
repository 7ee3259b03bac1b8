#pragma once
// The modes the page that embeds a player sets for its content: may the
// content script the page (allowScriptAccess), and may it use the network
// (allowNetworking).

namespace coreplayer {

enum class ScriptAccessMode : int { NotSet = 0, Always = 1, Never = 2, SameDomain = 3 };
enum class NetworkingMode : int { All = 0, Internal = 1, None = 2 };

} // namespace coreplayer
