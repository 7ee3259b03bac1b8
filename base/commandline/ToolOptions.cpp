/*
 * Parses a command line against a ToolSpec and gives tools typed access to the result, along with
 * shared error reporting and file reading. ToolOptions::parse records options and plain arguments
 * in the order given; the getters then look options up by name and convert their text on demand.
 * Usage errors from parsing and from the getters go through usageError to fail, which prints one
 * line and hands back the exit status. guardedMain wraps a tool's body so that an escaping
 * exception also ends in fail.
 */
#include "base/commandline/ToolOptions.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorex::tools {

namespace {

// The tool's own options are searched first, so one of them hides a shared option of the same
// name. The pointer refers into the spec's lists and is good for as long as they are.
const OptionSpec* find(const ToolSpec& spec, std::string_view name)
{
    for (std::span<const OptionSpec> list : { spec.options, spec.sharedOptions }) {
        for (const OptionSpec& o : list) {
            if (o.name == name)
                return &o;
        }
    }
    return nullptr;
}

int refuseCommandLine(const ToolSpec& spec, const std::string& message) { return qorex::tools::usageError(spec.name, message); }

std::string quotedText(std::string_view text) { return "'" + std::string(text) + "'"; }

} // namespace

std::string usageText(const ToolSpec& spec)
{
    std::string text = "usage: " + std::string(spec.name);
    if (!spec.options.empty())
        text += " [options]";
    if (!spec.arguments.empty())
        text += " " + std::string(spec.arguments);
    text += "\n";
    if (!spec.about.empty())
        text += std::string(spec.about) + "\n";
    if (!spec.options.empty() || !spec.sharedOptions.empty()) {
        text += "options:\n";
        auto left = [](const OptionSpec& o) {
            return "--" + std::string(o.name) + (o.value.empty() ? "" : " " + std::string(o.value));
        };
        // The column starts at the 10 characters of the help entry and grows to the longest
        // option, so the padding below cannot go negative. With a width of 10, "--png DIR" (9) is
        // followed by 3 spaces.
        size_t width = std::string_view("--help, -h").size();
        for (std::span<const OptionSpec> list : { spec.options, spec.sharedOptions }) {
            for (const OptionSpec& o : list)
                width = std::max(width, left(o).size());
        }
        auto line = [&](const std::string& name, std::string_view help) {
            text += "  " + name + std::string(width + 2 - name.size(), ' ') + std::string(help) + "\n";
        };
        for (std::span<const OptionSpec> list : { spec.options, spec.sharedOptions }) {
            for (const OptionSpec& o : list)
                line(left(o), o.help);
        }
        line("--help, -h", "print this text");
    }
    if (!spec.examples.empty()) {
        text += "examples:\n";
        for (std::string_view example : spec.examples)
            text += "  " + std::string(example) + "\n";
    }
    return text;
}

// An empty result does not by itself mean failure: after --help it comes with status 0, and after
// a usage error with the status of that error. Parsing stops at the first problem, so a --help
// placed after a bad option is not reached.
std::optional<ToolOptions> ToolOptions::parse(const ToolSpec& spec, int argc, char** argv, int& status)
{
    ToolOptions parsed(spec);
    status = 0;
    if (argc <= 1 && !spec.runsBare) {
        status = refuseCommandLine(spec, spec.minArguments > 0 ? "missing " + std::string(spec.arguments) : std::string("no arguments"));
        return std::nullopt;
    }
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Only "--name" is an option (and "-h"): "-" and "-1" are arguments.
        if (optionsEnded || (!arg.starts_with("--") && arg != "-h")) {
            parsed.m_arguments.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            // From here on everything is a plain argument, even text that starts with "--".
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(usageText(spec).c_str(), stdout);
            return std::nullopt;
        }
        std::string_view name = arg.substr(2);
        std::optional<std::string_view> inlineValue;
        // Splits at the first '=', so "--out=a=b" names "out" with the value "a=b". "--out=" gives
        // an empty value, which still counts as given.
        if (size_t eq = name.find('='); eq != std::string_view::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const OptionSpec* option = find(spec, name);
        if (!option) {
            status = refuseCommandLine(spec, "unknown option " + quotedText("--" + std::string(name)));
            return std::nullopt;
        }
        // An empty value text in the spec marks a flag. It is recorded with an empty string, so
        // has() finds it.
        if (option->value.empty()) {
            if (inlineValue) {
                status = refuseCommandLine(spec, "--" + std::string(name) + " takes no value");
                return std::nullopt;
            }
            parsed.m_given.emplace_back(std::string(name), std::string());
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= argc) {
                status = refuseCommandLine(spec, "--" + std::string(name) + " needs a value (" + std::string(option->value) + ")");
                return std::nullopt;
            }
            // The next argument is taken as it stands, even when it looks like an option: "--png
            // --help" makes "--help" the value.
            inlineValue = argv[++i];
        }
        parsed.m_given.emplace_back(std::string(name), std::string(*inlineValue));
    }
    const size_t n = parsed.m_arguments.size();
    if (n < spec.minArguments || n > spec.maxArguments) {
        // With too many arguments, the index maxArguments is the first surplus one: for a maximum
        // of 1 and three arguments, the second is named.
        std::string message = n < spec.minArguments ? "missing " + std::string(spec.arguments)
                                                    : "unexpected argument " + quotedText(parsed.m_arguments[spec.maxArguments]);
        status = refuseCommandLine(spec, message);
        return std::nullopt;
    }
    return parsed;
}

