#include "tools/tvxprobe/Prober.h"

#include "tools/tvxprobe/ProbeExpression.h"
#include "tools/tvxprobe/PlayerVm.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/builtin/BuiltinBlockIds.h"
#include "tools/tvxrun/BuiltinVm.h"
#include "tools/tvxrun/ToolCore.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/frames/MethodFrame.h"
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

#include <functional>

namespace qorex::tvxprobe {

namespace {

// The global object defining 'name': the movie's domain first when given,
// then the libraries seen from 'lookup'.
Atom findDefinitionStrict(DomainManager& domains, ScriptEnv* lookup, const Multiname& name, DomainEnv* movieDomain)
{
    if (movieDomain) {
        if (ScriptEnv* script = domains.findScriptEnvByMultiname(movieDomain, name))
            return script->initGlobal()->atom();
    }
    return qorex::findDefinitionStrict(domains, lookup, name);
}

// One evaluation. Atoms live only in locals and stack arrays, which the
// collector scans, or in the collected objects made from them.
class Evaluation {
public:
    // Names are found from 'lookup', a script whose domain sees the libraries.
    // With 'isPackage', leading reads that spell a package name qualify the
    // name after them ("zolvo.xml.XMLParser").
    using PackageTest = std::function<bool(const String*)>;
    // With 'movieDomain', names are looked up there first.
    Evaluation(DomainManager& domains, ScriptEnv* lookup, Toplevel* toplevel, PackageTest isPackage = nullptr,
               DomainEnv* movieDomain = nullptr)
        : m_domains(domains), m_lookup(lookup), m_toplevel(toplevel), m_core(toplevel->core()),
          m_isPackage(std::move(isPackage)), m_movieDomain(movieDomain)
    { }

    Atom run(const Expression& expression)
    {
        bool construct = expression.construct;
        Namespace* ns = m_core->namespaces().getPublicNamespace(kMaxApiVersion);
        size_t first = packageSteps(expression, ns);
        const std::string& name = expression.steps[first].name;
        Multiname qualified(ns, m_core->strings().internStringUTF8(name.data(), int32_t(name.size())));
        Atom value = findDefinitionStrict(m_domains, m_lookup, qualified, m_movieDomain);
        for (size_t i = first; i < expression.steps.size(); ++i) {
            const Step& step = expression.steps[i];
            Atom result = apply(value, step, construct && step.call, i == first ? qualified : publicName(step.name));
            if (!step.cascade)
                value = result;
            construct = construct && !step.call;
        }
        return value;
    }

private:
    // The number of leading reads that name the longest package; 'ns' becomes its namespace.
    size_t packageSteps(const Expression& expression, Namespace*& ns)
    {
        if (!m_isPackage)
            return 0;
        size_t first = 0;
        String* package = nullptr;
        std::string text;
        for (size_t k = 0; k + 1 < expression.steps.size() && !expression.steps[k].call; ++k) {
            text += (k ? "." : "") + expression.steps[k].name;
            String* interned = m_core->strings().internStringUTF8(text.data(), int32_t(text.size()));
            if (interned && m_isPackage(interned)) {
                first = k + 1;
                package = interned;
            }
        }
        if (package)
            ns = m_core->namespaces().internNamespace(m_core->namespaces().newNamespace(package, NamespaceKind::Public, kMaxApiVersion));
        return first;
    }

    Multiname publicName(const std::string& name)
    {
        return Multiname(m_core->namespaces().getPublicNamespace(kMaxApiVersion),
                         m_core->strings().internStringUTF8(name.data(), int32_t(name.size())));
    }

    // receiver.name, receiver.name(args) or new receiver.name(args); the
    // first name's receiver is the global object defining it.
    Atom apply(Atom receiver, const Step& step, bool construct, const Multiname& name)
    {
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
            return m_core->strings().newStringUTF8(literal.text.data(), int32_t(literal.text.size()))->toAtom();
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
                pairs[2 * i] = m_core->strings().internStringUTF8(key.data(), int32_t(key.size()))->toAtom();
                pairs[2 * i + 1] = literalAtom(literal.items[size_t(i)]);
            }
            return m_lookup->newobject(pairs, count);
        }
        case Literal::Kind::Construction:
            return run(literal.construction.front());
        }
        return kUndefinedAtom;
    }

    DomainManager& m_domains;
    ScriptEnv* m_lookup;
    Toplevel* m_toplevel;
    OxmCore* m_core;
    PackageTest m_isPackage;
    DomainEnv* m_movieDomain;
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

