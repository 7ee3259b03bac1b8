#pragma once
// The class object of XMLList: the ToXMLList conversion, calling XMLList
// as a function (conversion) and constructing (conversion; an XMLList
// argument gives a new list that shares its items and target).

#include "vm/builtins/xml/XMLListObject.h"   // the instances: the generated factories name both
#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class Toplevel;
class XMLListObject;

class XMLListClass final : public ClassClosure {
public:
    // 'objectClass' makes the plain prototype.
    static XMLListClass* create(DispatchTable* cvtable, ClassClosure* objectClass);
    explicit XMLListClass(DispatchTable* cvtable);
    // The generated class factory's form.
    XMLListClass(DispatchTable* cvtable, CreateInstanceProc createInstance);

    // The toplevel's XMLList class.
    static XMLListClass* of(Toplevel* toplevel);

    // ToXMLList: TypeError 1009 for null, 1010 for undefined; an XMLList
    // unchanged; an XML value in a new list targeting its parent and name;
    // anything else parsed from its ToString (the text inside "<>" and
    // "</>" when it has them) in the running code's default XML namespace
    // (TypeError 1082 without one), each top-level node an item.
    XMLListObject* toXMLList(Atom value);

    // No argument, undefined or null: toXMLList(""); otherwise toXMLList.
    Atom call(int32_t argc, Atom* argv) override;
    // As call; an XMLList argument gives a new list appending it.
    Atom construct(int32_t argc, Atom* argv) override;
};

} // namespace qorex
