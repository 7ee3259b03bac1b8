#pragma once
// Which top-level libraries a source file may include from. A rules file
// lists one layer a line as "<folder>: <layers it builds on>", folders
// relative to the repository root ("vm/core: gc"), lower layers first; '#'
// starts a comment. A layer may include its own files and, transitively,
// those of every layer it builds on. A layer is the folder it is named
// after, or a group of folders and single files (named with their
// extension) listed before its layer line as "<group> = <entries>". A path
// belongs to the layer with the longest entry that holds it, a file entry
// holding only itself. "unchecked: <folders>" names folders that are in no
// layer on purpose (tests, benchmarks, the build folder); every other folder
// of the tree that holds a source file must be in a layer. "no-circles:
// <layers>" names layers whose folders must not include one another in a
// circle (a folder is the one a file sits in, its subfolders apart).

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qorex::layercheck {

// The first line of 'text' without its newline; 'text' keeps the rest.
std::string_view takeLine(std::string_view& text);

class LayerRules {
public:
    // Parses rules text; on a malformed line, a layer named twice, a layer
    // built on one not listed before it, it returns none and sets 'error'.
    static std::optional<LayerRules> parse(std::string_view text, std::string& error);

    // The layer of a repository-relative path, or none outside every layer.
    std::optional<std::string> layerOf(std::string_view path) const;

    // True when files of 'from' may include files of 'to'.
    bool mayInclude(const std::string& from, const std::string& to) const;

    const std::vector<std::string>& layers() const { return m_order; }

    // The folders and files 'layer' is made of: itself, or its group's entries.
    std::vector<std::string> entriesOf(const std::string& layer) const;

    // True for a path below an "unchecked" folder.
    bool isUnchecked(std::string_view path) const;

    // True for a layer named on a "no-circles" line.
    bool isCircleFree(const std::string& layer) const { return m_circleFree.contains(layer); }

private:
    bool parseGroup(std::string_view line, size_t equals, int lineNumber, std::string& error);
    // The layer 'folder' was already given to, if any.
    const std::string* layerHolding(const std::string& folder) const;

    std::vector<std::string> m_order;
    std::vector<std::pair<std::string, std::string>> m_folders;  // (folder, its layer)
    std::map<std::string, int> m_groups;                          // group -> line that named it
    std::map<std::string, std::set<std::string>> m_reachable;  // transitive, self included
    std::vector<std::string> m_unchecked;
    std::set<std::string> m_circleFree;
};

} // namespace qorex::layercheck
