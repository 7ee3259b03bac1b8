// ZivUru on the typed layer: the pairing's messages over the relay link.
//
// What a partner sends is outside input. A pour report is taken only by a
// vessel that can take it (not pouring itself, within 45 degrees of
// upright, under 80 % full, lid off), and then only its usable entries: an
// amount that is finite and above 0, a finite temperature, a name the
// catalogue knows. The entries together add no more than the 80 % rule
// leaves room for (each is scaled down alike), and a duration that is not
// finite and above 0 becomes 1 s. A time stamp that is not finite is not
// kept: the next report then counts from nothing (1 s).

#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Geometer.h"
#include "scriptblocks/lab/classes/WSocket.h"
#include "scriptblocks/lab/classes/ZivUru.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/chemistry/Phase.h"
#include "lab/model/pieces/PieceChecks.h"
#include "lab/model/support/LabScript.h"
#include "lab/ui/basic/UiScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using ::lab::script::textAtom;
using script::Env;
using script::Literal;

constexpr const char* kCheckTag = "zivuru";
constexpr double kMostTiltDegrees = 45;
constexpr double kFullShare = 0.8;

ClassClosure* link(Env env) { return blockClass(env, classes::WSocket::names::self); }
ClassClosure* mainClass(Env env) { return blockClass(env, classes::main::names::self); }

// The gate for everything that goes to the partner. The "check" message and the position do not
// pass through it: they are meant for the relay and need only an open pairing.
bool sending(ClassClosure* self)
{
    return ZivUruStaticSlots::get_isOpen(self) && ZivUruStaticSlots::get_isPaired(self) && !ZivUruStaticSlots::get_isMute(self);
}

void send(Env env, const std::string& message) { WSocketBodies::static_SendReq(env, link(env), textAtom(env, message)); }

// Returns at least one piece and keeps empty ones: "" gives one empty piece, "a^^b" gives "a", ""
// and "b". Decode relies on this when it reads the first field unchecked.
std::vector<std::string> split(const std::string& text, char at)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(at, start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return out;
        start = end + 1;
    }
}

// Number(text), as the runtime converts a String.
double number(Env env, const std::string& text) { return script::toNumber(env, textAtom(env, text)); }

// An entry that has passed all checks. The amount is the one reported; it is scaled only when it
// is added.
struct Entry {
    OxmObject* chem;
    double amount;
    double temperature;
};

