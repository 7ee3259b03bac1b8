#pragma once
// Runs a reference tool (node, python3) over generated input, for the
// differential tests.

#include <optional>
#include <string>
#include <vector>

namespace qorex::testing {

// True when 'program' is on the PATH.
bool toolAvailable(const char* program);

// Runs 'command' with 'input' (one entry a line) on standard input and
// returns its standard output split into lines; none when it fails.
std::optional<std::vector<std::string>> runTool(const std::string& command, const std::vector<std::string>& input);

// Bytes as lower-case hexadecimal, two digits each: how text crosses to the tools.
std::string hexBytes(const std::string& bytes);

// A file of this test folder.
std::string testFile(const char* name);

} // namespace qorex::testing
