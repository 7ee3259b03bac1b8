#pragma once
// What the lab's compiled bodies share on the typed layer: the block's
// classes by name, texts in and out of the VM, and reads and writes by a
// property name that is a value (an array index, a dictionary key).

#include "scriptblocks/lab/LabCalledNames.h"

#include "vm/core/atoms/Atom.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>
#include <string_view>

namespace qorex {
class ClassClosure;
class OxmObject;
class String;
} // namespace qorex

namespace lab::script {

// The typed layer's operations, beside the lab's own.
using namespace qorex::script;

// The names of the display properties and methods the lab's bodies read
// and write on every kind of clip.
namespace display {
inline constexpr const qorex::script::Literal& kX = qorex::scriptblocks::lab::called::x;
inline constexpr const qorex::script::Literal& kY = qorex::scriptblocks::lab::called::y;
inline constexpr const qorex::script::Literal& kWidth = qorex::scriptblocks::lab::called::width;
inline constexpr const qorex::script::Literal& kHeight = qorex::scriptblocks::lab::called::height;
inline constexpr const qorex::script::Literal& kAlpha = qorex::scriptblocks::lab::called::alpha;
inline constexpr const qorex::script::Literal& kVisible = qorex::scriptblocks::lab::called::visible;
inline constexpr const qorex::script::Literal& kScaleX = qorex::scriptblocks::lab::called::scaleX;
inline constexpr const qorex::script::Literal& kScaleY = qorex::scriptblocks::lab::called::scaleY;
inline constexpr const qorex::script::Literal& kRotation = qorex::scriptblocks::lab::called::rotation;
inline constexpr const qorex::script::Literal& kParent = qorex::scriptblocks::lab::called::parent;
inline constexpr const qorex::script::Literal& kAddChild = qorex::scriptblocks::lab::called::addChild;
inline constexpr const qorex::script::Literal& kMouseEnabled = qorex::scriptblocks::lab::called::mouseEnabled;
inline constexpr const qorex::script::Literal& kMouseChildren = qorex::scriptblocks::lab::called::mouseChildren;
} // namespace display

// The class object the block's global 'name' holds (a pool multiname of
// the running block, classes::<C>::names::self); TypeError 1009 while it
// holds no class. Looked up once in each session (script::globalClass).
qorex::ClassClosure* blockClass(Env env, uint32_t name);

// A new VM string of UTF-8 text, and a VM string's UTF-8 text ("" for null).
qorex::String* newText(Env env, std::string_view utf8);
qorex::Atom textAtom(Env env, std::string_view utf8);
std::string utf8(qorex::String* text);

// object[key] and object[key] = value, as the script's bracket access
// performs them: TypeError 1009 for null, 1010 for undefined.
qorex::Atom getIndexed(Env env, qorex::Atom object, qorex::Atom key);
void setIndexed(Env env, qorex::Atom object, qorex::Atom key, qorex::Atom value);
qorex::Atom getIndexed(Env env, qorex::Atom object, uint32_t index);
void setIndexed(Env env, qorex::Atom object, uint32_t index, qorex::Atom value);
// array.push(value).
void push(Env env, qorex::Atom array, qorex::Atom value);

// object.name = value with a public name known only at run time, through
// the object's traits (a setter runs; a sealed object without the name
// raises ReferenceError 1056).
void setNamed(Env env, qorex::Atom object, qorex::String* name, qorex::Atom value);
// object.name, the same way (a getter runs).
qorex::Atom getNamed(Env env, qorex::Atom object, std::string_view name);

// The length of an Array value.
uint32_t arrayLength(Env env, qorex::Atom array);

// 'object' itself; TypeError 1009 when it is null (a property read on null).
qorex::OxmObject* notNull(Env env, qorex::OxmObject* object);
// 'value' itself; TypeError 1009 when it is null or undefined.
qorex::Atom notNull(Env env, qorex::Atom value);

// A new instance of the player library's class 'classId'
// (scriptblocks::player::classes::<C>::id).
qorex::Atom playerInstance(Env env, uint32_t classId, Args args = {});

// The definition (a class or a function) of the fully qualified 'name' in
// the running code's domain; the null atom when nothing defines it, so that
// a caller can leave out a step whose class is not part of the program.
qorex::Atom optionalDefinition(Env env, std::string_view name);
// The same for a definition the program must have: ReferenceError 1065
// naming it when nothing defines it.
qorex::Atom requiredDefinition(Env env, std::string_view name);

// One trace line.
void trace(Env env, qorex::OxmObject* caller, std::string_view text);

} // namespace lab::script
