#pragma once
// A core with a domain for parsing blocks made by the TVX
// writer. A block that names "Object" as a base parses after
// parseObjectLibrary() has put an Object class into the domain.

#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/BlockParsing.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/tvx/BytecodeParser.h"

#include <vector>

namespace qorex::test {

class ParserTest : public CoreTest {
protected:
    void TearDown() override
    {
        m_domain.reset();
        CoreTest::TearDown();
    }

    PoolObject* parseBytes(const std::vector<uint8_t>& bytes, const NativeInitializer* natives)
    {
        return BytecodeParser::parse(core(), bytes.data(), bytes.size(), nullptr, m_domain->domain(), natives, 0);
    }
    // A plain block, parsed the way the runtime parses its own blocks.
    PoolObject* parseBytes(const std::vector<uint8_t>& bytes)
    {
        NativeInitializer plain(core(), nullptr, nullptr, 0, 0);
        return parseBytes(bytes, &plain);
    }
    PoolObject* parse(const tvx::Block& block) { return parseBytes(tvx::writeBlock(block)); }

    void parseObjectLibrary() { parse(makeObjectLibraryBlock()); }

    std::unique_ptr<RootedDomain> m_domain = std::make_unique<RootedDomain>(core());
};

} // namespace qorex::test
