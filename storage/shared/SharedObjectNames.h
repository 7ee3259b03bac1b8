#pragma once
// The text rules of shared-object names and store paths: which names are
// accepted, how a name becomes a path piece, how over-long segments and
// over-long paths are reshaped. Pure functions over 8-bit UTF-8 strings.

#include <cstdint>
#include <string>
#include <string_view>

namespace storage {

// False for an empty name, a control character, one of ~&\;:"',<>? space #,
// a doubled "/", or "../" at the start or right after a "/". A leading
// bracketed IPv6 literal without a port is skipped by the character rules.
bool isValidSharedObjectName(std::string_view name);

// A valid name as a path piece: ":" inside a leading IPv6 literal becomes
// "_", leading "/" and "./" are dropped, and a name still holding a "/" is
// prefixed with "#" (so "a/b" is the folder "#a" holding "b").
std::string sanitiseSharedObjectName(std::string_view name);

// Appends "/" unless 'path' is non-empty and ends with one, then 'segment'
// without up to two leading "/".
void appendPathSegment(std::string& path, std::string_view segment);

// Every byte of 128 or more becomes upper hex digit, "#", lower hex digit.
std::string escapeHighBytes(std::string_view path);

// Segments longer than 31 characters are cut into pieces ending in "#"
// (30 characters each) with the last piece keeping 31 characters.
std::string splitLongPathSegments(std::string_view path);

// "##" + two 8-digit upper-case hex accumulators over the path with ASCII
// letters folded to lower case. Not a security measure: it only has to be
// stable, since changing it strands the files already stored under it.
std::string hashLongSharedObjectName(std::string_view path);

// The longest store path kept as it is; longer ones go under the hash.
constexpr size_t kLongestSharedObjectPath = 255;

} // namespace storage
