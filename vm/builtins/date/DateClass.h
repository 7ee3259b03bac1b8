#pragma once
// The class object of script Date. Its prototype is itself a DateObject
// (time value NaN), made when the class object is. Calling Date gives the
// current time as a String; constructing makes a DateObject from the
// arguments (DateNatives::construct).

#include "vm/builtins/date/DateObject.h"   // the instances: the generated factories name both
#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class ArrayObject;

class DateClass final : public ClassClosure {
public:
    static DateClass* create(DispatchTable* cvtable);
    explicit DateClass(DispatchTable* cvtable);
    // The generated class factory's form: instances made by 'createInstance'.
    DateClass(DispatchTable* cvtable, CreateInstanceProc createInstance);
    ~DateClass() override;

    Atom construct(int32_t argc, Atom* argv) override;
    Atom call(int32_t argc, Atom* argv) override;

    // ---- Static natives. ----
    double parse(Atom s);
    double UTC(Atom year, Atom month, Atom date, Atom hours, Atom minutes, Atom seconds, Atom ms, ArrayObject* rest);

private:
    void makePrototype();
};

} // namespace qorex
