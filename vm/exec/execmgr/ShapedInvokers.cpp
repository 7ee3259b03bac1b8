// Boxed invokers made for one signature shape: the forms of the receiver,
// of at most one parameter and of the result are template arguments, so a
// call converts its words without reading the types from the signature (a
// class-typed parameter still compares its object's type). A call with
// another argument count than the shape's goes the general way
// (invokeNativeBoxed), which counts, raises and passes extras.

#include "vm/exec/execmgr/ShapedInvoke.h"

#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/exec/marshal/NativeForms.h"
#include "vm/exec/marshal/NativeFormsInline.h"

#include <array>

namespace qorex::entries {

namespace {

using marshal::ArgumentForm;
using marshal::ReceiverForm;
using marshal::ResultForm;

constexpr int kResults = marshal::kResultForms;
constexpr int kReceivers = marshal::kReceiverForms;
constexpr int kArguments = marshal::kArgumentForms;

// Index: (receiver form x result forms) + result form.
template<size_t... I> constexpr auto noParameterTable(std::index_sequence<I...>)
{
    return std::array<BoxedInvoker, sizeof...(I)> {&invokeShaped<nullptr, ResultForm(I % kResults), ReceiverForm(I / kResults)>...};
}
// Index: ((receiver form x argument forms) + argument form) x result forms + result form.
template<size_t... I> constexpr auto oneParameterTable(std::index_sequence<I...>)
{
    return std::array<BoxedInvoker, sizeof...(I)> {
        &invokeShaped<nullptr, ResultForm(I % kResults), ReceiverForm(I / kResults / kArguments),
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

uint32_t shapeCodeOf(const MethodSignature* signature)
{
    using marshal::builtinCodeOf;
    auto receiver = marshal::receiverFormOf(builtinCodeOf(signature->paramType(0)));
    auto result = marshal::resultFormOf(builtinCodeOf(signature->returnType()));
    switch (signature->paramCount()) {
    case 0: return shapeCode(result, receiver);
    case 1: return shapeCode(result, receiver, marshal::argumentFormOf(builtinCodeOf(signature->paramType(1))));
    default: return 0;
    }
}

} // namespace qorex::entries
