#pragma once
// The core's three chains of what runs on its thread, each headed by its
// innermost entry; the frames and entries link and unlink themselves here.

namespace qorex {

class CallStackEntry;
class ExceptionFrame;
struct MethodFrame;

struct RunningCode {
    MethodFrame* methodFrame = nullptr;
    CallStackEntry* callStack = nullptr;
    ExceptionFrame* exceptionFrame = nullptr;
};

} // namespace qorex
