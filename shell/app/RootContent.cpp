#include "shell/app/RootContent.h"

#include <algorithm>
#include <filesystem>

namespace shell {

namespace {

struct NamespaceVersion {
    const char* version;
    int32_t code;
};

// In table order: the first equal namespace wins.
constexpr NamespaceVersion kNamespaces[] = {
    { "1.0", 1 }, { "1.1", 1 }, { "1.5", 3 }, { "1.5.1", 4 }, { "1.5.2", 6 }, { "1.5.3", 6 }, { "2.0", 8 },
    { "2.5", 9 }, { "2.6", 11 }, { "2.7", 13 }, { "3.0", 15 }, { "3.1", 17 }, { "3.2", 19 }, { "3.3", 21 },
    { "3.4", 23 }, { "3.5", 25 }, { "3.6", 27 }, { "3.7", 29 }, { "3.8", 31 }, { "3.9", 33 }, { "4.0", 35 },
    { "13.0", 37 }, { "14.0", 39 }, { "15.0", 41 }, { "16.0", 43 }, { "17.0", 45 }, { "18.0", 47 },
    { "19.0", 49 }, { "20.0", 51 }, { "21.0", 53 },
};
static_assert(std::size(kNamespaces) == 30);

} // namespace

int32_t namespaceVersionCode(const std::string& namespaceURI)
{
    const std::string stem = std::string(kNamespacePrefix) + "/qri/application/";
    for (const NamespaceVersion& entry : kNamespaces) {
        if (namespaceURI == stem + entry.version)
            return entry.code;
    }
    return 1;
}

std::vector<std::string> invokeArguments(const std::vector<std::string>& launchArguments)
{
    auto dashes = std::find(launchArguments.begin(), launchArguments.end(), "--");
    if (dashes == launchArguments.end())
        return {};
    return std::vector<std::string>(dashes + 1, launchArguments.end());
}

std::string launchStartDirectory(const std::string& workingDirectory, const std::string& home)
{
    return workingDirectory.empty() || workingDirectory == "/" ? home : workingDirectory;
}

std::string launchContentDirectory(const std::string& start, const std::string& initialWindowContent)
{
    const std::string content = initialWindowContent.rfind("http://", 0) == 0 ? "QRI.app/TestApps/URL/application.xml" : initialWindowContent;
    std::string path = start;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += content.substr(content.find_first_not_of('/') == std::string::npos ? content.size() : content.find_first_not_of('/'));
    return std::filesystem::path(path).parent_path().string();
}

} // namespace shell