// Expects "pour^amounts^names^temperatures^stamp", where the three middle fields are parallel
// lists joined by "_". "pour^10_5^A_B^20_30^4000" means 10 of A at 20 and 5 of B at 30.
void pour(Env env, ClassClosure* self, const std::vector<std::string>& fields)
{
    ClassClosure* main = mainClass(env);
    Atom liquid = mainStaticSlots::get_MainLiquid(main);
    if (!isObjectAtom(liquid) || ::lab::ui::flagOf(env, liquid, called::isPouring))
        return;
    // The angle is in radians and its sign does not matter: 0.5 and -0.5 both give about 28.6
    // degrees.
    const double tilt = std::fabs(AmeterStaticSlots::get_angle(blockClass(env, classes::Ameter::names::self))) / std::numbers::pi * 180;
    // Written as a negated "less than" so that a NaN tilt is refused too. The volume test below
    // has the same form for the same reason.
    if (!(tilt < kMostTiltDegrees))
        return;
    const double total = script::toNumber(env, script::callProperty(env, liquid, called::getTotalVolume));
    // A vessel with a capacity of 100 has a limit of 80 here.
    const double cap = script::toNumber(env, script::callProperty(env, liquid, called::getCapVolume)) * kFullShare;
    if (!(total < cap) || ::lab::ui::flagOf(env, mainStaticSlots::get_MainCap(main), called::isLock))
        return;
    script::callProperty(env, liquid, called::StartPourIn);
    // A report with too few fields reads the absent ones as empty text, not past the end of the
    // vector.
    auto field = [&](size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    const std::vector<std::string> amounts = split(field(1), '_'), names = split(field(2), '_'), temperatures = split(field(3), '_');
    const double lastE = ZivUruStaticSlots::get_lastE(self);
    const double stamp = number(env, field(4));
    // Stamps are in milliseconds: 3500 followed by 5000 gives 1.5 s. A repeated or earlier stamp
    // gives zero or less and falls back to 1 s below.
    double seconds = lastE != 0 ? (stamp - lastE) / 1000 : 1;
    if (!(std::isfinite(seconds) && seconds > 0))
        seconds = 1;
    // 0 stands for "no earlier report", the same value that "pourstop" sets.
    ZivUruStaticSlots::set_lastE(self, std::isfinite(stamp) ? stamp : 0);

    std::vector<Entry> entries;
    double sum = 0;
    ClassClosure* database = blockClass(env, classes::Database::names::self);
    // The list of names decides how many entries there are; surplus amounts or temperatures are
    // ignored.
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty())
            continue;
        OxmObject* chem = DatabaseBodies::static_GetChem(env, database, ::lab::script::newText(env, names[i]));
        // "x" converts to NaN, so an absent amount is refused. Empty text would convert to 0,
        // which for an absent temperature would look like a real value.
        const double amount = number(env, i < amounts.size() ? amounts[i] : std::string("x"));
        const double temperature = number(env, i < temperatures.size() ? temperatures[i] : std::string("x"));
        if (!chem || !(std::isfinite(amount) && amount > 0) || ::lab::pieces::temperatureRefusal(temperature))
            continue;
        entries.push_back({chem, amount, temperature});
        sum += amount;
    }
    // Above 0, because total < cap was tested before. With cap 80, total 70 and entries of 15 and
    // 5, room is 10, sum 20 and scale 0.5, so 7.5 and 2.5 are added.
    const double room = cap - total;
    const double scale = sum > room ? room / sum : 1;
    for (const Entry& e : entries) {
        // The phase at room temperature decides which method is called, not the phase at the
        // temperature the entry arrives with.
        const bool liquidAtRoom = script::toNumber(env, script::callProperty(env, e.chem->atom(), called::getState, {script::toAtom(env, ::lab::chemistry::kRoomTemperature)})) == ::lab::chemistry::code(::lab::chemistry::Phase::Liquid);
        script::callProperty(env, liquid, liquidAtRoom ? called::addToVolume : called::addToSoloVolume,
            {script::toAtom(env, e.amount * scale), e.chem->atom(), script::toAtom(env, e.temperature), script::toAtom(env, seconds)});
    }
}

// Takes the fields in the order static_Transfer sends them: name, mass, temperature. A locked
// filter, a locked cap or a vessel held head down makes it ignore the message without an answer to
// the partner.
void transfer(Env env, const std::vector<std::string>& fields)
{
    ClassClosure* main = mainClass(env);
    if (::lab::ui::flagOf(env, mainStaticSlots::get_MainFilter(main), called::isLock) || ::lab::ui::flagOf(env, mainStaticSlots::get_MainCap(main), called::isLock)
        || AmeterBodies::static_HeadDown(env, blockClass(env, classes::Ameter::names::self)))
        return;
    auto field = [&](size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    // transferMass refuses a name it does not know and an unusable amount or temperature.
    mainBodies::static_transferMass(env, main, ::lab::script::newText(env, field(1)), number(env, field(2)), number(env, field(3)));
}

} // namespace

void ZivUruBodies::static_Open(Env env, ClassClosure* self, bool on)
{
    // Set before init, because SendGeo and check do nothing while it is false.
    ZivUruStaticSlots::set_isOpen(self, on);
    if (on) {
        static_init(env, self);
        return;
    }
    ::lab::ui::stopDelay(env, kCheckTag);
    // The pairing ends here at once, without waiting for a word from the relay, so nothing more is
    // sent to the partner while the socket closes.
    ZivUruStaticSlots::set_isPaired(self, false);
    WSocketBodies::static_Disconnect(env, link(env));
}

void ZivUruBodies::static_init(Env env, ClassClosure* self)
{
    GeometerBodies::static_init(env, blockClass(env, classes::Geometer::names::self));
    // On a first start the server is usually not known yet. The connection then begins with the
    // first position, through Geometer's update handler and getServer.
    String* server = WSocketStaticSlots::get_server(link(env));
    if (server && server->length() != 0)
        WSocketBodies::static_Connect(env, link(env));
    WSocketBodies::static_RecieveReq(env, link(env), atomPointer<OxmObject>(script::getProperty(env, self->atom(), classes::ZivUru::names::Proceed)));
}

