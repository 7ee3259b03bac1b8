#pragma once
// The core's constant strings, in slot order. All are interned except
// Anonymous, which is a static string outside the intern table. The NaN
// atom that shares the table is kept apart (ConstantStrings::nanAtom).

#include <cstdint>

namespace qorex {

enum class ConstantString : int32_t {
    Constructor, Empty, True, False, Undefined, Null, ToString, ToLocaleString, ValueOf, Value, Length,
    Object, Xml, Function, Boolean, Void, Number, String, Uri, Prefix, Global, Callee,
    NeedsDxns,   // metadata: the method needs the default XML namespace
    Version, Anonymous, LittleEndian, BigEndian, Parent, Attribute, Comment, ProcessingInstruction, Element,
    Text,
    // Kinds of XML change notification.
    AttributeAdded, AttributeRemoved, AttributeChanged, NodeAdded, NodeRemoved, NodeChanged, NamespaceAdded,
    NamespaceRemoved, NamespaceSet, NameSet, TextSet,
    LocalName, Index, Input, EmptyCtor, Math, NumberClass, Star, Colon, Underscore, XmlNamespaceUri, Zero,
    ClassSuffix, VectorNumber, VectorInt, VectorUint, VectorAny,
    // Worker states.
    None, New, CanStart, Starting, Running, Finishing, Terminated, Failed, Aborted, Exception,
    // Metadata name and item key of a method's on-stack-replacement threshold.
    ExecPolicy, Osr,
};

constexpr int32_t kConstantStringCount = int32_t(ConstantString::Osr) + 1;

// The text of a constant.
const char* constantStringText(ConstantString which);

} // namespace qorex
