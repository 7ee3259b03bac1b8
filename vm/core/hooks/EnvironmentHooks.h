#pragma once
// The core's hooks once method environments, toplevels and script objects
// exist: frames reach methods, code contexts and toplevels through the
// environments; calls through objects run the environments' invokers;
// methods read as values become cached method closures.

#include "vm/core/hooks/MethodTypeHooks.h"

namespace qorex {

class OxmCore;

class EnvironmentHooks : public MethodTypeHooks {
public:
    // The core's errors are raised through 'toplevel' while no running code names another.
    void setDefaultToplevel(Toplevel* toplevel) { m_defaultToplevel = toplevel; }
    void setCore(OxmCore* core) { m_core = core; }

    MethodInfo* methodOf(const MethodEnv* env) const override;
    bool isBuiltinPool(const MethodEnv* env) const override;
    int32_t poolApiVersion(const MethodEnv* env) const override;
    CodeContext* codeContextOf(const MethodEnv* env) const override;
    Namespace* scopeDefaultXmlNamespace(const MethodEnv* env) const override;
    Toplevel* toplevelOf(const MethodEnv* env) const override;
    // Code contexts belong to the embedding: the core's defaults.
    int32_t apiVersionOf(const CodeContext* context) const override;
    CompatibilityRecord compatibilityOf(const CodeContext* context) const override;
    // Without an interpreter no call-stack entry has a handler position.
    bool entryCatches(const CallStackEntry& entry, Exception* e) const override;
    String* objectTypeName(Atom object) const override;
    // No XML objects are made here.
    String* xmlToXMLString(Atom object) const override { return nullptr; }
    bool errorStackTrace(Atom value, StackTrace** trace) const override;
    Atom invokeMethodEnv(MethodEnv* env, int32_t argc, Atom* argv) const override;
    Atom newMethodClosure(MethodEnv* env, Atom receiver) const override;
    ClassClosure* objectClassOf(const Toplevel* toplevel) const override;
    Toplevel* currentToplevel() const override;

protected:
    bool objectIsType(Atom object, const Traits* type) const override;

private:
    OxmCore* m_core = nullptr;
    Toplevel* m_defaultToplevel = nullptr;   // kept alive by its creator
};

} // namespace qorex