// Schedules one run of check. It uses the tag that Open stops on closing, so a pending check does
// not outlive the pairing.
void ZivUruBodies::static_Reconnect(Env env, ClassClosure* self)
{
    ::lab::ui::delay(env, kCheckTag, 500, script::getProperty(env, self->atom(), classes::ZivUru::names::check));
}

// With a live socket it sends a sign of life; otherwise it starts a new connection. It tests
// isOpen again because the pairing may have been closed since the check was scheduled.
void ZivUruBodies::static_check(Env env, ClassClosure* self, Atom)
{
    if (!ZivUruStaticSlots::get_isOpen(self))
        return;
    ClassClosure* relay = link(env);
    if (WSocketBodies::static_getConnected(env, relay)) {
        send(env, "check");
        return;
    }
    ZivUruStaticSlots::set_isPaired(self, false);
    // Connect returns at once while Got is set, so without this line a lost link would never be
    // opened again.
    WSocketStaticSlots::set_Got(relay, false);
    WSocketBodies::static_Connect(env, relay);
}

// Receives each text message from WSocket's Drain. The pairing words are handled before the mute
// test, so a muted lab still follows the state of its pairing; only the partner's actions are
// ignored.
void ZivUruBodies::static_Proceed(Env env, ClassClosure* self, String* message)
{
    const std::string text = ::lab::script::utf8(message);
    if (text == "paired")
        ZivUruStaticSlots::set_isPaired(self, true);
    else if (text == "unpaired")
        ZivUruStaticSlots::set_isPaired(self, false);
    else if (!ZivUruStaticSlots::get_isMute(self))
        static_Decode(env, self, message);
}

void ZivUruBodies::static_Decode(Env env, ClassClosure* self, String* message)
{
    const std::vector<std::string> fields = split(::lab::script::utf8(message), '^');
    // Commands are compared whole, so "pourstart" is not taken for "pour". It has no branch here
    // and passes without effect, as does any unknown command.
    const std::string& command = fields[0];
    if (command == "pourstop") {
        Atom liquid = mainStaticSlots::get_MainLiquid(mainClass(env));
        if (isObjectAtom(liquid))
            script::callProperty(env, liquid, called::StopPourIn);
        // The next "pour" then starts a new series and counts 1 s, not the pause since the last
        // report.
        ZivUruStaticSlots::set_lastE(self, 0);
    } else if (command == "pour") {
        pour(env, self, fields);
    } else if (command == "transfer") {
        transfer(env, fields);
    }
}

void ZivUruBodies::static_Pour(Env env, ClassClosure* self, String* payload)
{
    const std::string report = ::lab::script::utf8(payload);
    // A report whose amounts field is empty carries nothing to pour.
    if (!sending(self) || report.empty() || report.front() == '^')
        return;
    // The prefix makes the amounts field 1, as pour() on the receiving side expects; the payload
    // has to hold amounts, names, temperatures and stamp, in that order.
    send(env, "pour^" + report);
}

void ZivUruBodies::static_PourStart(Env env, ClassClosure* self)
{
    if (sending(self))
        send(env, "pourstart");
}

void ZivUruBodies::static_PourStop(Env env, ClassClosure* self)
{
    if (sending(self))
        send(env, "pourstop");
}

// None of the three texts may contain "^", since the receiver splits there and the fields after it
// would shift.
void ZivUruBodies::static_Transfer(Env env, ClassClosure* self, String* name, String* mass, String* temperature)
{
    if (sending(self))
        send(env, "transfer^" + ::lab::script::utf8(name) + "^" + ::lab::script::utf8(mass) + "^" + ::lab::script::utf8(temperature));
}

// Needs no partner and ignores mute, because the relay can use the position before a pairing
// exists. SendGeo2 adds the test for a connection.
void ZivUruBodies::static_SendGeo(Env env, ClassClosure* self)
{
    if (ZivUruStaticSlots::get_isOpen(self))
        WSocketBodies::static_SendGeo2(env, link(env));
}

} // namespace qorex::scriptblocks::lab
