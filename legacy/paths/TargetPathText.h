#pragma once
// The text side of target paths, which name movie clips and variables:
// slash syntax ("/clip/child", "../x", "_level1/clip:var") and dot syntax
// ("_root.clip.child", "_parent.x") from version 5 on. Resolution against
// the display tree belongs to the player; what here works on the text
// alone: the tokenizer, level names, the separator between a path and its
// variable name, the canonical path of a variable built from text, and the
// assembly of a clip's path from the names of its nodes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace legacy {

// The pseudo-level of `_global`.
constexpr int32_t kGlobalLevel = 15999;
// A canonical variable path keeps at most this many components.
constexpr size_t kMaxPathComponents = 256;

// Reads a path token by token. Dot syntax is on at the start unless the
// path begins with '/' (which startsAtRoot reports, and which is no token)
// or the running code has the version-4 flag; a '/' ends a token and
// switches it off for the rest of the path. A ':' (unless ordinary) before
// a '/' is an ordinary character; otherwise the character after it is
// consumed too: at the start of a token the ':' is skipped and the token
// goes on with that character, inside a token the ':' ends it. A ':' at the
// end of the text consumes nothing more. With dot syntax on a '.' ends the
// token, except that a '.' followed by another is kept and switches dot
// syntax off (so ".." and names holding ".." stay whole). A token holds at
// most 127 characters; the next one goes on from there.
class TargetPathTokenizer {
public:
    static constexpr size_t kMaxTokenLength = 127;

    TargetPathTokenizer(std::string_view path, bool version4Code, bool colonIsOrdinary = false);

    bool startsAtRoot() const { return m_startsAtRoot; }
    // The next token (possibly empty, as between two '/'); false at the end.
    bool next(std::string& token);

private:
    std::string_view m_path;
    size_t m_at = 0;
    bool m_dotSyntax;
    bool m_colonIsOrdinary;
    bool m_startsAtRoot;
};

// The level a token names: "_zolvo" or "_level" (exactly when
// 'caseSensitive', else in any case), then an optional '-' and decimal
// digits (no digits: 0; reading stops at the first other character). Not
// 'lax', the rest must be an optional '-', digits with at most one '.' and
// then the end or a final '/'. -1 without the prefix or with a bad form.
int32_t levelNumberFromName(std::string_view token, bool caseSensitive, bool lax);
// "_global" for kGlobalLevel, else "_level" and the number.
void appendLevelName(std::string& out, int32_t level);

// Where a variable name splits into path and name: the last '.' or ':';
// for version-4 code a name ending in ".scroll" or ".maxscroll" (from its
// last '.') splits there, any other at its last ':'. npos: no separator.
size_t findPathSeparator(std::string_view name, bool version4Code, bool caseSensitive);

// The canonical path of variable 'name' reached by the text 'path' from a
// timeline in 'level' whose nodes below the level's root are named
// 'components' (outermost first): level names (lax, not in a path that
// begins with '/') set the level and clear the components, as a leading
// '/' and "_root" (not for version-4 code) clear them; "_global" (version 6
// and later) selects kGlobalLevel; ".." and "_parent" drop the last
// component; other tokens are appended up to kMaxPathComponents. The text:
// the level name, each component after a '/', then ':' and the name.
std::string canonicalPathFromText(int32_t level, std::vector<std::string> components, std::string_view path,
    std::string_view name, bool version4Code, int32_t version, bool caseSensitive);

// A clip's target path from the nodes collected upward, given top down
// (an unnamed node as none, written "?"). 'stopLevel' is the level whose
// root ended the walk, none when the walk stopped elsewhere (the content
// root, a lock root). The level name comes first, except level 0 in slash
// form; in dot form a path with nothing before its first component begins
// with "_root"; an empty path is "_root" in dot form and "/" in slash form.
std::string targetPathText(std::optional<int32_t> stopLevel, const std::vector<std::optional<std::string>>& nodes,
    char separator);
// The path of a timeline without a display node: its level name, or "/"
// for level 0 in slash form.
std::string levelTargetPath(int32_t level, char separator);

} // namespace legacy
