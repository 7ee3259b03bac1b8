#pragma once
// What a group core reads from a group specifier text before the session
// parses it: the "G:" prefix, and the kind of group its header options name.
// The text comes from script code, so any text gives an answer.

#include <string>

namespace coreplayer {

// "G:" or "g:" at the start.
bool isGroupSpecifierText(const std::string& text);
// 0: not "G:" followed by pairs of hexadecimal digits whose bytes begin
// with well-formed options (each a 7-bit big-endian length, then that many
// bytes: a 7-bit big-endian id and the value) ended by a zero length; 2:
// the options hold id 0x0d (peer-to-peer disabled); else 1 (a peer-to-peer
// group). The bytes after the options are not read.
int groupspecKind(const std::string& text);

} // namespace coreplayer
