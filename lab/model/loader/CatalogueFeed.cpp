/*
 * Finishes a catalogue load from text in memory by driving CSVLoader's own parser object through
 * its normal completion. The stream is detached and the loader's listener removed first, then the
 * data is set, the event dispatched and the handler called directly. Either file may come first,
 * because CSVLoader holds reactions that arrive before the chemicals are installed.
 */
#include "lab/model/loader/CatalogueFeed.h"

// What the generated URLLoader header names.
#include "player/events/EventNatives.h"
#include "player/events/event/EventObject.h"
#include "net/script/requests/URLRequestNatives.h"
#include "net/script/requests/URLStreamNatives.h"
#include "vm/core/strings/String.h"
#include "scriptblocks/player/classes/URLLoader.h"

#include "scriptblocks/lab/classes/CSV.h"
#include "scriptblocks/lab/classes/CSVLoader.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/support/LabScript.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/EventIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"

namespace lab {

namespace called = qorex::scriptblocks::lab::called;

using namespace qorex;
namespace ids = qorex::scriptblocks::lab;

namespace {
}

void completeLoad(qorex::script::Env env, DataFile file, std::string_view text)
{
    ClassClosure* loader = script::blockClass(env, ids::classes::CSVLoader::names::self);
    const bool chemicals = file == DataFile::Chemicals;
    OxmObject* parser = chemicals ? ids::CSVLoaderStaticSlots::get_csv(loader) : ids::CSVLoaderStaticSlots::get_csvr(loader);
    using Loader = scriptblocks::player::URLLoaderSlots;
    // No event of the dropped load reaches the parser after this one.
    if (URLStreamObject* stream = Loader::get_stream(parser); stream && stream->stream())
        stream->detachStream();
    const uint32_t handler = chemicals ? ids::classes::CSVLoader::names::loaded : ids::classes::CSVLoader::names::loadedr;
    // Read by name from the class, as startLoad does when it registers the listener, so that the
    // removal below can match it.
    const Atom listener = script::getProperty(env, loader->atom(), handler);
    const Atom complete = script::textAtom(env, "complete");
    // Without this, a registered handler would run during the dispatch and again in the direct
    // call at the end. Removing a listener that was not registered does nothing.
    script::callProperty(env, parser->atom(), called::removeEventListener, {complete, listener});
    Loader::set_data(parser, script::textAtom(env, text));
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    Atom event = script::construct(env, toplevel->playerClass(scriptblocks::player::classes::Event::id)->atom(), {complete});
    script::callProperty(env, parser->atom(), called::dispatchEvent, {event});
    // Must follow the dispatch, because the handler reads the records from the parser's data.
    script::callStatic(env, loader, chemicals ? ids::classes::CSVLoader::static_loaded : ids::classes::CSVLoader::static_loadedr, {event});
}

} // namespace lab
