/*
 * Carries script calls on LocaleID, Collator and StringTools to the locale layer and turns the
 * results back into script values. A constructor makes a locale record from the script's name;
 * LocaleID keeps that record, while the other two open a service with it and keep the service.
 * Later calls hand the kept pointer to the layer along with m_status, which is turned into a
 * constant string only when script asks for it. Where an outcome must not show to script, a local
 * status is passed instead. The locale cache is tied to the player's globals before names are
 * resolved or listed.
 */
#include "services/globalization/GlobalizationNatives.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/async/ASyncManager.h"
#include "player/core/player/PlayerFacts.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "services/globalization/LocaleCollation.h"
#include "services/globalization/LocaleObject.h"
#include "services/globalization/LocaleResolution.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

#include <memory>
#include <string>
#include <vector>

namespace services::globalization {

using qorex::Atom;
using qorex::CoreStrings;
using qorex::OxmObject;
using qorex::String;
using qorex::Toplevel;

namespace {

// The component buffers of LocaleID, and the names the enumeration reads.
constexpr int32_t kComponentCapacity = 256;
// Room for one listed name and its terminator. A name that the layer reports as overflowing it
// makes the listing throw instead of returning cut text.
constexpr int32_t kListedNameCapacity = 32;

// The index written is the current length, so each call extends the vector by one: the first text
// goes to index 0, the second to index 1. The vector must therefore be free to grow.
void append(OxmObject* vector, String* text) { vector->setUintProperty(vector->getLengthProperty(), text->toAtom()); }

// The UTF-8 texts of a Vector.<String>'s elements (null reads "null").
std::vector<std::string> vectorTexts(qorex::OxmCore* core, OxmObject* vector)
{
    std::vector<std::string> texts;
    const uint32_t length = vector->getLengthProperty();
    texts.reserve(length);
    for (uint32_t i = 0; i < length; ++i) {
        qorex::StringUtf8Copy text(core->atomToString(vector->getUintProperty(i)));
        // The string takes its own bytes, because the UTF-8 copy is gone at the end of each pass.
        texts.emplace_back(text.data(), size_t(text.length()));
    }
    return texts;
}

// What one class's listing needs: the keyword that its enumeration is opened with, and the text
// that goes into error 1067 when the listing fails.
struct AvailableNamesRow {
    const char* keyword;
    const char* method;
};

// Indexed by the numeric value of AvailableNamesOf, so the rows must stay in the enumerators'
// order: Collator is row 0 and StringTools row 4. A new enumerator needs its row at the same
// position.
constexpr AvailableNamesRow kAvailableNames[] = {
    {kCollationKeyword, "Collator.getAvailableLocaleIDNames"},
    {kNumberFormatKeyword, " CurrencyFormatter.getAvailableLocaleIDNames"},
    {kCalendarKeyword, "DateTimeFormatter.getAvailableLocaleIDNames"},
    {kNumberFormatKeyword, " NumberFormatter.getAvailableLocaleIDNames"},
    {kCollationKeyword, "StringTools.getAvailableLocaleIDNames"},
};

// Frees the available-locale cache when the process globals go: an
// object of no player that the globals' manager never deletes before.
class LocaleCacheHolder final : public coreplayer::ASyncObject {
public:
    LocaleCacheHolder() : coreplayer::ASyncObject(nullptr) { }
    // The manager owns the holder once it is adopted, so the manager's teardown ends here and
    // takes the cache with it.
    ~LocaleCacheHolder() override { releaseAvailableLocales(); }
    bool isDeletable() const override { return false; }
};

// Called before the cache is used for a player: its globals take the cache's teardown.
void tieCacheToGlobals(qorex::OxmCore* core)
{
    // Without a player there are no globals to take the holder, and the cache is left untied.
    coreplayer::CorePlayer* player = playerCore(core)->corePlayer();
    if (!player)
        return;
    coreplayer::ASyncManager& manager = globalsOf(*player).asyncManager();
    {
        // The iterator has a block of its own so that it is gone before adopt adds to the manager
        // it walks. Finding a holder ends the call, so repeated calls do not pile up holders.
        coreplayer::ASyncManager::Iterator objects(manager, nullptr);
        while (coreplayer::ASyncObject* object = objects.next())
            if (dynamic_cast<LocaleCacheHolder*>(object))
                return;
    }
    manager.adopt(std::make_unique<LocaleCacheHolder>());
}

} // namespace

// An unchecked downcast: the core passed in must be a player's core.
coreplayer::PlayerOxmCore* playerCore(qorex::OxmCore* core) { return static_cast<coreplayer::PlayerOxmCore*>(core); }

String* newString(qorex::OxmCore* core, const char* text) { return CoreStrings::of(core).newStringUTF8(text); }

OxmObject* newStringVector(Toplevel* top)
{
    auto* vectors = static_cast<qorex::VectorClass*>(top->getBuiltinClass(qorex::BuiltinClassId::Vector));
    return vectors->newVector(top->getBuiltinClass(qorex::BuiltinClassId::String), 0);
}

// A status without a case of its own falls to kErrorCodeUnknown, so a new status needs a line here
// to get its own text. For example, kUnsupported gives 350 and kParseError gives 364.
int32_t statusConstantIndex(LocaleStatus code)
{
    switch (code) {
    case status::kNoError: return constants::kNoError;
    case status::kUsingFallbackWarning: return constants::kUsingFallbackWarning;
    case status::kUsingDefaultWarning: return constants::kUsingDefaultWarning;
    case status::kUnexpectedToken: return constants::kUnexpectedToken;
    case status::kPatternSyntaxError: return constants::kPatternSyntaxError;
    case status::kParseError: return constants::kParseError;
    case status::kInvalidAttrValue: return constants::kInvalidAttrValue;
    case status::kIllegalArgument: return constants::kIllegalArgumentError;
    case status::kNumberOverflow: return constants::kNumberOverflowError;
    case status::kInvalidCharFound: return constants::kInvalidCharFound;
    case status::kTruncatedCharFound: return constants::kTruncatedCharFound;
    case status::kIndexOutOfBounds: return constants::kIndexOutOfBoundsError;
    case status::kPlatformAPIFailed: return constants::kPlatformAPIFailed;
    case status::kUnsupported: return constants::kUnsupportedError;
    case status::kBufferOverflow: return constants::kBufferOverflowError;
    case status::kMemoryAllocation: return constants::kMemoryAllocationError;
    default: return constants::kErrorCodeUnknown;
    }
}

// Walks the enumerator opened for the class's keyword and adds one String per entry. A failure on
// the way throws, so script gets either the complete list or an error, not a partial list.
OxmObject* availableLocaleIdNames(Toplevel* top, AvailableNamesOf which)
{
    const AvailableNamesRow& row = kAvailableNames[int(which)];
    qorex::OxmCore* core = top->core();
    tieCacheToGlobals(core);
    LocaleStatus s;
    LocaleIdEnumerator* names = LocaleIdEnumerator::open(row.keyword, &s);
    if (!names)
        top->throwErrorOfClass(qorex::BuiltinClassId::IllegalOperationError, 1067, newString(core, row.method));
    // Closes the enumerator however the scope is left, be it by the return or by a throw inside
    // the loop. It is set up after the null check, so it holds an open enumerator.
    struct Closer {
        LocaleIdEnumerator* e;
        ~Closer() { LocaleIdEnumerator::close(e); }
    } closer {names};
    OxmObject* list = newStringVector(top);
    while (LocaleIdEnumerator::next(names, &s)) {
        LocaleObject* entry = LocaleIdEnumerator::current(names, &s);
        if (!entry)
            top->throwErrorOfClass(qorex::BuiltinClassId::IllegalOperationError, 1067, newString(core, row.method));
        char name[kListedNameCapacity];
        LocaleObject::getComponent(entry, int32_t(LocaleComponent::Name), name, kListedNameCapacity, &s);
        // Released before the name is checked, so that the throw below cannot leave the entry
        // behind.
        LocaleObject::release(entry);
        // Just these two statuses discard the name; with another status the buffer's text is still
        // used.
        String* text = s == status::kBufferOverflow || s == status::kMemoryAllocation ? nullptr : newString(core, name);
        if (!text)
            top->throwErrorOfClass(qorex::BuiltinClassId::IllegalOperationError, qorex::kOutOfMemory);
        append(list, text);
    }
    return list;
}

// ---- The shared part ----

String* GlobalizationServiceObject::get_lastOperationStatus()
{
    // The translation is made at the time of reading, so the text follows whatever call last wrote
    // m_status.
    return playerCore(core())->constantString(statusConstantIndex(m_status));
}

// Makes the record that the constructors start from and leaves the outcome in m_status. The caller
// owns the result and must release it. The result can be null, which the callers that open a
// service check before using it.
LocaleObject* GlobalizationServiceObject::requestedRecord(String* name, const char* parameter)
{
    if (!name)
        toplevel()->throwNullArgumentError(parameter);
    tieCacheToGlobals(core());
    qorex::StringUtf8Copy text(name);
    return LocaleObject::create(text.data(), &m_status);
}

// Reuses the null-argument error, with this text in the place of the parameter's name.
void GlobalizationServiceObject::throwConstructorFailed() { toplevel()->throwNullArgumentError("Constructor Failed"); }

// Reads the name through a local status, so asking for a locale name leaves lastOperationStatus as
// it was. The String is built before the locale copy is released, because the text belongs to that
// copy.
String* GlobalizationServiceObject::nameOf(const LocaleServiceLocales* pair, int32_t which)
{
    LocaleStatus ignored;
    LocaleObject* locale = LocaleServiceLocales::getLocale(pair, which, &ignored);
    String* name = newString(core(), locale ? locale->name : "");
    LocaleObject::release(locale);
    return name;
}

// ---- LocaleID ----

LocaleIDObject::~LocaleIDObject() { LocaleObject::release(m_record); }

// A record that cannot be made raises no error here, unlike in the two service constructors; the
// outcome stays in m_status.
void LocaleIDObject::ctor(String* name)
{
    if (!name)
        toplevel()->throwNullArgumentError("name");
    m_record = requestedRecord(name, "name");
}

// Shared by the text natives. Script and region have calls of their own in the layer, and the
// other components go through getComponent with their number.
String* LocaleIDObject::component(int32_t which)
{
    char text[kComponentCapacity];
    switch (LocaleComponent(which)) {
    case LocaleComponent::Script:
        LocaleObject::getScript(m_record, text, kComponentCapacity, &m_status);
        break;
    case LocaleComponent::Region:
        LocaleObject::getRegion(m_record, text, kComponentCapacity, &m_status);
        break;
    default:
        LocaleObject::getComponent(m_record, which, text, kComponentCapacity, &m_status);
        break;
    }
    // Only a status above zero counts as a failure. In that case the buffer is not read, since it
    // starts uninitialized and may not have been filled.
    return newString(core(), m_status > 0 ? "" : text);
}

String* LocaleIDObject::getLanguage() { return component(int32_t(LocaleComponent::Language)); }
String* LocaleIDObject::getRegion() { return component(int32_t(LocaleComponent::Region)); }
String* LocaleIDObject::getScript() { return component(int32_t(LocaleComponent::Script)); }
String* LocaleIDObject::getVariant() { return component(int32_t(LocaleComponent::Variants)); }
String* LocaleIDObject::get_name() { return component(int32_t(LocaleComponent::Name)); }

bool LocaleIDObject::isRightToLeft() { return localeCharDirection(m_record, &m_status) == kRightToLeft; }

// Builds a plain script object with one property per keyword of the record. A count of zero gives
// an object without properties.
Atom LocaleIDObject::getKeysAndValues()
{
    Toplevel* top = toplevel();
    OxmObject* object = qorex::ClassClosure::newInstanceObject(top->getBuiltinClass(qorex::BuiltinClassId::Object));
    const int32_t count = LocaleObject::countKeywords(m_record, &m_status);
    for (int32_t i = 0; i < count; ++i) {
        char keyword[kComponentCapacity];
        char value[kComponentCapacity];
        LocaleObject::getKeywordName(m_record, i, keyword, kComponentCapacity, &m_status);
        // A keyword whose name cannot be read is left out, and the loop goes on: with three
        // keywords and a failure on the second name, the object gets the first and the third.
        if (m_status > 0)
            continue;
        LocaleObject::getKeywordValue(m_record, keyword, value, kComponentCapacity, &m_status);
        // A value that cannot be read becomes an empty text, so the keyword still appears in the
        // object.
        if (m_status > 0)
            value[0] = 0;
        top->setPublicProperty(object->atom(), CoreStrings::of(core()).internStringUTF8(keyword),
                               newString(core(), value)->toAtom());
    }
    return object->atom();
}

// ---- Collator ----

CollatorObject::~CollatorObject() { LocaleCollator::close(m_collator); }

// Both arguments are checked for null before anything native is made. The mode's text is checked
// only after the collator is open; a refused mode then leaves m_collator set, and the destructor
// closes it.
void CollatorObject::ctor(String* requestedLocaleIDName, String* initialMode)
{
    Toplevel* top = toplevel();
    if (!requestedLocaleIDName)
        top->throwNullArgumentError("requestedLocaleIDName");
    if (!initialMode)
        top->throwNullArgumentError("initialMode");
    LocaleObject* requested = requestedRecord(requestedLocaleIDName, "requestedLocaleIDName");
    // Without a requested record open is not called, so m_status keeps the outcome of making the
    // record.
    m_collator = requested ? LocaleCollator::open(requested, &m_status) : nullptr;
    // The record serves only to open the collator. It is released before the check below, so the
    // throw does not leave it behind.
    LocaleObject::release(requested);
    if (!m_collator)
        throwConstructorFailed();
    coreplayer::PlayerOxmCore* player = playerCore(core());
    int32_t mode;
    if (initialMode == player->constantString(constants::kSorting))
        mode = collation::kSortingMode;
    else if (initialMode == player->constantString(constants::kMatching))
        mode = collation::kMatchingMode;
    else
        top->throwArgumentError(qorex::kInvalidArgument, newString(core(), "initialMode"));
    // A status of its own, merged afterwards, so that setting the mode does not simply overwrite
    // what opening reported, such as a fallback warning.
    LocaleStatus modeStatus;
    LocaleCollator::setMode(m_collator, mode, &modeStatus);
    mergeLocaleStatus(&m_status, modeStatus);
}

// Both compare and equals come through here. The strings are handed over as UTF-16 copies with
// explicit lengths, and the answer is -1, 0 or 1.
int32_t CollatorObject::compareChecked(String* string1, String* string2)
{
    if (!string1)
        toplevel()->throwNullArgumentError("string1");
    if (!string2)
        toplevel()->throwNullArgumentError("string2");
    qorex::StringUtf16Copy a(string1);
    qorex::StringUtf16Copy b(string2);
    return localeCompareStrings(m_collator, a.data(), a.length(), b.data(), b.length(), &m_status);
}

int32_t CollatorObject::compare(String* string1, String* string2) { return compareChecked(string1, string2); }
bool CollatorObject::equals(String* string1, String* string2) { return compareChecked(string1, string2) == 0; }

// The local status keeps the property getters from touching m_status.
bool CollatorObject::flag(int32_t which)
{
    LocaleStatus ignored;
    return LocaleCollator::getAttribute(m_collator, which, &ignored) != 0;
}

// Unlike flag, this records its outcome in m_status. Setting ignoreSymbols or ignoreKanaType
// leaves the unsupported status there, though the value is stored and reads back.
void CollatorObject::setFlag(int32_t which, bool value) { LocaleCollator::setAttribute(m_collator, which, value, &m_status); }

bool CollatorObject::get_ignoreCase() { return flag(collation::kIgnoreCase); }
void CollatorObject::set_ignoreCase(bool value) { setFlag(collation::kIgnoreCase, value); }
bool CollatorObject::get_ignoreSymbols() { return flag(collation::kIgnoreSymbols); }
void CollatorObject::set_ignoreSymbols(bool value) { setFlag(collation::kIgnoreSymbols, value); }
bool CollatorObject::get_ignoreKanaType() { return flag(collation::kIgnoreKanaType); }
void CollatorObject::set_ignoreKanaType(bool value) { setFlag(collation::kIgnoreKanaType, value); }
bool CollatorObject::get_ignoreDiacritics() { return flag(collation::kIgnoreDiacritics); }
void CollatorObject::set_ignoreDiacritics(bool value) { setFlag(collation::kIgnoreDiacritics, value); }
bool CollatorObject::get_ignoreCharacterWidth() { return flag(collation::kIgnoreCharacterWidth); }
void CollatorObject::set_ignoreCharacterWidth(bool value) { setFlag(collation::kIgnoreCharacterWidth, value); }
bool CollatorObject::get_numericComparison() { return flag(collation::kNumericComparison); }
void CollatorObject::set_numericComparison(bool value) { setFlag(collation::kNumericComparison, value); }

String* CollatorObject::get_requestedLocaleIDName() { return nameOf(m_collator ? &m_collator->locales : nullptr, LocaleServiceLocales::kRequested); }

String* CollatorObject::get_actualLocaleIDName() { return nameOf(m_collator ? &m_collator->locales : nullptr, LocaleServiceLocales::kActual); }

// ---- StringTools ----

StringToolsObject::~StringToolsObject() { LocaleCaseMapper::close(m_mapper); }

// The null check on the name is left to requestedRecord, which throws before a mapper is opened.
void StringToolsObject::ctor(String* requestedLocaleIDName)
{
    LocaleObject* requested = requestedRecord(requestedLocaleIDName, "requestedLocaleIDName");
    m_mapper = requested ? LocaleCaseMapper::open(requested, &m_status) : nullptr;
    LocaleObject::release(requested);
    if (!m_mapper)
        throwConstructorFailed();
}

// Works in two passes: the first asks for the size, the second fills a buffer of that size. Sizes
// include the terminator. Upper-casing the single unit "ß" to "SS" gives size 3, then written 3,
// and a String of 2 units.
String* StringToolsObject::changeCase(String* s, bool toLower)
{
    if (!s)
        toplevel()->throwNullArgumentError("s");
    qorex::StringUtf16Copy source(s);
    // A null destination with capacity 0 asks for the size alone. Any status but kNoError then
    // ends the call with an empty String.
    const int32_t size = localeChangeCase(m_mapper, nullptr, 0, source.data(), source.length(), &m_status, toLower);
    if (m_status != status::kNoError)
        return CoreStrings::of(core()).emptyString();
    std::u16string mapped(size_t(size), u'\0');
    const int32_t written = localeChangeCase(m_mapper, mapped.data(), size, source.data(), source.length(), &m_status, toLower);
    // The terminator is not part of the script String. A failed second pass returns 0, which gives
    // length 0 and not -1.
    return CoreStrings::of(core()).newStringUTF16(mapped.data(), written > 0 ? written - 1 : 0);
}

String* StringToolsObject::toUpperCase(String* s) { return changeCase(s, false); }
String* StringToolsObject::toLowerCase(String* s) { return changeCase(s, true); }

String* StringToolsObject::get_requestedLocaleIDName() { return nameOf(m_mapper ? &m_mapper->locales : nullptr, LocaleServiceLocales::kRequested); }

String* StringToolsObject::get_actualLocaleIDName() { return nameOf(m_mapper ? &m_mapper->locales : nullptr, LocaleServiceLocales::kActual); }

} // namespace services::globalization

