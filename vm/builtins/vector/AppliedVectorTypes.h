#pragma once
// The types of an applied vector class Vector.<T>: instance and class
// types derived from Vector.<*>'s (so its instances are Vector.<*>s), named
// "Vector.<T>" and "Vector.<T>$", and their dispatch tables, which share
// the method environments of Vector.<*>'s tables.

namespace qorex {

class DispatchTable;
class String;
class Traits;

// The class table (its instance table attached) of the applied type 'name'
// over 'templateClassTable' (Vector.<*>'s). An instance type of that name
// already defined in the element type's domain is reused; a new one is
// registered there.
DispatchTable* newAppliedVectorClassTable(DispatchTable* templateClassTable, Traits* elementType, String* name);

} // namespace qorex
