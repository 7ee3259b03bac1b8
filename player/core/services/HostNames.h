#pragma once
// Host-name tests of the player.

#include <string_view>

namespace coreplayer {

// True when 'host' lies inside the domain 'suffix': it is longer than the
// suffix, ends with it, and the suffix starts at a label boundary (it begins
// with "." or the host has "." just before it). An empty suffix matches none.
bool hostIsInDomain(std::string_view host, std::string_view suffix);

// The build's setting for the runtime maker's own domain (may be empty).
std::string_view vendorHostSuffix();

} // namespace coreplayer