namespace qorex {

using namespace services::globalization;

// Turns both vectors into null-terminated lists of C strings, lets the layer order them, and
// copies the chosen names into a new vector. The status is local and is not reported, so a count
// of zero simply gives an empty vector.
OxmObject* LocaleIDClass::determinePreferredLocales(OxmObject* want, OxmObject* have, String* keyword)
{
    Toplevel* top = toplevel();
    if (!want)
        top->throwNullArgumentError("want");
    if (!have)
        top->throwNullArgumentError("have");
    if (!keyword)
        top->throwNullArgumentError("keyword");
    // These vectors own the bytes that the pointer lists refer to. They must stay alive and
    // unchanged until the result is built; being const, they cannot reallocate and leave the
    // pointers dangling.
    const std::vector<std::string> wantTexts = vectorTexts(core(), want);
    const std::vector<std::string> haveTexts = vectorTexts(core(), have);
    std::vector<const char*> wantList;
    std::vector<const char*> haveList;
    for (const std::string& text : wantTexts)
        wantList.push_back(text.c_str());
    for (const std::string& text : haveTexts)
        haveList.push_back(text.c_str());
    // The lists carry no length, so a null pointer marks the end of each.
    wantList.push_back(nullptr);
    haveList.push_back(nullptr);
    StringUtf8Copy keywordText(keyword);
    LocaleStatus s;
    const int32_t count = orderPreferredLocales(wantList.data(), haveList.data(), keywordText.data(), &s);
    OxmObject* result = newStringVector(top);
    // The results are read from the front of haveList, which the call above received in writable
    // form. A count of 2 returns its elements 0 and 1.
    for (int32_t i = 0; i < count; ++i)
        append(result, newString(core(), haveList[size_t(i)]));
    return result;
}

OxmObject* CollatorClass::getAvailableLocaleIDNames() { return availableLocaleIdNames(toplevel(), AvailableNamesOf::Collator); }

OxmObject* StringToolsClass::getAvailableLocaleIDNames()
{
    return availableLocaleIdNames(toplevel(), AvailableNamesOf::StringTools);
}

} // namespace qorex
