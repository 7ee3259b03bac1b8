#pragma once
// Overwrites the dead part of the stack below the caller (64 KB), so that the
// collector's conservative scan finds no stale pointer from an earlier call
// there. Plain stores from just below the stack pointer: a buffer of this
// function's own would leave its saved registers and, in sanitizer builds,
// its frame's redzones as they were.

namespace test_support {

__attribute__((noinline)) inline void clearStackBelow()
{
    asm volatile("movq %%rsp, %%rax\n\t"
                 "leaq -65536(%%rsp), %%rcx\n"
                 "1:\n\t"
                 "subq $8, %%rax\n\t"
                 "movq $0, (%%rax)\n\t"
                 "cmpq %%rcx, %%rax\n\t"
                 "ja 1b"
                 :
                 :
                 : "rax", "rcx", "memory", "cc");
}

} // namespace test_support
