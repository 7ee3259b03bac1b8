#pragma once
// A heap and collector of the test's own, a headless PlayerOxmCore with both
// library blocks (its trace lines recorded), and one movie in one realm.

#include "gc/collector/GC.h"
#include "gc/config/GCConfig.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "player/events/uncaught/UncaughtErrors.h"
#include "player/entry/PlayerScopes.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "tests/gc/GCTestSupport.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace coreplayer::test {

inline KKgc::GCHeapConfig coreHeapConfig()
{
    KKgc::GCHeapConfig config;
    config.initialPages = 1024;
    return config;
}

struct HeadlessCore {
    explicit HeadlessCore(bool debugging = false)
        : gc(KKgc::GCHeap::instance(), KKgc::GCConfig {}), core(&gc, nullptr, debugging), realm(&gc),
          movie(&gc, &realm, "app:/test.qvx", 32)
    {
        core.setHeadlessTraceSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~HeadlessCore() noexcept { realm.clear(); }

    KKgc::test::ScopedHeap heap {coreHeapConfig()};
    KKgc::HeapEnterFrame frame;
    KKgc::GC gc;
    KKgc::GCAutoEnter enter {&gc};
    PlayerOxmCore core;
    PlayerOxmCoreEnterScope scope {&core};
    UncaughtErrorEventDispatcher uncaughtErrors {core};
    SecurityRealm realm;
    ScriptMovie movie;
    std::vector<std::string> lines;
};

inline std::string utf8(qorex::String* s)
{
    if (!s)
        return "null";
    qorex::StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

// The raised error's builtin class id and error id, or {-2, 0} when 'f' returns.
struct Raised {
    int32_t classId = -2;
    int32_t id = 0;
    qorex::Exception* exception = nullptr;
};

inline Raised raisedBy(qorex::OxmCore* core, const std::function<void()>& f)
{
    qorex::ExceptionFrame frame(core);
    try {
        f();
        return {};
    } catch (const qorex::ScriptException&) {
        frame.beginCatch();
        qorex::Exception* e = core->errors().pendingException();
        return {e->errorClassId(), e->errorId(), e};
    }
}

// A call expected to raise the builtin class 'errorClass' with error 'id';
// 'what' names the case in failures.
struct RaiseCase {
    const char* what;
    std::function<void()> call;
    qorex::BuiltinClassId errorClass;
    int32_t id;
};

// Checks the class and id each case raises.
inline void expectRaises(qorex::OxmCore* core, std::span<const RaiseCase> cases)
{
    for (const RaiseCase& c : cases) {
        Raised r = raisedBy(core, c.call);
        EXPECT_EQ(r.classId, int32_t(c.errorClass)) << c.what;
        EXPECT_EQ(r.id, c.id) << c.what;
    }
}

} // namespace coreplayer::test
