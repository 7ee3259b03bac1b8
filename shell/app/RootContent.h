#pragma once
// What the root content's start decides before any window exists: the
// version code of the descriptor's namespace, from the runtime's table of
// supported namespaces (each the namespace prefix, "/qri/application/" and
// a version), and the launch arguments the first invoke event carries.

#include <cstdint>
#include <string>
#include <vector>

namespace shell {

// The prefix of every supported descriptor namespace.
constexpr const char* kNamespacePrefix = "http://ns.mirel.com";

// The code of the first table entry equal to 'namespaceURI'; 1 for any
// namespace the table does not hold.
int32_t namespaceVersionCode(const std::string& namespaceURI);

// The arguments after the first "--" of the launch arguments; none when
// there is no "--".
std::vector<std::string> invokeArguments(const std::vector<std::string>& launchArguments);

} // namespace shell
