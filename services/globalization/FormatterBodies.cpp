// The formatters' and parse results' constructors and script methods on
// the typed layer: the base initializer, then the native object's
// construction; format and formatUTC call the private native with their
// zone choice.

#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/CurrencyFormatter.h"
#include "scriptblocks/player/classes/CurrencyParseResult.h"
#include "scriptblocks/player/classes/DateTimeFormatter.h"
#include "scriptblocks/player/classes/NumberFormatter.h"
#include "scriptblocks/player/classes/NumberParseResult.h"

#include "player/events/bodies/EventBodySupport.h"
#include "services/globalization/FormatterNatives.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

// Nothing is checked here: ctor throws for a null argument, for a style that is not one of the
// known constants, and when no format record can be opened.
void DateTimeFormatterBodies::instanceInit(script::Env env, DateTimeFormatterObject* self, String* requestedLocaleIDName,
                                           String* dateStyle, String* timeStyle)
{
    eb::constructBase(env, self, {});
    self->ctor(requestedLocaleIDName, dateStyle, timeStyle);
}

String* DateTimeFormatterBodies::format(script::Env, DateTimeFormatterObject* self, OxmObject* dateTime)
{
    // With false, the native reads the date's local-time properties.
    return self->formatImplementation(dateTime, false);
}

String* DateTimeFormatterBodies::formatUTC(script::Env, DateTimeFormatterObject* self, OxmObject* dateTime)
{
    // With true, the native reads the UTC properties and marks the fields it passes to the layer
    // as UTC.
    return self->formatImplementation(dateTime, true);
}

// ctor stores the three values as given, so NaN with the largest int for both indices, which
// NumberFormatterObject::parse uses for a failed parse, stays as it is.
void NumberParseResultBodies::instanceInit(script::Env env, NumberParseResultObject* self, double value,
                                           int32_t startIndex, int32_t endIndex)
{
    eb::constructBase(env, self, {});
    self->ctor(value, startIndex, endIndex);
}

void CurrencyParseResultBodies::instanceInit(script::Env env, CurrencyParseResultObject* self, double value, String* symbol)
{
    eb::constructBase(env, self, {});
    // ctor copies the symbol's text and throws for null; an empty string is accepted, and a failed
    // currency parse passes one.
    self->ctor(value, symbol);
}

void NumberFormatterBodies::instanceInit(script::Env env, NumberFormatterObject* self, String* requestedLocaleIDName)
{
    eb::constructBase(env, self, {});
    // Opens a record of the number kind and throws if that fails.
    self->ctor(requestedLocaleIDName);
}

void CurrencyFormatterBodies::instanceInit(script::Env env, CurrencyFormatterObject* self, String* requestedLocaleIDName)
{
    eb::constructBase(env, self, {});
    // Same steps as for numbers, but the record is of the currency kind, which selects the
    // currency separators later.
    self->ctor(requestedLocaleIDName);
}

String* CurrencyFormatterBodies::format(script::Env, CurrencyFormatterObject* self, double value, bool withCurrencySymbol)
{
    // True writes the amount with the currency symbol, false with the ISO code; NaN returns a
    // fixed constant with neither.
    return self->formatImplementation(value, withCurrencySymbol);
}

} // namespace qorex::scriptblocks::player
