#include "vm/builtins/regexp/RegExpPattern.h"

#include "gc/vmpi/VMPIAlloc.h"
#include "vm/builtins/regexp/RegExpFlags.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pcre/PcreRegex.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <new>
#include <pcre.h>

namespace qorex {

using KKgc::GC;

namespace {

constexpr int32_t kFlagsWithRegExpError = 1100;

// The compile of 'source'; the holder's wrapper has no pattern when it fails.
PcreRegexHolder* compileSource(OxmCore* core, String* source, int32_t options)
{
    auto* regex = new (VMPI_alloc(sizeof(PcreRegex))) PcreRegex;
    StringUtf8Copy text(source);
    const char* errorText = nullptr;
    int errorOffset = 0;
    (void)regex->compile(text.data(), text.length(), options, &errorText, &errorOffset);
    return new (core->gc(), PcreRegexHolder::kAllocFlags) PcreRegexHolder(regex);
}

} // namespace

RegExpPattern* RegExpPattern::allocate(OxmCore* core, String* source, PcreRegexHolder* holder)
{
    GC* gc = core->gc();
    auto* p = new (gc, GC::kZero | GC::kExactlyTraced) RegExpPattern;
    GC::writeBarrierRC(gc, p, &p->m_source, source);
    GC::writeBarrierRC(gc, p, &p->m_holder, holder);
    p->m_regex = holder->regex();
    return p;
}

RegExpPattern* RegExpPattern::create(OxmCore* core, String* source, String* flags)
{
    if (!source)
        source = core->constants().null;
    RegExpFlags parsed = RegExpFlags::parse(source, flags);
    PcreRegexHolder* holder = compileSource(core, source, parsed.options);
    RegExpPattern* p = allocate(core, source, holder);
    p->m_options = parsed.options;
    p->m_global = parsed.global;
    p->m_hasNamedGroups = parsed.hasNamedGroups;
    int groups = 0;
    if (p->m_regex->info(PCRE_INFO_CAPTURECOUNT, &groups) == 0)
        p->m_groupCount = groups;
    return p;
}

RegExpPattern* RegExpPattern::createFrom(OxmCore* core, RegExpPattern* other, Atom flags)
{
    if (flags != kUndefinedAtom)
        core->throwErrorV(BuiltinClassId::TypeError, kFlagsWithRegExpError);
    RegExpPattern* p = allocate(core, other->m_source, other->m_holder);
    p->m_options = other->m_options;
    p->m_global = other->m_global;
    p->m_hasNamedGroups = other->m_hasNamedGroups;
    p->m_groupCount = other->m_groupCount;
    return p;
}

RegExpPattern::~RegExpPattern()
{
    releaseCountedSlot(&m_source);
    releaseCountedSlot(&m_holder);
    m_regex = nullptr;
}

bool RegExpPattern::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_source);
    gc->markPointer(m_holder);
    return false;
}

bool RegExpPattern::isCompiled() const
{
    return m_regex->pattern() != nullptr;
}

String* RegExpPattern::toText(OxmCore* core) const
{
    char tail[8] = { '/' };
    int32_t n = 1;
    if (m_global)
        tail[n++] = 'g';
    if (ignoreCase())
        tail[n++] = 'i';
    if (multiline())
        tail[n++] = 'm';
    if (dotall())
        tail[n++] = 's';
    if (extended())
        tail[n++] = 'x';
    String* text = String::concat(core, core->oneCharString(u'/'), m_source);
    return String::append(core, text, core->newStringLatin1(tail, n));
}

} // namespace qorex
