#include "lab/model/loader/CatalogueFeed.h"

#include "scriptblocks/lab/classes/CSV.h"
#include "scriptblocks/lab/classes/CSVLoader.h"

#include "lab/model/support/LabScript.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"

namespace lab {

using namespace qorex;
namespace ids = qorex::scriptblocks::lab;

namespace {
constinit qorex::script::Literal kDispatchEvent {"dispatchEvent"};
}

void completeLoad(qorex::script::Env env, DataFile file, std::string_view text)
{
    ClassClosure* loader = script::blockClass(env, ids::classes::CSVLoader::names::self);
    OxmObject* parser = file == DataFile::Chemicals ? ids::CSVLoaderStaticSlots::get_csv(loader)
                                                    : ids::CSVLoaderStaticSlots::get_csvr(loader);
    ids::CSVSlots::set_data(parser, script::textAtom(env, text));
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    Atom event = script::construct(env, toplevel->playerClass(scriptblocks::player::classes::Event::id)->atom(),
                                   {script::textAtom(env, "complete")});
    script::callProperty(env, atomOrNull(parser), kDispatchEvent, {event});
}

} // namespace lab
