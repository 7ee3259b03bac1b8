#pragma once
// The native classes of the error classes together, for the generated
// bindings: every error class object is an ErrorClass, every error an ErrorObject.

#include "vm/core/errorobjects/ErrorClass.h"
#include "vm/core/errorobjects/ErrorObject.h"
