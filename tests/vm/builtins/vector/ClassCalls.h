#pragma once
// Constructing and calling a class object with a list of arguments.

#include "vm/core/classes/ClassClosure.h"

#include <vector>

namespace qorex::test {

// argv[0] is the receiver.
inline Atom constructClass(ClassClosure* cls, std::vector<Atom> args)
{
    args.insert(args.begin(), cls->atom());
    return cls->construct(int32_t(args.size() - 1), args.data());
}

inline Atom callClass(ClassClosure* cls, std::vector<Atom> args)
{
    args.insert(args.begin(), cls->atom());
    return cls->call(int32_t(args.size() - 1), args.data());
}

} // namespace qorex::test
