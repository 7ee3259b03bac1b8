#pragma once
// What the panels' bodies share: a formula in its display form, text
// fields set up by name, and the live pieces of the document's registry
// walked in id order.

#include "lab/model/support/LabScript.h"

#include <functional>
#include <string_view>

namespace lab::panels {

using qorex::Atom;
using qorex::OxmObject;
using qorex::script::Env;

// Subscriptor.iSub of 'text': subscript digits, a line break for each
// space; TypeError 1009 for null.
qorex::String* subscripted(Env env, qorex::String* text);

// field.defaultTextFormat = format.
void setTextFormat(Env env, Atom field, Atom format);
// field.autoSize, wordWrap and multiline.
void setLayout(Env env, Atom field, const char* autoSize, bool wordWrap, bool multiline);
// field.text = utf8.
void setText(Env env, Atom field, std::string_view utf8);

// Every piece of main.MassLib whose entry is set and whose Life is true, in
// the registry's number order.
void forEachLivePiece(Env env, const std::function<void(OxmObject*)>& each);

} // namespace lab::panels
