#pragma once
// The path arithmetic of zolvo.filesystem::File on UTF-8 text. The
// separator is always "/": no drive letters, UNC names or backslashes.
// Nothing here touches the disk.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace coreplayer::files {

// The permission flags of a file reference (File's static constants).
namespace FileFlags {
constexpr uint32_t kUpload = 1;          // read access without a privilege check
constexpr uint32_t kSelected = 2;        // a selected file whose data may be loaded
constexpr uint32_t kAlways = 4;
constexpr uint32_t kProgrammatic = 8;    // named by script code
constexpr uint32_t kLocalStore = 16;     // under the application storage folder
constexpr uint32_t kTemp = 32;
constexpr uint32_t kAppResource = 64;    // under the application folder
// What every stored flags byte holds.
constexpr uint32_t kStored = 15;
}

// The length of UTF-8 text in UTF-16 units (what script code counts), and
// its leading part of 'units' units.
uint32_t utf16Length(std::string_view text);
std::string prefixOfUnits(std::string_view text, uint32_t units);

// The application's data folder in the support folder 'supportFolder':
// the application id's folder, with "." and the publisher id when there is
// one; an application without an id keeps its data in the support folder
// itself. Its "Local Store" folder lies inside.
std::string applicationDataFolder(const std::string& supportFolder, std::string_view applicationId, std::string_view publisherId);
inline constexpr const char* kLocalStoreFolder = "Local Store";
// The application's data folder's "Local Store" folder.
std::string applicationLocalStoreFolder(const std::string& supportFolder, std::string_view applicationId, std::string_view publisherId);

// Split on "/" with no limit ("" gives one empty part).
std::vector<std::string> splitPath(std::string_view path);

// 1. Parts of 'path': empty parts and "." skipped, ".." pops when it can.
// 2. Then the 'extra' parts the same way, except that with 'restrict' a
//    ".." never pops below the parts 'path' left.
// The result is "/" and the parts joined by "/" ("/" alone for none).
std::string normalizePath(std::string_view path, const std::vector<std::string>* extra = nullptr, bool restrict = false);

// True unless the first character is "/" (the empty text is relative).
bool pathIsRelative(std::string_view path);
// 'path' is 'prefix', or is longer, begins with it, and either 'prefix'
// ends with "/" or the character after it is "/".
bool pathHasPrefix(std::string_view path, std::string_view prefix);

// The text after the last "/" or ":"; empty when there is none.
std::string nameOfPath(std::string_view path);

// "file:", "app:" or "app-storage:" at the start, letter case ignored.
bool pathIsURL(std::string_view text);
// "file://localhost/" at the start, letter case ignored.
bool hasLocalhostPrefix(std::string_view url);

// The parts of a URI: scheme, authority, path, query and fragment, each
// with whether it was present.
struct UriParts {
    std::string scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};
// False when the text cannot be split so (a line break in the fragment).
bool splitUri(std::string_view text, UriParts& out);

// The path of 'to' from the folder 'from' (both absolute native paths), or
// none: without 'useDotDot' only a path inside 'from'; with it, ".." for
// each part of 'from' left over, except across volumes ("/mnt", "/Volumes")
// when at most two leading parts agree. A path against itself gives "".
std::optional<std::string> relativePath(std::string_view from, std::string_view to, bool useDotDot);

} // namespace coreplayer::files
