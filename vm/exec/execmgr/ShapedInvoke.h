#pragma once
// The boxed invoker made for one signature shape (ShapedInvokers.cpp), as a
// template the generated bindings also instantiate with their compiled
// method's thunk: called directly, the thunk is compiled into the invoker,
// and its argument count check and default fold away.
//
// A shape is the forms of the result, the receiver and at most one
// parameter; shapeCode gives it as one number, so the execution manager
// installs a generated invoker only for a signature of the shape it was
// made for (shapeCodeOf).

#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/exec/execmgr/EntryFunctions.h"
#include "vm/exec/marshal/NativeFormsInline.h"

#include <utility>

namespace qorex::entries {

// 0 is no shape.
constexpr uint32_t shapeCode(marshal::ResultForm result, marshal::ReceiverForm receiver)
{
    return 1u << 24 | uint32_t(result) << 16 | uint32_t(receiver) << 8 | 0xffu;
}
constexpr uint32_t shapeCode(marshal::ResultForm result, marshal::ReceiverForm receiver, marshal::ArgumentForm argument)
{
    return 2u << 24 | uint32_t(result) << 16 | uint32_t(receiver) << 8 | uint32_t(argument);
}
// The shape of a signature's call, 0 for one with more than one parameter.
uint32_t shapeCodeOf(const MethodSignature* signature);

// Entry null: the method's installed unboxed entry.
// Always inline: a generated block's boxed_N is this invoker itself.
template<UnboxedEntry Entry, marshal::ResultForm Result, marshal::ReceiverForm Receiver, marshal::ArgumentForm... Arguments>
[[gnu::always_inline]] inline Atom invokeShaped(MethodEnv* env, int32_t argc, Atom* argv)
{
    constexpr int32_t kCount = int32_t(sizeof...(Arguments));
    if (argc != kCount) [[unlikely]]
        return invokeNativeBoxed(env, argc, argv);
    // Only the environment is kept across calls; the method is read from it where needed.
    auto typeOf = [env](int32_t i) { return [env, i] { return env->method()->callSignature()->paramType(i); }; };
    // The block has the general entry's size, so the frames below lie as deep as under
    // invokeNativeBoxed: LoaderRun.LoadedCodeRunsInTheContextsDomain, which tests a
    // collection under the conservative stack scan, depends on that layout.
    Slot slots[kFrameSlots];
    static_assert(kCount < kFrameSlots);
    slots[0] = marshal::unboxReceiverAs<Receiver>(argv[0], typeOf(0));
    [&]<size_t... I>(std::index_sequence<I...>) {
        ((slots[I + 1] = marshal::unboxArgumentAs<Arguments>(env, argv[I + 1], typeOf(int32_t(I + 1)))), ...);
    }(std::make_index_sequence<sizeof...(Arguments)> {});
    Slot result;
    if constexpr (Entry == nullptr)
        result = reinterpret_cast<UnboxedEntry>(env->method()->unboxedEntry())(env, argc, slots);
    else
        result = Entry(env, argc, slots);
    return marshal::boxSlotAs<Result>(env, result, [env] { return env->method()->callSignature()->returnType(); });
}

} // namespace qorex::entries
