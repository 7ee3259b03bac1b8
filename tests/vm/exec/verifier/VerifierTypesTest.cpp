// What the verifier proves and tells its writers: types at joins, results of
// the typed instructions, early and scope binding, and the writer chain.

#include "tests/vm/exec/verifier/VerifierTestSupport.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ExceptionHandlerTable.h"
#include "vm/core/opcodes/Opcodes.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/exec/verifier/CodeWriter.h"
#include "vm/exec/verifier/FrameState.h"
#include "vm/exec/verifier/ScopeChainWriter.h"
#include "vm/exec/verifier/VerifyAllWriter.h"

#include <vector>

namespace qorex::test {
namespace {

// Records what reaches it and forwards everything.
class RecordingWriter final : public CodeWriter {
public:
    // The offset is in bytes from the code start given to beginMethod. topNotNull is read when the
    // operation is reported, before it is forwarded, and is false on an empty stack.
    struct Op {
        int32_t offset;
        uint8_t opcode;
        Traits* type;
        bool topNotNull;
    };
    // The log is borrowed and may be shared: several recorders in one chain append to it, and the
    // tag tells their entries apart, as in "a:pop" and "b:pop".
    RecordingWriter(CodeWriter* next, std::vector<std::string>* log, const char* tag) : CodeWriter(next), m_log(log), m_tag(tag)
    {
    }
    void beginMethod(FrameState* state, const uint8_t* codeStart, Verifier* verifier) override
    {
        // Stored before anything is forwarded, since record subtracts it from each pc to get the
        // offset.
        m_codeStart = codeStart;
        note("beginMethod");
        CodeWriter::beginMethod(state, codeStart, verifier);
    }
    void emitOp(FrameState* state, const uint8_t* pc, uint8_t opcode, Traits* type) override
    {
        // Recording comes before forwarding, so in a shared log this writer's entry stands ahead
        // of those of the writers behind it. The chain test relies on that order.
        record(state, pc, opcode, type);
        CodeWriter::emitOp(state, pc, opcode, type);
    }
    void emitOpWithOperand(FrameState* state, const uint8_t* pc, uint8_t opcode, uint32_t operand, Traits* type) override
    {
        record(state, pc, opcode, type);
        CodeWriter::emitOpWithOperand(state, pc, opcode, operand, type);
    }
    void emitOpWithTwoOperands(FrameState* state, const uint8_t* pc, uint8_t opcode, uint32_t a, uint32_t b,
                               Traits* type) override
    {
        record(state, pc, opcode, type);
        CodeWriter::emitOpWithTwoOperands(state, pc, opcode, a, b, type);
    }
    void emitBoundCall(FrameState* state, const uint8_t* pc, uint8_t opcode, MethodInfo* callee, uint32_t id,
                       uint32_t argc, Traits* type) override
    {
        record(state, pc, opcode, type);
        CodeWriter::emitBoundCall(state, pc, opcode, callee, id, argc, type);
    }
    void afterInstruction(FrameState* state, const uint8_t* pc, uint8_t opcode) override
    {
        // An empty stack adds a default Value instead of nothing. That keeps m_after and
        // m_afterOps equally long, so one index means the same instruction in both.
        m_after.push_back(state->stackDepth ? state->peek() : Value {});
        m_afterOps.push_back(opcode);
        CodeWriter::afterInstruction(state, pc, opcode);
    }
    void endMethod(FrameState* state) override
    {
        note("endMethod");
        CodeWriter::endMethod(state);
    }

