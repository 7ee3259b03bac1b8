#pragma once
// Reading the GL strings: extension names by vendor prefix, the version
// numbers, the vendor id.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace render {

// Which prefix named a feature: 0 absent, 1 core, then the vendor prefixes.
enum ExtensionIndex : uint8_t {
    kExtAbsent = 0,
    kExtCore = 1,
    kExtArb = 2,
    kExtOes = 3,
    kExtExt = 4,
    kExtNv = 5,
    kExtApple = 6,
};

// The index (2 to 6) of the first prefix, in the order ARB, OES, EXT, NV,
// APPLE, for which "GL_<prefix>_<feature>" occurs in 'extensions' (a plain
// substring search); 0 when none does.
ExtensionIndex extensionIndex(std::string_view extensions, std::string_view feature);

// Whether 'name' occurs in the space-separated 'extensions' followed by a
// space or the end of the list (the match need not start a word). Empty or
// missing lists and names are absent.
bool extensionListed(const char* extensions, std::string_view name);
bool extensionListed(std::string_view extensions, std::string_view name);

// "<base><suffix>" for the entry point of a feature named with 'index':
// the suffix is empty for the core and the prefix for 2 to 6; empty for
// an absent feature.
std::string entryPointName(std::string_view base, ExtensionIndex index);

// The digits around the first "." that has a digit on each side; false
// (both 0) when there is none.
bool parseGlVersion(std::string_view version, int32_t& major, int32_t& minor);

// 2 NVIDIA, 3 Qualcomm, 4 Imagination, Apple or QNX, 5 ARM, 1 any other
// (or no string).
int32_t gpuVendorId(const char* vendor);

// 'extensions' without every space-separated name that contains one of
// the comma-separated parts of 'mask'.
std::string maskExtensions(std::string_view extensions, std::string_view mask);

// The non-empty parts of 'text' between 'separator's.
std::vector<std::string_view> splitParts(std::string_view text, char separator);

} // namespace render
