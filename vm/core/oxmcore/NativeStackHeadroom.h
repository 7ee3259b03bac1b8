#pragma once
// The native stack kept free below the VM's stack limit on x86-64.
//
// Code checks the limit at every interpreted call and at each level of the
// natives that recurse on script data; what runs between two checks, and
// what raises the stack-overflow error once one fails, must fit below it:
// an interpreter frame (up to 4000 bytes on the native stack), the native
// frames of one script-visible call (argument thunk, body, the core's
// conversions and property lookups), a library call made from there (zlib,
// PCRE's set-up), and the construction of the Error object with its stack
// trace and message. The 32-bit design kept 32 KiB for this. On x86-64 the
// same frames hold twice the pointer-sized words and are 16-byte aligned,
// and the address sanitizer's redzones enlarge them several times again, so
// the headroom is eight times the 32-bit figure.
//
// One constant for every entry (the tools, the workers' threads, the
// player): each sets its core's limit to its thread's stack low end plus
// this (CoreInterrupts::setStackLimitForCallingThread).
//
// The player's overflow handling lends part of the headroom: the
// stack-overflow error is made with the limit lowered by a quarter of it
// (8 KiB of the 32-bit design's 32 KiB), and until the stack unwinds above
// the normal limit the limit stays lower by five thirty-seconds of it
// (5 KiB of 32 KiB), so a handler of the error can run.

#include <cstdint>

namespace qorex {

// The factor from the 32-bit design's stack figures to x86-64's.
constexpr uintptr_t kStackFactor64 = 8;
constexpr uintptr_t kNativeStackHeadroom = kStackFactor64 * 32 * 1024;
constexpr uintptr_t kOverflowErrorStack = kNativeStackHeadroom / 4;
constexpr uintptr_t kOverflowGraceStack = kNativeStackHeadroom * 5 / 32;

} // namespace qorex
