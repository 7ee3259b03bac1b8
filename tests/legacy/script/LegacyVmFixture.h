#pragma once
// The real builtin block and a legacy heap with its built-in classes, the
// heap made after the core and gone before it, and the bridge between them.

#include "legacy/script/OxmValueConversion.h"
#include "tests/legacy/natives/LegacyWorld.h"
#include "tests/vm/support/BuiltinCore.h"

#include <memory>

namespace qorex::test {

class LegacyVmTest : public BuiltinCoreTest {
protected:
    void SetUp() override
    {
        BuiltinCoreTest::SetUp();
        m_world = std::make_unique<legacy::test::World>();
    }
    void TearDown() override
    {
        m_world.reset();
        BuiltinCoreTest::TearDown();
    }
    legacy::test::World& world() { return *m_world; }
    legacy::OxmBridge bridge() { return legacy::OxmBridge { world().heap, toplevel(), nullptr }; }

private:
    std::unique_ptr<legacy::test::World> m_world;
};

} // namespace qorex::test