bool ToolOptions::has(std::string_view name) const
{
    for (const auto& [given, value] : m_given) {
        if (given == name)
            return true;
    }
    return false;
}

std::optional<std::string> ToolOptions::value(std::string_view name) const
{
    // The last occurrence wins, so a repeated option overrides the earlier ones; values() returns
    // them all in command-line order.
    std::optional<std::string> last;
    for (const auto& [given, value] : m_given) {
        if (given == name)
            last = value;
    }
    return last;
}

std::vector<std::string> ToolOptions::values(std::string_view name) const
{
    std::vector<std::string> all;
    for (const auto& [given, value] : m_given) {
        if (given == name)
            all.push_back(value);
    }
    return all;
}

int ToolOptions::badValue(std::string_view name, std::string_view text, std::string_view allowed) const
{
    return usageError(m_spec->name, "--" + std::string(name) + ": " + quotedText(text) + " is not " + std::string(allowed));
}

// An option that was not given is a success that leaves 'out' alone, so the caller puts the
// default there beforehand. 'out' is also untouched on failure, when 'status' is set. number() and
// choice() follow the same rule.
bool ToolOptions::integer(std::string_view name, int64_t low, int64_t high, int64_t& out, int& status) const
{
    const std::optional<std::string> text = value(name);
    if (!text)
        return true;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text->c_str(), &end, 10);
    // The end pointer must reach the terminator, which refuses "12x", and errno catches values
    // beyond the range of long long, which strtoll would otherwise clamp.
    if (text->empty() || *end || errno || v < low || v > high) {
        status = badValue(name, *text, "a whole number from " + std::to_string(low) + " to " + std::to_string(high));
        return false;
    }
    out = v;
    return true;
}

bool ToolOptions::number(std::string_view name, double low, double high, double& out, int& status) const
{
    const std::optional<std::string> text = value(name);
    if (!text)
        return true;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text->c_str(), &end);
    // strtod accepts "nan" and "inf". A NaN compares false against both bounds, so the range test
    // alone would let it through.
    if (text->empty() || *end || errno || !std::isfinite(v) || v < low || v > high) {
        char range[96];
        std::snprintf(range, sizeof range, "a number from %g to %g", low, high);
        status = badValue(name, *text, range);
        return false;
    }
    out = v;
    return true;
}

bool ToolOptions::choice(std::string_view name, std::initializer_list<std::string_view> allowed, std::string& out,
                         int& status) const
{
    const std::optional<std::string> text = value(name);
    if (!text)
        return true;
    std::string list;
    for (std::string_view a : allowed) {
        if (a == *text) {
            out = *text;
            return true;
        }
        // Builds the text for the error message while searching; a match returns before it is
        // used.
        list += (list.empty() ? "" : ", ") + std::string(a);
    }
    status = badValue(name, *text, "one of " + list);
    return false;
}

// Returns the status it was given, so a caller can report and return in one statement.
int fail(std::string_view tool, std::string_view message, int status)
{
    std::string line = std::string(tool) + ": " + std::string(message) + "\n";
    std::fputs(line.c_str(), stderr);
    return status;
}

int usageError(std::string_view tool, std::string_view reason)
{
    return fail(tool, std::string(reason) + "; see '" + std::string(tool) + " --help'", kExitUsage);
}

std::optional<std::string> readFileBytes(const std::string& path, std::string& reason)
{
    auto refuse = [&](int error) {
        reason = std::strerror(error);
        return std::nullopt;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return refuse(errno);
    struct stat st {};
    // Opening a directory for reading succeeds, so it is refused here. The size is not used:
    // reading to the end also serves pipes and files that grow.
    int error = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    std::string bytes;
    char buffer[65536];
    while (!error) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // An interrupted read matches none of the branches, so the loop simply reads again.
        if (got < 0 && errno != EINTR)
            error = errno;
        else if (got == 0)
            break;
        else if (got > 0)
            bytes.append(buffer, size_t(got));
    }
    ::close(fd);
    if (error)
        return refuse(error);
    return bytes;
}

std::optional<std::string> readInputFile(std::string_view tool, const std::string& path)
{
    std::string reason;
    std::optional<std::string> bytes = readFileBytes(path, reason);
    if (!bytes)
        fail(tool, path + ": cannot read: " + reason);
    return bytes;
}

// An empty string means the path is a folder; otherwise the text says why not.
std::string folderProblem(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::strerror(errno);
    return S_ISDIR(st.st_mode) ? std::string() : std::strerror(ENOTDIR);
}

bool parseInputFile(const std::string& path, const TextParser& parse, std::string& error)
{
    std::string reason;
    const std::optional<std::string> bytes = readFileBytes(path, reason);
    if (bytes && parse(*bytes, reason))
        return true;
    // 'reason' holds the parser's message if the file was read, and the system's error text if
    // not.
    error = path + ": " + (bytes ? reason : "cannot read: " + reason);
    return false;
}

int guardedMain(std::string_view tool, int argc, char** argv, int (*body)(int argc, char** argv))
{
    std::string what;
    // The entry guard of every tool: whatever escapes is reported here once.
    try {
        return body(argc, argv);
    } catch (const std::exception& e) {
        // Copied because the exception object may be gone once the handler ends.
        what = e.what();
    } catch (...) {
        what = "an exception of no standard type";
    }
    // Pushes out buffered output first, so that it comes before the error when both streams go to
    // the same place.
    std::fflush(stdout);
    return fail(tool, "internal error: " + what, kExitInternal);
}

} // namespace qorex::tools