Prober::Prober(const PlayerProbe& player)
    : m_player(std::make_unique<PlayerVm>(player.debugging, player.gcMode, player.movieURL, player.contentVersion, player.movieBlock)),
      m_playerProbe(player)
{ }

Prober::~Prober() = default;

tvxrun::Outcome Prober::evaluateParsed(const Expression& expression, bool withMessage)
{
    if (m_player) {
        OxmCore* core = m_player->core();
        ExceptionFrame frame(core);
        try {
            coreplayer::PlayerToplevel* toplevel = m_player->toplevel();
            coreplayer::PlayerOxmCore* player = m_player->core();
            const PlayerProbe& probe = m_playerProbe;
            auto isPackage = [player, &probe](const String* name) {
                if (player->isPackageName(name))
                    return true;
                const std::string text = tvxrun::utf8(const_cast<String*>(name));
                for (size_t i = 0; i < probe.moviePackageCount; ++i)
                    if (probe.moviePackages[i] && text == probe.moviePackages[i])
                        return true;
                return false;
            };
            // The expression runs as the movie's code (an error unlinks the frame).
            MethodFrame movieCode;
            movieCode.enter(core, toplevel->domainEnvironment()->asCodeContext());
            DomainEnv* movieDomain = m_playerProbe.movieBlock ? m_player->movieDomain() : nullptr;
            Atom result = Evaluation(m_player->domains(), m_player->lookupScript(), toplevel, isPackage, movieDomain).run(expression);
            String* text = core->atomToString(result);
            movieCode.exit(core);
            return {tvxrun::Outcome::Kind::Returned, tvxrun::utf8(text)};
        } catch (const ScriptException&) {
            frame.beginCatch();
            return {tvxrun::Outcome::Kind::Raised, tvxrun::errorText(core, core->errors().pendingException(), withMessage)};
        }
    }
    OxmCore* core = m_vm->core();
    ExceptionFrame frame(core);
    tvxrun::ScriptTimerScope timer(m_vm->toolCore());
    try {
        m_vm->loadLibrary();
        BuiltinRuntime* runtime = m_vm->runtime();
        // Leading reads that spell one of the block's packages qualify the
        // name after them ("zolvo.utils.ByteArray").
        auto isPackage = [](const String* name) {
            const std::string text = tvxrun::utf8(const_cast<String*>(name));
            for (const char* const* package = scriptblocks::builtin::packageNames; *package; ++package)
                if (text == *package)
                    return true;
            return false;
        };
        Atom result = Evaluation(runtime->domains(), runtime->entryScript(), runtime->toplevel(), isPackage).run(expression);
        return {tvxrun::Outcome::Kind::Returned, tvxrun::utf8(core->atomToString(result))};
    } catch (const ScriptException&) {
        frame.beginCatch();
        return {tvxrun::Outcome::Kind::Raised, tvxrun::errorText(core, core->errors().pendingException(), withMessage)};
    }
}

tvxrun::Outcome Prober::evaluate(std::string_view text, bool withMessage)
{
    ParseResult parsed = parseExpression(text);
    if (!parsed.ok())
        return {tvxrun::Outcome::Kind::BadProgram, parsed.error};
    return evaluateParsed(parsed.expression, withMessage);
}

coreplayer::PlayerToplevel* Prober::playerToplevel() { return m_player ? m_player->toplevel() : nullptr; }

DomainEnv* Prober::movieDomain() { return m_player ? m_player->movieDomain() : nullptr; }

tvxrun::Outcome Prober::constantString(int64_t index)
{
    if (!m_player || index < 0 || index >= coreplayer::PlayerOxmCore::kConstantStringCount)
        return {tvxrun::Outcome::Kind::BadProgram, "no constant string " + std::to_string(index)};
    return {tvxrun::Outcome::Kind::Returned, tvxrun::utf8(m_player->core()->constantString(int32_t(index)))};
}

} // namespace qorex::tvxprobe
