/*
 * Makes the native state of a RegExp and keeps it alive for the collector. Both create and
 * createFrom end in allocate, which stores the source, the holder of the compiled pattern and the
 * flags; create gets the holder from the cache or a fresh compile, createFrom from the other
 * RegExp. The compiled pattern belongs to the holder, so a RegExp keeps a counted reference to the
 * holder and a plain pointer into it.
 */
#include "vm/builtins/regexp/RegExpPattern.h"

#include "base/vmpi/VMPIAlloc.h"
#include "vm/builtins/regexp/RegExpCompileCache.h"
#include "vm/builtins/regexp/RegExpFlags.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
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

// The compile of 'source'; the holder's wrapper has no pattern when it fails.
PcreRegexHolder* compileSource(OxmCore* core, String* source, int32_t options)
{
    auto* regex = new (VMPI_alloc(sizeof(PcreRegex))) PcreRegex;
    StringUtf8Copy text(source);
    const char* errorText = nullptr;
    int errorOffset = 0;
    (void)regex->compile(text.data(), text.length(), options, &errorText, &errorOffset);
    // The holder is made whether or not the compile succeeded, so allocate can read its regex
    // without a test; isCompiled tells the two cases apart later.
    return new (core->gc(), PcreRegexHolder::kAllocFlags) PcreRegexHolder(regex);
}

} // namespace

RegExpPattern* RegExpPattern::allocate(OxmCore* core, String* source, PcreRegexHolder* holder, int32_t options,
                                       bool global, bool hasNamedGroups)
{
    GC* gc = core->gc();
    auto* p = new (gc, GC::kZero | GC::kExactlyTraced) RegExpPattern;
    GC::writeBarrierRC(gc, p, &p->m_source, source);
    GC::writeBarrierRC(gc, p, &p->m_holder, holder);
    p->m_regex = holder->regex();
    p->m_options = options;
    p->m_global = global;
    p->m_hasNamedGroups = hasNamedGroups;
    int groups = 0;
    // When the query fails, the count keeps its initial zero and the RegExp reads as having no
    // groups.
    if (p->m_regex->info(PCRE_INFO_CAPTURECOUNT, &groups) == 0)
        p->m_groupCount = groups;
    return p;
}

RegExpPattern* RegExpPattern::create(OxmCore* core, String* source, String* flags, RegExpCompileCache* cache)
{
    if (!source)
        source = core->strings().constants().null;
    // After a miss in an enabled cache this is the slot to fill; without a cache it stays null,
    // which the test before the write below covers.
    RegExpCompileCache::Entry* entry = nullptr;
    if (cache && cache->lookup(source, flags, entry))
        return allocate(core, source, entry->holder, entry->options, entry->global, entry->hasNamedGroups);
    RegExpFlags parsed = RegExpFlags::parse(source, flags);
    PcreRegexHolder* holder = compileSource(core, source, parsed.options);
    // The slot's stamp and use count are carried over. A source that did not compile is stored
    // too, so a later hit on it skips the compile.
    if (cache && !cache->disabled())
        *entry = { source, flags, holder, entry->stamp, entry->uses, parsed.options, parsed.global, parsed.hasNamedGroups };
    return allocate(core, source, holder, parsed.options, parsed.global, parsed.hasNamedGroups);
}

RegExpPattern* RegExpPattern::createFrom(OxmCore* core, RegExpPattern* other, Atom flags)
{
    // The test is for undefined alone: a null atom raises as well.
    if (flags != kUndefinedAtom)
        core->errors().throwErrorV(BuiltinClassId::TypeError, kFlagsWithRegExpError);
    return allocate(core, other->m_source, other->m_holder, other->m_options, other->m_global,
                    other->m_hasNamedGroups);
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
    // The slash and five letters take at most six of the eight bytes; with g and x set the tail is
    // "/gx".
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
    String* text = String::concat(core, core->strings().oneCharString(u'/'), m_source);
    return String::append(core, text, core->strings().newStringLatin1(tail, n));
}

} // namespace qorex
