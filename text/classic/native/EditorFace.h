#pragma once
// The face a native editor shows, chosen as the platform chooses its
// editor's font: a generic device name ("_sans") becomes its platform
// family; a family of the alias table becomes the table's PostScript face
// for the weight and posture wanted, drawn in the installed font that
// stands in for that face (its family and its own style); any other family
// is asked of the device fonts by name with the weight and posture wanted,
// whose matching picks the family's bold or slanted member.

#include <cstdint>
#include <string>

namespace textinput {

struct EditorFace {
    std::string family;  // a device-font family name
    uint32_t style = 0;  // ECharFormat's kBold and kItalic
    friend bool operator==(const EditorFace&, const EditorFace&) = default;
};

EditorFace editorFace(const std::string& family, bool bold, bool italic);

} // namespace textinput
