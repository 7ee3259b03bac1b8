// The test extension "qx.test.Probe" (ProbeExtension.h).

#include "tests/services/extensions/ProbeExtension.h"

namespace services::test {

ProbeState& probe()
{
    static ProbeState state;
    return state;
}

namespace {

ZREObject Run(ZREContext context, void*, uint32_t argc, ZREObject argv[])
{
    return probe().body ? probe().body(context, argc, argv) : 0;
}

ZREObject First(ZREContext, void*, uint32_t, ZREObject[])
{
    ZREObject result = 0;
    ZRENewInt32(1, &result);
    return result;
}

ZREObject Second(ZREContext, void*, uint32_t, ZREObject[])
{
    ZREObject result = 0;
    ZRENewInt32(2, &result);
    return result;
}

// Two entries under one name: the first offered wins.
const ZREFunctionEntry kEntries[] = {
    { reinterpret_cast<const uint8_t*>("run"), nullptr, Run },
    { reinterpret_cast<const uint8_t*>("first"), nullptr, First },
    { reinterpret_cast<const uint8_t*>("first"), nullptr, Second },
};

void ProbeContextInit(void*, const uint8_t*, ZREContext context, uint32_t* count, const ZREFunctionEntry** functions)
{
    ++probe().contextInitializations;
    probe().contexts.push_back(context);
    *count = 3;
    *functions = kEntries;
}

void ProbeContextFini(ZREContext)
{
    ++probe().contextFinalizations;
    ZREObject ignored = 0;
    probe().finalizerResults.push_back(ZRENewInt32(1, &ignored));
}

} // namespace

} // namespace services::test

extern "C" void ProbeExtInit(void** data, ZREContextInitializer* contextInit, ZREContextFinalizer* contextFini)
{
    ++services::test::probe().extensionInitializations;
    *data = nullptr;
    *contextInit = services::test::ProbeContextInit;
    *contextFini = services::test::ProbeContextFini;
}

extern "C" void ProbeExtFini(void*) { }
