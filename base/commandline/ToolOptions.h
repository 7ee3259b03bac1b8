#pragma once
// The command line of every host tool, read one way: options anywhere among
// the arguments, as "--name value" or "--name=value" ("-1" or "-" are
// arguments, not options); "--" ends the options;
// "--help" and "-h" print the usage on standard output and end with status
// 0; no arguments at all, an unknown option, a missing or bad value and a
// wrong number of arguments print one line on standard error, "<tool>:
// <reason>; see '<tool> --help'", and end with status 2.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qorex::tools {

// Exit statuses shared by the tools.
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFailure = 1;
// An error no part of the tool handled (the last-resort handler's status).
inline constexpr int kExitInternal = 70;

struct OptionSpec {
    std::string_view name;   // without the leading "--"
    std::string_view value;  // the value's name in the usage ("N", "DIR"); empty for a flag
    std::string_view help;   // one line, with the default where there is one
};

struct ToolSpec {
    std::string_view name;       // the program's name, the first word of every message
    std::string_view arguments;  // the arguments after the options in the usage line ("MOVIE")
    std::string_view about;      // what the tool does, printed under the usage line
    // Command lines printed under "examples:", each run as shown from the
    // top of the source tree (a test runs every one).
    std::span<const std::string_view> examples = {};
    std::span<const OptionSpec> options;
    // Options a family of tools shares (the VM's), listed after the tool's own.
    std::span<const OptionSpec> sharedOptions = {};
    size_t minArguments = 0;
    size_t maxArguments = SIZE_MAX;
    // Whether the tool runs with no arguments at all; otherwise a bare call
    // is a usage error.
    bool runsBare = false;
};

class ToolOptions {
public:
    // The parsed command line, or nothing when the tool should end now with
    // 'status' (0 after --help, 2 after a usage error, already reported).
    static std::optional<ToolOptions> parse(const ToolSpec& spec, int argc, char** argv, int& status);

    const ToolSpec& spec() const { return *m_spec; }
    bool has(std::string_view name) const;
    // The last value given for the option.
    std::optional<std::string> value(std::string_view name) const;
    // Every value given for the option, in order.
    std::vector<std::string> values(std::string_view name) const;
    const std::vector<std::string>& arguments() const { return m_arguments; }

    // Typed values. On a bad value each reports "<tool>: --<name>: '<text>' is
    // not ..." with the allowed values on standard error, sets 'status' to 2
    // and answers false; an absent option leaves 'out' alone and answers true.
    bool integer(std::string_view name, int64_t low, int64_t high, int64_t& out, int& status) const;
    bool number(std::string_view name, double low, double high, double& out, int& status) const;
    bool choice(std::string_view name, std::initializer_list<std::string_view> allowed, std::string& out, int& status) const;

    // Reports a bad value of an option the tool reads itself; answers 2.
    int badValue(std::string_view name, std::string_view text, std::string_view allowed) const;

private:
    explicit ToolOptions(const ToolSpec& spec) : m_spec(&spec) {}

    const ToolSpec* m_spec;
    std::vector<std::pair<std::string, std::string>> m_given;
    std::vector<std::string> m_arguments;
};

// The usage text: the synopsis line, the about text and one line an option.
std::string usageText(const ToolSpec& spec);

// Reports "<tool>: <message>" on standard error; answers 'status'.
int fail(std::string_view tool, std::string_view message, int status = kExitFailure);
// Reports a usage error, "<tool>: <reason>; see '<tool> --help'"; answers kExitUsage.
int usageError(std::string_view tool, std::string_view reason);

// The whole file at 'path', or nothing with the reason (strerror's text) in
// 'reason': a folder, a missing or an unreadable file.
std::optional<std::string> readFileBytes(const std::string& path, std::string& reason);

// The whole file at 'path', or nothing after reporting "<tool>: <path>:
// cannot read: <reason>" (a folder, a missing or unreadable file).
std::optional<std::string> readInputFile(std::string_view tool, const std::string& path);

// Why 'path' cannot be used as a folder (strerror's text, or "Not a
// directory"), or "" when it is one.
std::string folderProblem(const std::string& path);

// Reads the file at 'path' and hands its bytes to 'parse', which answers
// false with what is wrong in its second argument. False with
// "<path>: <reason>" in 'error' when the file cannot be read or parsed.
using TextParser = std::function<bool(std::string_view text, std::string& error)>;
bool parseInputFile(const std::string& path, const TextParser& parse, std::string& error);

// A tool's main: runs 'body'; an exception that escapes it is reported as
// "<tool>: internal error: <what>" and ends the process with kExitInternal,
// so that no tool ends on an uncaught exception.
int guardedMain(std::string_view tool, int argc, char** argv, int (*body)(int argc, char** argv));

} // namespace qorex::tools
