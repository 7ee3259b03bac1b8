#pragma once
// The runtime's UI texts: the labels of the editing commands of text
// fields, read from the runtime bundle's ContentUIText.xml (RuntimeBundle.h).
//
// The file is an "asf" element of "str" elements, each with a "name" (the
// key) and "val" elements whose first text child is the label; a later
// "val" of the same key wins. It may start with a UTF-8 or UTF-16 byte-order
// mark of either order. It is loaded on the first lookup (again on every
// lookup until a load succeeds, and again when the bundle folder changes);
// a file that is missing or not well-formed XML gives no texts, and every
// key then reads as the empty text. Main thread.

#include "player/vm/uitext/StringsFile.h"

#include <string>

namespace qorex {
class OxmCore;
}

namespace coreplayer::uitext {

// The map of a UI text file's bytes, or nullopt when they do not parse.
// 'core' provides the XML scanner.
std::optional<StringTable> parseUITextFile(qorex::OxmCore* core, std::string_view bytes);

// The label of 'key' in the current bundle's UI text file ("" when none).
std::u16string lookupUIText(qorex::OxmCore* core, const std::u16string& key);

} // namespace coreplayer::uitext
