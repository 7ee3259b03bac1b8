// Boxed invokers made for one signature shape: the forms of the receiver,
// of at most one parameter and of the result are template arguments, so a
// call converts its words without reading the types from the signature (a
// class-typed parameter still compares its object's type). A call with
// another argument count than the shape's goes the general way
// (invokeNativeBoxed), which counts, raises and passes extras.

#include "vm/exec/execmgr/EntryFunctions.h"

#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/exec/marshal/NativeForms.h"
#include "vm/exec/marshal/NativeFormsInline.h"

#include <array>
#include <utility>

namespace qorex::entries {

namespace {

using marshal::ArgumentForm;
using marshal::ReceiverForm;
using marshal::ResultForm;

template<ResultForm Result, ReceiverForm Receiver, ArgumentForm... Arguments>
Atom invokeShaped(MethodEnv* env, int32_t argc, Atom* argv)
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
    Slot result = reinterpret_cast<UnboxedEntry>(env->method()->unboxedEntry())(env, argc, slots);
    return marshal::boxSlotAs<Result>(env, result, [env] { return env->method()->callSignature()->returnType(); });
}

constexpr int kResults = marshal::kResultForms;
constexpr int kReceivers = marshal::kReceiverForms;
constexpr int kArguments = marshal::kArgumentForms;

// Index: (receiver form x result forms) + result form.
template<size_t... I> constexpr auto noParameterTable(std::index_sequence<I...>)
{
    return std::array<BoxedInvoker, sizeof...(I)> {&invokeShaped<ResultForm(I % kResults), ReceiverForm(I / kResults)>...};
}
// Index: ((receiver form x argument forms) + argument form) x result forms + result form.
template<size_t... I> constexpr auto oneParameterTable(std::index_sequence<I...>)
{
    return std::array<BoxedInvoker, sizeof...(I)> {
        &invokeShaped<ResultForm(I % kResults), ReceiverForm(I / kResults / kArguments),
                      ArgumentForm(I / kResults % kArguments)>...};
}

constexpr auto kNoParameter = noParameterTable(std::make_index_sequence<kReceivers * kResults>());
constexpr auto kOneParameter = oneParameterTable(std::make_index_sequence<kReceivers * kArguments * kResults>());

} // namespace

BoxedInvoker nativeBoxedInvokerFor(const MethodSignature* signature)
{
    using marshal::builtinCodeOf;
    int receiver = int(marshal::receiverFormOf(builtinCodeOf(signature->paramType(0))));
    int result = int(marshal::resultFormOf(builtinCodeOf(signature->returnType())));
    switch (signature->paramCount()) {
    case 0:
        return kNoParameter[size_t(receiver * kResults + result)];
    case 1: {
        int argument = int(marshal::argumentFormOf(builtinCodeOf(signature->paramType(1))));
        return kOneParameter[size_t((receiver * kArguments + argument) * kResults + result)];
    }
    default:
        return &invokeNativeBoxed;
    }
}

} // namespace qorex::entries
