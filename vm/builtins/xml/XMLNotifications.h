#pragma once
// Change notifications of E4X trees: a function attached to an element
// (setNotification) is called for changes of that element and of its
// descendants, innermost first, with (current target, kind, target,
// value, detail) and the toplevel's global object as receiver. The kind is
// one of the core's strings ConstantString::AttributeAdded .. TextSet. An
// exception thrown by one stops the walk and reaches the changer.

#include "vm/core/atoms/Atom.h"
#include "vm/core/oxmcore/ConstantStringNames.h"

namespace qorex {

class E4XNode;
class XMLObject;

// Whether 'node' or an ancestor has a notification function.
bool isNotifying(const E4XNode* node);
// Sends 'kind' from 'target'; 'origin' makes the wrappers (its class and public namespace).
void sendNotification(const XMLObject* origin, E4XNode* target, ConstantString kind, Atom value, Atom detail);
// The child-change form: only for an XML or XMLList 'value'; 'detailNode' is
// passed wrapped (undefined when null).
void sendChildNotification(const XMLObject* origin, E4XNode* target, ConstantString kind, Atom value,
                           E4XNode* detailNode);

} // namespace qorex
