#include "base/vmpi/VMPIRegisters.h"

__attribute__((noinline)) void VMPI_callWithRegistersSaved(VMPI_StackScanFunction function, void* argument)
{
    volatile uintptr_t saved[6];
#if defined(__x86_64__)
    asm volatile(
        "movq %%rbx, 0(%0)\n\t"
        "movq %%rbp, 8(%0)\n\t"
        "movq %%r12, 16(%0)\n\t"
        "movq %%r13, 24(%0)\n\t"
        "movq %%r14, 32(%0)\n\t"
        "movq %%r15, 40(%0)\n\t"
        :
        : "r"(saved)
        : "memory");
#else
    __builtin_unwind_init();
#endif
    volatile uintptr_t marker = 0;
    // The scan starts at the lower of the two locals, so the spilled registers are in it.
    uintptr_t low = uintptr_t(&marker) < uintptr_t(&saved[0]) ? uintptr_t(&marker) : uintptr_t(&saved[0]);
    void* top = reinterpret_cast<void*>(low & ~uintptr_t(7));
    function(top, argument);
    // Keeps 'saved' alive until the scan has returned.
    asm volatile("" : : "r"(saved) : "memory");
}
