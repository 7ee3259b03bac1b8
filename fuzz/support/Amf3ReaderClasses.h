/*
 * Fills two hooks of the mini runtime's extensions: one lists each native class with the sizes of
 * its class and instance objects, the other builds the class object when given an id from that
 * list.
 */
#pragma once
// The native classes the AMF3 reader makes (ByteArray, Dictionary and the
// vectors), for fuzz targets whose input reaches that reader.

#include "fuzz/support/MiniFuzzRuntime.h"
#include "tests/vm/builtins/vector/VectorNatives.h"
#include "vm/builtins/bytes/ByteArrayClass.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/dictionary/DictionaryClass.h"
#include "vm/builtins/dictionary/DictionaryObject.h"
#include "vm/builtins/vector/TypedVectorClass.h"
#include "vm/builtins/vector/VectorClass.h"

namespace qorex::fuzz {

inline test::MiniRuntime::Extensions amf3ReaderClasses()
{
    test::MiniRuntime::Extensions e;
    // Neither lambda captures anything, so both stay valid once the extensions are returned.
    e.nativeClasses = [](std::vector<NativeClassEntry>& classes) {
        classes.push_back(test::nativeClassEntry(BuiltinClassId::ByteArray, sizeof(ByteArrayClass), sizeof(ByteArrayObject)));
        classes.push_back(test::nativeClassEntry(BuiltinClassId::Dictionary, sizeof(DictionaryClass), sizeof(DictionaryObject)));
        test::addVectorNatives(classes);
    };
    e.classObject = [](int32_t id, DispatchTable* cvtable, ClassClosure*) -> ClassClosure* {
        switch (BuiltinClassId(id)) {
        case BuiltinClassId::ByteArray: return ByteArrayClass::create(cvtable);
        // The hook receives no collector, so it is found through the page header of the dispatch
        // table, which must therefore live on the collected heap.
        case BuiltinClassId::Dictionary: return DictionaryClass::create(KKgc::pageHeaderOf(cvtable)->gc, cvtable);
        // Any other id lands here, so a non-vector class added to the list above needs its own
        // case.
        default: return test::makeVectorClass(BuiltinClassId(id), cvtable);
        }
    };
    return e;
}

} // namespace qorex::fuzz
