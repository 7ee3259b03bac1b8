#pragma once
// Test assertions for script errors: the call must raise an error of the
// given builtin class and id (and, when given, these message arguments).

#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/strings/StringCopies.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace qorex::test {

inline std::string utf8Of(String* s)
{
    if (!s)
        return "<null>";
    StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

template<class Call>
::testing::AssertionResult raisesScriptError(OxmCore* core, Call&& call, BuiltinClassId errorClass, int32_t id,
                                             std::initializer_list<std::string_view> arguments = {})
{
    try {
        call();
    } catch (const ScriptException&) {
        Exception* e = CoreErrors::of(core).pendingException();
        if (!e)
            return ::testing::AssertionFailure() << "ScriptException with no pending exception";
        if (e->errorClassId() != int32_t(errorClass) || e->errorId() != id) {
            return ::testing::AssertionFailure() << "raised " << builtinClassName(BuiltinClassId(e->errorClassId()))
                                                 << " #" << e->errorId() << ", expected " << builtinClassName(errorClass)
                                                 << " #" << id;
        }
        int index = 0;
        for (std::string_view expected : arguments) {
            std::string actual = utf8Of(e->errorArgument(index));
            if (actual != expected)
                return ::testing::AssertionFailure() << "argument " << index + 1 << " is \"" << actual
                                                     << "\", expected \"" << expected << "\"";
            ++index;
        }
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no script error raised, expected " << builtinClassName(errorClass) << " #"
                                         << id;
}

#define expectScriptError(core, call, ...) EXPECT_TRUE(::qorex::test::raisesScriptError(core, call, __VA_ARGS__))

} // namespace qorex::test
