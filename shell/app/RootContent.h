#pragma once
// What the root content's start decides before any window exists: the
// version code of the descriptor's namespace, from the runtime's table of
// supported namespaces (each the namespace prefix, "/qri/application/" and
// a version), the launch arguments the first invoke event carries, and
// the start and content directories the runtime host is initialised with.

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

// The launch's start directory: the working directory, or 'home' when
// that is "/" (or unknown).
std::string launchStartDirectory(const std::string& workingDirectory, const std::string& home);
// The folder of the initial window content below 'start': the parent of
// start + "/" + content, where content beginning with "http://" counts as
// "QRI.app/TestApps/URL/application.xml".
std::string launchContentDirectory(const std::string& start, const std::string& initialWindowContent);

} // namespace shell
