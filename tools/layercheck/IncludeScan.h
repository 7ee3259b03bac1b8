#pragma once
// Finds the quoted includes of source files that run against the layer
// rules. Angle-bracket includes and quoted ones outside every layer
// (generated headers, tests) are not checked; files outside every layer
// (tests/, bench/, fuzz/, the build folder) are not read.

#include "tools/layercheck/LayerRules.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qorex::layercheck {

struct Violation {
    std::string file;      // repository-relative
    int line;
    std::string included;  // the include's path as written
    std::string fromLayer;
    std::string toLayer;
};

// Each quoted include of 'text' that names a file of a layer, with its line
// and that layer.
void forEachLayeredInclude(const LayerRules& rules, std::string_view text,
                           const std::function<void(int line, std::string_view included, const std::string& layer)>& visit);

// The text of every source file of a layer below 'root', in path order,
// wherever its entry names it: a layer's own folder, or a folder or file of
// a group (a group's name is no folder).
void forEachLayeredFile(const LayerRules& rules, const std::filesystem::path& root,
                        const std::function<void(const std::string& file, std::string_view text)>& visit);

// The violations of one file's text; 'file' is its repository-relative path.
std::vector<Violation> scanText(const LayerRules& rules, const std::string& file, std::string_view text);

// Every C and C++ source and header below the layers' folders of 'root',
// sorted by path.
std::vector<Violation> scanTree(const LayerRules& rules, const std::filesystem::path& root);

// The folders below 'root' (repository-relative, sorted) that directly hold
// a C or C++ source or header but are in no layer and not unchecked.
// Folders whose name starts with '.' are not entered.
std::vector<std::string> foldersInNoLayer(const LayerRules& rules, const std::filesystem::path& root);

// "vm/core/x/A.cpp:12: includes vm/exec/y/B.h (vm/core may not include vm/exec)"
std::string describe(const Violation& v);

// Folders of one layer that include one another round a circle: every
// folder of the circle reaches every other one through includes of the
// layer's own files.
struct FolderCircle {
    std::string layer;
    std::vector<std::string> folders;  // sorted
    std::vector<Violation> includes;   // the includes from one of the folders into another, by path
};

// The circles of folders inside each layer the rules name circle-free,
// in the order of their first folder.
std::vector<FolderCircle> folderCircles(const LayerRules& rules, const std::filesystem::path& root);

// "circle of folders in player/vm: player/vm/a player/vm/b" and a line a
// include of the circle: "  player/vm/a/A.cpp:3: includes player/vm/b/B.h".
std::string describe(const FolderCircle& circle);

} // namespace qorex::layercheck
