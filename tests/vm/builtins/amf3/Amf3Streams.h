#pragma once
// The plain byte streams the AMF3 tests and the fuzzer write and read.

#include "vm/builtins/bytes/PlainByteStreams.h"

namespace qorex::test {

using qorex::BytesInput;
using qorex::VectorOutput;

} // namespace qorex::test
