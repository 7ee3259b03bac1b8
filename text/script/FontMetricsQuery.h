#pragma once
// The faces behind formats: the face a FontDescription chooses, the
// metrics of a format's face at its size, and whether a device font of a
// name and style is installed. Each takes the engine lock.

#include <cstdint>

namespace qorex {
class String;
}

namespace fontengine {
class FontFace;
}

namespace coreplayer {

class ElementFormatObject;
class FontDescriptionObject;

namespace textengine {

// In pixels, except the sub- and superscript values, which are ems.
struct FormatMetrics {
    double emX = 0, emY = 0, emWidth = 0, emHeight = 0;
    double strikethroughOffset = 0, strikethroughThickness = 0;
    double underlineOffset = 0, underlineThickness = 0;
    double subscriptOffset = 0, subscriptScale = 0;
    double superscriptOffset = 0, superscriptScale = 0;
    double lineGap = 0;
};

// The face a description chooses: the names of its list in turn, then the
// built-in fallback face (null with the error word when that fails too).
// The caller holds the engine lock.
fontengine::FontFace* faceForDescription(FontDescriptionObject* description, uint32_t* error);

// The metrics of the face the format's description chooses (the names of
// its list in turn, then the built-in fallback face). False with the
// engine's error word when not even the fallback face opens.
bool formatMetrics(ElementFormatObject* format, FormatMetrics* out, uint32_t* error);

// Whether an installed font answers the name (through the family aliases)
// with the style.
bool deviceFontInstalled(qorex::String* name, bool bold, bool italic);

} // namespace textengine
} // namespace coreplayer
