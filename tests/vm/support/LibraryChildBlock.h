#pragma once
// A fixture over the real builtin block that also loads assembled blocks
// into a fresh domain below the library's, as an application's code is.

#include "tests/vm/support/BuiltinCore.h"
#include "tools/tvx/Assembler.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/exec/interpreter/InterpreterSupport.h"
#include "vm/exec/loading/BlockLoader.h"

#include <memory>
#include <string>

namespace qorex::test {

class LibraryChildBlockTest : public BuiltinCoreTest {
protected:
    void SetUp() override
    {
        BuiltinCoreTest::SetUp();
        m_manager->setBytecodeSupport(&m_bytecode);
        m_loader = std::make_unique<BlockLoader>(core(), m_runtime->domains());
    }
    void TearDown() override
    {
        m_loader.reset();
        BuiltinCoreTest::TearDown();
    }

    // Assembles 'source', loads it at the newest API version into a new
    // domain below the builtin one and runs its entry script. Returns the
    // script's global object (kept alive by the fixture), or null with a
    // failure when the source does not assemble; raises what the load or the
    // script raises.
    OxmObject* loadBelowLibrary(const char* source)
    {
        tvx::AssemblyResult assembled = tvx::assemble(source);
        if (!assembled.ok()) {
            ADD_FAILURE() << assembled.error;
            return nullptr;
        }
        std::vector<uint8_t> bytes = tvx::writeBlock(assembled.block);
        Domain* domain = Domain::create(core(), m_domain->domain());
        auto* domainEnv = DomainEnv::create(core(), domain, m_runtime->domainEnv());
        m_rooted[0] = domainEnv;
        ScriptEnv* env = m_loader->handleActionBlock(bytes, toplevel(), domainEnv, nullptr, kMaxApiVersion);
        m_rooted[1] = env;
        OxmObject* global = env->initGlobal();
        m_rooted[2] = global;
        return global;
    }

    // The pending script error as "Class #id message", for failure texts.
    std::string pendingErrorText()
    {
        Exception* e = core()->errors().pendingException();
        if (!e)
            return "no pending error";
        return std::string(builtinClassName(BuiltinClassId(e->errorClassId()))) + " #" + std::to_string(e->errorId())
               + " " + utf8Of(core()->atomToString(e->atom()));
    }

    InterpreterSupport m_bytecode;
    std::unique_ptr<BlockLoader> m_loader;
    void* m_rooted[3] = {};
    KKgc::GCRoot m_root { gc(), m_rooted, sizeof(m_rooted) };
};

} // namespace qorex::test
