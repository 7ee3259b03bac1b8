#pragma once
// The class object of zolvo.automation::Configuration.

#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class ConfigurationClass final : public ClassClosure {
public:
    explicit ConfigurationClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    ConfigurationClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }

    // The process globals' test-automation text, interned; null when the
    // launch gave none.
    String* get_testAutomationConfiguration();
    // Always null: setting it keeps nothing.
    String* get_deviceConfiguration() { return nullptr; }
    void set_deviceConfiguration(String*) { }
};

} // namespace qorex