    std::vector<Op> ops;
    // The top stack value after each instruction, in verification order, and the instruction.
    std::vector<Value> m_after;
    std::vector<uint8_t> m_afterOps;
    // The top after the last instruction 'opcode' verified (the second pass's).
    Value lastAfter(uint8_t opcode) const
    {
        // Both passes append to the same vectors, so the search runs backwards. With three entries
        // the body sees i as 2, 1 and 0; with none it is not entered.
        for (size_t i = m_afterOps.size(); i-- > 0;)
            if (m_afterOps[i] == opcode)
                return m_after[i];
        // A missing opcode is a non-fatal failure: the caller gets an empty Value and its own
        // checks still run.
        ADD_FAILURE() << "no " << opcodeInfo(opcode).name;
        return {};
    }

private:
    void note(const char* what) { m_log->push_back(std::string(m_tag) + ":" + what); }
    void record(FrameState* state, const uint8_t* pc, uint8_t opcode, Traits* type)
    {
        note(opcodeInfo(opcode).name);
        ops.push_back({int32_t(pc - m_codeStart), opcode, type, state->stackDepth > 0 && state->peek().notNull});
    }
    std::vector<std::string>* m_log;
    const char* m_tag;
    const uint8_t* m_codeStart = nullptr;
};

// Most tests here put a RecordingWriter in front of a NoOpCodeWriter, verify one method and then
// compare what the recorder collected in both passes.
class VerifierTypesTest : public VerifierTest {
protected:
    Traits* builtin(BuiltinClassId id) { return m_harness->runtime().instanceTraitsOf(id); }
    // The type and not-null mark on top of the stack after the last instruction before 'returnvoid'.
    Value topBeforeReturn(const std::string& code)
    {
        // The snippet has to fit four stack slots and three locals and must leave a value on the
        // stack. The added returnvoid makes the last entry of m_after, so the result sits one
        // before it: for "pushbyte 1, pushbyte 2, urshift" each pass adds four entries, eight in
        // all, and index 6 holds the type after urshift.
        LoadedBlock block = load(scriptWith(code + "\nreturnvoid", "max_stack=4 local_count=3"));
        std::vector<std::string> log;
        NoOpCodeWriter end;
        RecordingWriter writer(&end, &log, "r");
        try {
            m_harness->verifyWith(block, 0, &writer);
        } catch (const ScriptException&) {
            ADD_FAILURE() << "VerifyError #" << core()->errors().pendingException()->errorId();
            return {};
        }
        // Both passes report; the second pass's last instruction before returnvoid.
        return writer.m_after[writer.m_after.size() - 2];
    }
};

// Each row is loaded and verified as a script of its own, so no state of locals or scopes carries
// over from one row to the next.
TEST_P(VerifierTypesTest, ResultTypesOfTypedInstructions)
{
    struct Case {
        const char* code;
        BuiltinClassId type;
        bool notNull;
    };
    // Local 1 is never written and stays untyped, so rows that read it show what the instruction
    // guarantees by itself: lshift gives an int for any left operand, and typeof a String that is
    // not null. coerce_s lets null through, so its String is not marked. A failed astype gives
    // null, which an int cannot hold, so the result is a nullable Object.
    const Case cases[] = {
        {"pushstring \"a\"\npushbyte 1\nadd", BuiltinClassId::String, true},
        {"pushbyte 1\npushuint 7\nadd", BuiltinClassId::Number, true},
        {"pushbyte 1\ngetlocal1\ncoerce_o\nadd", BuiltinClassId::Object, true},
        {"pushbyte 1\npushbyte 2\nurshift", BuiltinClassId::Uint, true},
        {"getlocal1\npushbyte 2\nlshift", BuiltinClassId::Int, true},
        {"pushnan\npushbyte 2\nmodulo", BuiltinClassId::Number, true},
        {"getlocal1\nnot", BuiltinClassId::Boolean, true},
        {"getlocal1\ntypeof", BuiltinClassId::String, true},
        {"newarray 0", BuiltinClassId::Array, true},
        {"getlocal1\ncoerce_s", BuiltinClassId::String, false},
        {"getlocal1\nastype \"int\"", BuiltinClassId::Object, false},
        {"getlocal1\npushbyte 1\nlessthan", BuiltinClassId::Boolean, true},
        {"getlocal0\npushscope\nfindpropstrict \"nowhere\"", BuiltinClassId::Object, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Value v = topBeforeReturn(c.code);
        EXPECT_EQ(v.type, builtin(c.type));
        EXPECT_EQ(bool(v.notNull), c.notNull);
    }
}

// A loop whose body stores a Number into a local that held an int: at the
// head the local becomes Object, and the body is verified a second time.
TEST_P(VerifierTypesTest, ALoopWidensALocalAndIsVerifiedAgain)
{
    // The jump skips the body, so the first state to reach 'test' has an int in local 1, and iflt
    // carries that state to 'body'. The body then falls into 'test' with a Number; int and Number
    // join to Object, 'test' is verified again, and its branch brings the wider type back to
    // 'body'.
    LoadedBlock block = load(scriptWith("pushbyte 0\nsetlocal1\njump test\nbody:\nlabel\npushnan\nsetlocal1\n"
                                        "test:\ngetlocal1\npushbyte 5\niflt body\nreturnvoid",
                                        "max_stack=3 local_count=3"));
    std::vector<std::string> log;
    NoOpCodeWriter end;
    RecordingWriter writer(&end, &log, "r");
    m_harness->verifyWith(block, 0, &writer);
    // The source has one pushnan, inside the body, so counting that opcode counts the visits to
    // the body.
    int32_t bodyVisits = 0;
    for (const RecordingWriter::Op& op : writer.ops)
        bodyVisits += op.opcode == OP_pushnan;
    // Twice in the first pass (the second after the head's local widened), once in the second.
    EXPECT_EQ(bodyVisits, 3);
    // Tracing is switched on just for this second verification of the same block, which goes
    // through the harness without the recorder.
    core()->setVerboseFlags(VerboseFlag::kVerify);
    m_harness->verify(block, 0);
    EXPECT_NE(console().find("AFTER MERGE B"), std::string::npos);
    // The expected state shows local 1 widened to Object, while local 2, which the code never
    // writes, is still untyped.
    EXPECT_NE(console().find("[global~ Object~ *]"), std::string::npos) << console();
}

// The same find instruction reaches the writer in different forms: a name with no known binding
// becomes a global lookup, and the script's own slot "x" becomes a direct read of the scope
// object.
TEST_P(VerifierTypesTest, UnboundNamesAreFoundGloballyAndBoundOnesThroughTheScope)
{
    // The two pushscope instructions have no popscope between them, so the body needs
    // max_scope_depth=2.
    LoadedBlock block = load(".method main\n.body main max_stack=3 local_count=1 init_scope_depth=0 max_scope_depth=2\n"
                             "getlocal0\npushscope\nfindpropstrict \"nowhere\"\npop\nfindproperty \"nowhere\"\npop\n"
                             "getlocal0\npushscope\nfindpropstrict \"x\"\npop\nreturnvoid\n"
                             ".script main\n.trait slot \"x\" type=\"int\"\n");
    std::vector<std::string> log;
    NoOpCodeWriter end;
    RecordingWriter writer(&end, &log, "r");
    m_harness->verifyWith(block, 0, &writer);
    // The code has no branches, so both passes log equally many entries: 13 each, from beginMethod
    // to endMethod, 26 in all, and the second pass starts at index 13.
    std::vector<std::string> second(log.begin() + ptrdiff_t(log.size() / 2), log.end());
    std::vector<std::string> expected = {"r:beginMethod", "r:getlocal0", "r:pushscope", "r:findpropglobalstrict", "r:pop",
                                         "r:findpropglobal", "r:pop", "r:getlocal0", "r:pushscope",
                                         "r:getscopeobject", "r:pop", "r:returnvoid", "r:endMethod"};
    EXPECT_EQ(second, expected);
}

// The first call passes an int to the one int parameter and is reported as callmethod with the
// declared return type. The second leaves out that parameter, stays callproperty and reports no
// type, although f returns int.
TEST_P(VerifierTypesTest, CallsOfKnownMethodsAreBoundOnlyWhenTheArgumentsFit)
{
    // Script method f(int): int, called with one and with no argument.
    LoadedBlock block = load(".method main\n.method f\n.param \"int\"\n.returns \"int\"\n"
                             ".body main max_stack=3 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                             "getlocal0\npushbyte 1\ncallproperty \"f\", 1\npop\n"
                             "getlocal0\ncallproperty \"f\", 0\npop\nreturnvoid\n"
                             ".body f max_stack=1 local_count=2 init_scope_depth=0 max_scope_depth=1\npushbyte 0\nreturnvalue\n"
                             ".script main\n.trait method \"f\" f\n");
    std::vector<std::string> log;
    NoOpCodeWriter end;
    RecordingWriter writer(&end, &log, "r");
    m_harness->verifyWith(block, 0, &writer);
    std::vector<RecordingWriter::Op> calls;
    // ops leaves out beginMethod and endMethod, but its second half is still the second pass,
    // because straight-line code gives both passes the same operations.
    for (size_t i = writer.ops.size() / 2; i < writer.ops.size(); ++i) {
        if (writer.ops[i].opcode == OP_callmethod || writer.ops[i].opcode == OP_callproperty)
            calls.push_back(writer.ops[i]);
    }
    // Fatal on a mismatch, since the checks below index both entries.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].opcode, OP_callmethod);
    EXPECT_EQ(calls[0].type, builtin(BuiltinClassId::Int));
    EXPECT_EQ(calls[1].opcode, OP_callproperty);
    EXPECT_EQ(calls[1].type, nullptr);
}

// Every operation reaches each writer of a chain once, in chain order.
TEST_P(VerifierTypesTest, AChainDeliversEveryOperationToEachWriterInOrder)
{
    // A writer takes its successor in the constructor, so the chain is built from its tail: first,
    // all, last, end.
    LoadedBlock block = load(".method main\n.method g\n.body main max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                             "getlocal0\npushscope\nnewfunction g\npop\nreturnvoid\n"
                             ".body g max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1\nreturnvoid\n.script main\n");
    std::vector<std::string> log;
    NoOpCodeWriter end;
    RecordingWriter last(&end, &log, "b");
    KKgc::GCList<MethodInfo> methods(gc(), 0);
    KKgc::GCList<Traits> types(gc(), 0);
    // The queues point at the two lists, so after verification the results are read from methods
    // and types themselves.
    VerifyAllQueues queues {&methods, &types};
    VerifyAllWriter all(&last, &queues);
    RecordingWriter first(&all, &log, "a");
    m_harness->verifyWith(block, 0, &first);
    // An empty log would pass the loop below without a check, and an odd length would make log[i +
    // 1] run past the end.
    ASSERT_FALSE(log.empty());
    ASSERT_EQ(log.size() % 2, 0u);
    // Entries come in pairs because "a" logs and then forwards, and "b" logs before control
    // returns: index 0 is "a:beginMethod" and index 1 "b:beginMethod".
    for (size_t i = 0; i < log.size(); i += 2) {
        EXPECT_EQ(log[i].substr(0, 2), "a:");
        EXPECT_EQ(log[i].substr(2), log[i + 1].substr(2));
        EXPECT_EQ(log[i + 1].substr(0, 2), "b:");
    }
    // The verify-all writer queued the new function's method once and its type.
    EXPECT_EQ(methods.length(), 1u);
    EXPECT_EQ(types.length(), 1u);
    EXPECT_EQ(types.get(0), builtin(BuiltinClassId::Function));
}

// The second pass records the scope a new function closes over; a second
// verification that finds the same chain accepts it.
TEST_P(VerifierTypesTest, NewFunctionsGetTheScopeOfTheirDefinition)
{
    // The body of g reads outer scope 0, which exists only through the chain recorded while main
    // is verified, so main has to be verified before g.
    LoadedBlock block = load(".method main\n.method g\n"
                             ".body main max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=2\n"
                             "getlocal0\npushscope\nnewfunction g\npop\nreturnvoid\n"
                             ".body g max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                             "getouterscope 0\npop\nreturnvoid\n.script main\n");
    verify(block, 0);
    MethodInfo* g = block.pool->getMethodInfo(1);
    ScopeTypeChain* chain = g->declaredScope();
    ASSERT_NE(chain, nullptr);
    // One pushscope precedes newfunction, so the chain has one entry, typed as the script's global
    // object that getlocal0 pushed.
    EXPECT_EQ(chain->size(), 1);
    EXPECT_EQ(chain->typeAt(0), block.pool->getScriptTraits(0));
    verify(block, 0);
    // The pointer is compared, not just the contents: verifying main again must leave the recorded
    // chain in place.
    EXPECT_EQ(g->declaredScope(), chain);
    verify(block, 1);
}

// Applied Vector type names resolve: the specialised vectors for numeric
// parameters, a made type for any other, found again by name afterwards.
TEST_P(VerifierTypesTest, AppliedVectorTypeNamesResolveToTheirTypes)
{
    // Finds the first empty slot of the core's builtin type table. The loop below fills that slot
    // and the next, hence the check that slot + 1 is still in range.
    int32_t slot = 0;
    while (core()->builtinType(slot))
        ++slot;
    ASSERT_LT(slot + 1, kBuiltinTypeCount);
    for (auto [id, code] : {std::pair {BuiltinClassId::Vector, BuiltinType::Vector},
                            std::pair {BuiltinClassId::VectorObject, BuiltinType::VectorObject}}) {
        // The link is made both ways: the traits learn their builtin code, and the core's table
        // gets the traits.
        builtin(id)->setBuiltinType(code);
        core()->setBuiltinType(slot++, builtin(id));
    }
    EXPECT_EQ(topBeforeReturn("pushnull\ncoerce typename(\"Vector\", \"int\")").type, builtin(BuiltinClassId::VectorInt));
    // String has no specialised vector, so a type is made with String as its parameter and
    // VectorObject among its supertypes.
    Traits* strings = topBeforeReturn("pushnull\ncoerce typename(\"Vector\", \"String\")").type;
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(strings->typeParameter(), builtin(BuiltinClassId::String));
    EXPECT_TRUE(strings->isSubtypeOf(builtin(BuiltinClassId::VectorObject)));
    // Each call to topBeforeReturn loads a new block, so getting the same pointer shows that the
    // made type is found across blocks.
    EXPECT_EQ(topBeforeReturn("pushnull\ncoerce typename(\"Vector\", \"String\")").type, strings);
    Traits* nested = topBeforeReturn("pushnull\ncoerce typename(\"Vector\", typename(\"Vector\", \"String\"))").type;
    ASSERT_NE(nested, nullptr);
    // The inner name resolves to the type made above, so the nested vector's parameter is that
    // very object.
    EXPECT_EQ(nested->typeParameter(), strings);
}

// A handler that names its variable gets a scope type of its own: the one
// slot, typed by the caught type, binds the name early through the scope.
// An unnamed handler's scope is an Object. Both are kept with the method.
TEST_P(VerifierTypesTest, ANamedCatchVariableIsTheTypedSlotOfItsScope)
{
    // Both handlers cover the same range, and the newcatch operand picks the entry: 0 is named, 1
    // is not. The named handler starts with the exception on the stack; newcatch and dup add the
    // scope twice, which fills max_stack=3. pushscope takes one copy, swap puts the exception on
    // top, and setslot 1 stores it in the scope, leaving the stack empty for findpropstrict.
    LoadedBlock block = load(".method main\n.body main max_stack=3 local_count=1 init_scope_depth=0 max_scope_depth=2\n"
                             "getlocal0\npushscope\nstart:\npushnull\nthrow\nend:\n"
                             "named:\ngetlocal0\npushscope\nnewcatch 0\ndup\npushscope\nswap\nsetslot 1\n"
                             "findpropstrict \"e\"\ngetproperty \"e\"\npop\npopscope\npopscope\nreturnvoid\n"
                             "unnamed:\nnewcatch 1\npop\npop\nreturnvoid\n"
                             ".exception start end named type=\"TypeError\" name=\"e\"\n"
                             ".exception start end unnamed\n.script main\n");
    std::vector<std::string> log;
    NoOpCodeWriter end;
    RecordingWriter writer(&end, &log, "r");
    m_harness->verifyWith(block, 0, &writer);

    MethodInfo* main = block.pool->getMethodInfo(0);
    ExceptionHandlerTable* table = main->exceptionHandlers();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->count(), 2);
    Traits* typeError = builtin(BuiltinClassId::TypeError);
    Traits* scope = table->handler(0).scopeType;
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->kind(), TraitsKind::Catch);
    EXPECT_STREQ(traitsKindName(scope->kind()), "catch");
    EXPECT_TRUE(scope->isResolved());
    EXPECT_TRUE(scope->isFinal());
    EXPECT_EQ(scope->base(), nullptr);
    // The scope type carries the name and namespace of its variable, so looking up its own name
    // finds the slot.
    EXPECT_EQ(scope->typeOfBinding(scope->getTraitsBindings()->findBinding(scope->name(), scope->ns())), typeError);
    EXPECT_EQ(table->handler(1).scopeType, builtin(BuiltinClassId::Object));

    // The lookup of "e" gives the catch scope itself, not null, which lets getproperty see the
    // slot's type, TypeError.
    Value found = writer.lastAfter(OP_findpropstrict);
    EXPECT_EQ(found.type, scope);
    EXPECT_TRUE(found.notNull);
    EXPECT_EQ(writer.lastAfter(OP_getproperty).type, typeError);
    // Both handlers contain a newcatch; the last one verified belongs to the unnamed handler, so
    // Object is expected here.
    EXPECT_EQ(writer.lastAfter(OP_newcatch).type, builtin(BuiltinClassId::Object));

    // A later verification keeps the handlers' types.
    verify(block, 0);
    // Compared by pointer, so neither the table nor the scope type may be built anew.
    EXPECT_EQ(main->exceptionHandlers(), table);
    EXPECT_EQ(table->handler(0).scopeType, scope);
}

// pushscope at a position the declared chain types must push that type.
TEST_P(VerifierTypesTest, PushscopeMustMatchTheDeclaredExtraScope)
{
    // Local 1 is untyped, so the pushed value cannot match the script type that the declared chain
    // requires.
    LoadedBlock block = load(scriptWith("getlocal1\npushscope\nreturnvoid"));
    MethodInfo* main = block.pool->getMethodInfo(0);
    Traits* script = block.pool->getScriptTraits(0);
    // The chain is set after loading and before verify, which checks pushscope against it. The
    // expected error names the pushed type first, "*", and then the declared one, "global".
    script->setDeclaredScope(ScopeTypeChain::create(gc(), script, nullptr, nullptr, 0, script));
    expectScriptError(core(), [&] { verify(block); }, BuiltinClassId::VerifyError, 1058, {"*", "global"});
    (void)main;
}

QX_CORE_TEST_MODES(VerifierTypesTest);

} // namespace
} // namespace qorex::test
