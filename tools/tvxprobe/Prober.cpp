#include "tools/tvxprobe/Prober.h"

#include "tools/tvxprobe/ProbeExpression.h"
#include "tools/tvxrun/BuiltinVm.h"
#include "tools/tvxrun/ToolCore.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/definitions/DefinitionLookup.h"
#include "vm/exec/helpers/ExecHelpers.h"
#include "vm/exec/loading/BuiltinRuntime.h"

namespace qorex::tvxprobe {

namespace {

// One evaluation. Atoms live only in locals and stack arrays, which the
// collector scans, or in the collected objects made from them.
class Evaluation {
public:
    explicit Evaluation(BuiltinRuntime* runtime)
        : m_runtime(runtime), m_toplevel(runtime->toplevel()), m_core(m_toplevel->core())
    { }

    Atom run(const Expression& expression)
    {
        bool construct = expression.construct;
        Atom value = findDefinitionStrict(m_runtime->domains(), m_runtime->entryScript(),
                                          publicName(expression.steps.front().name));
        for (const Step& step : expression.steps) {
            value = apply(value, step, construct && step.call);
            construct = construct && !step.call;
        }
        return value;
    }

private:
    Multiname publicName(const std::string& name)
    {
        return Multiname(m_core->getPublicNamespace(kMaxApiVersion),
                         m_core->internStringUTF8(name.data(), int32_t(name.size())));
    }

    // receiver.name, receiver.name(args) or new receiver.name(args); the
    // first name's receiver is the global object defining it.
    Atom apply(Atom receiver, const Step& step, bool construct)
    {
        Multiname name = publicName(step.name);
        DispatchTable* vtable = ExecHelpers::vtableOf(m_toplevel, receiver);
        if (!step.call)
            return m_toplevel->getProperty(receiver, name, vtable);
        Atom argv[kMaxListLength + 1] = {receiver};
        int32_t argc = int32_t(step.args.size());
        for (int32_t i = 0; i < argc; ++i)
            argv[i + 1] = literalAtom(step.args[size_t(i)]);
        if (construct)
            return ExecHelpers::constructPropertyByBinding(m_toplevel, name, argc, argv, vtable);
        return ExecHelpers::callPropertyByBinding(m_toplevel, receiver, name, argc, argv, vtable,
                                                  ExecHelpers::getBinding(m_toplevel, vtable->traits(), name));
    }

    Atom literalAtom(const Literal& literal)
    {
        switch (literal.kind) {
        case Literal::Kind::Undefined:
            return kUndefinedAtom;
        case Literal::Kind::Null:
            return kNullObjectAtom;
        case Literal::Kind::Boolean:
            return booleanAtom(literal.boolean);
        case Literal::Kind::Number:
            return m_core->doubleToAtom(literal.number);
        case Literal::Kind::String:
            return m_core->newStringUTF8(literal.text.data(), int32_t(literal.text.size()))->toAtom();
        case Literal::Kind::Array: {
            Atom items[kMaxListLength];
            uint32_t count = uint32_t(literal.items.size());
            for (uint32_t i = 0; i < count; ++i)
                items[i] = literalAtom(literal.items[i]);
            return m_toplevel->newArray(items, count)->atom();
        }
        case Literal::Kind::Object: {
            Atom pairs[2 * kMaxListLength];
            int32_t count = int32_t(literal.items.size());
            for (int32_t i = 0; i < count; ++i) {
                const std::string& key = literal.keys[size_t(i)];
                pairs[2 * i] = m_core->internStringUTF8(key.data(), int32_t(key.size()))->toAtom();
                pairs[2 * i + 1] = literalAtom(literal.items[size_t(i)]);
            }
            return m_runtime->entryScript()->newobject(pairs, count);
        }
        }
        return kUndefinedAtom;
    }

    BuiltinRuntime* m_runtime;
    Toplevel* m_toplevel;
    OxmCore* m_core;
};

} // namespace

Prober::Prober(const tvxrun::VmOptions& options) : m_vm(std::make_unique<tvxrun::BuiltinVm>(options)) { }

namespace {
tvxrun::VmOptions collectorOnly(uint32_t gcMode)
{
    tvxrun::VmOptions options;
    options.gcMode = gcMode;
    return options;
}
}

Prober::Prober(uint32_t gcMode) : Prober(collectorOnly(gcMode)) { }

Prober::~Prober() = default;

tvxrun::Outcome Prober::evaluateParsed(const Expression& expression, bool withMessage)
{
    OxmCore* core = m_vm->core();
    ExceptionFrame frame(core);
    tvxrun::ScriptTimerScope timer(m_vm->toolCore());
    try {
        m_vm->loadLibrary();
        Atom result = Evaluation(m_vm->runtime()).run(expression);
        return {tvxrun::Outcome::Kind::Returned, tvxrun::utf8(core->atomToString(result))};
    } catch (const ScriptException&) {
        frame.beginCatch();
        return {tvxrun::Outcome::Kind::Raised, tvxrun::errorText(core, core->pendingException(), withMessage)};
    }
}

tvxrun::Outcome Prober::evaluate(std::string_view text, bool withMessage)
{
    ParseResult parsed = parseExpression(text);
    if (!parsed.ok())
        return {tvxrun::Outcome::Kind::BadProgram, parsed.error};
    return evaluateParsed(parsed.expression, withMessage);
}

} // namespace qorex::tvxprobe
