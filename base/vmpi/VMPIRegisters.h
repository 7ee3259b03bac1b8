#pragma once
// Register capture for conservative stack scanning.

#include <cstdint>

using VMPI_StackScanFunction = void (*)(void* stackTop, void* argument);

// Spills the callee-saved registers into this function's frame, so that every
// pointer held in a register is in stack memory, then calls 'function' with
// the 8-byte-aligned top of the stack to scan and 'argument'.
void VMPI_callWithRegistersSaved(VMPI_StackScanFunction function, void* argument);
