#include "player/display/script/ime/ImeBridge.h"

#include "player/core/player/CorePlayer.h"
#include "player/display/hooks/TextFields.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/InteractiveObject.h"
#include "player/display/script/objects/TextInputClient.h"
#include "player/events/dispatcher/DispatchPath.h"
#include "player/events/event/EventObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/events/view/View.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/CompositionAttributeRangeIds.h"
#include "scriptblocks/player/ids/IMEEventIds.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <algorithm>
#include <initializer_list>

namespace coreplayer {

using namespace qorex;
namespace classes = qorex::scriptblocks::player::classes;

namespace {

// Re-entry guards: typed text, the text of a commit, the request for a client.
bool dispatchingTextInput = false;
bool confirmingTextInput = false;
bool startingComposition = false;

class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

// The members of a client, by public name, in the receiver's toplevel.
class Client {
public:
    Client(InteractiveObject* receiver, OxmObject* client)
        : m_core(receiver->playerCore()), m_top(receiver->playerToplevel()), m_client(client)
    {
    }
    PlayerOxmCore* core() const { return m_core; }

    Atom get(const char* name) { return m_top->getPublicProperty(m_client->atom(), m_core->strings().internStringLatin1(name)); }
    // A member that is not a function raises TypeError 1006 through the call.
    Atom call(const char* name, std::initializer_list<Atom> args)
    {
        Atom method = get(name);
        Atom argv[5] = {m_client->atom()};
        int32_t argc = 0;
        for (Atom a : args)
            argv[++argc] = a;
        if (!isObjectAtom(method))
            m_top->throwTypeError(kNotAFunction, m_core->strings().internStringLatin1(name));
        return atomPointer<OxmObject>(method)->call(argc, argv);
    }
    int32_t toInt(Atom value) { return m_core->atomToInt32(value); }
    double toNumber(Atom value) { return m_core->atomToNumber(value); }
    Atom text(std::u16string_view text) const
    {
        return m_core->strings().newStringUTF16(text.data(), int32_t(text.size()))->toAtom();
    }

    // 'body' in an exception frame; false when it threw (the error is dropped).
    template<class Body>
    bool attempt(Body&& body)
    {
        ExceptionFrame frame(m_core);
        try {
            body();
            return true;
        } catch (const ScriptException&) {
            frame.beginCatch();
            return false;
        }
    }

private:
    PlayerOxmCore* m_core;
    PlayerToplevel* m_top;
    OxmObject* m_client;
};

String* typeName(InteractiveObject* receiver, const char* type) { return receiver->playerCore()->strings().internStringLatin1(type); }

// A Vector.<CompositionAttributeRange> of the clauses; a range that could
// not be made stays null.
OxmObject* attributeRanges(InteractiveObject* receiver, Client& client, const std::vector<CompositionClause>& clauses)
{
    PlayerToplevel* top = receiver->playerToplevel();
    ClassClosure* range = top->playerClass(classes::CompositionAttributeRange::id);
    auto* vectors = static_cast<VectorClass*>(top->getBuiltinClass(BuiltinClassId::Vector));
    OxmObject* out = vectors->newVector(range, uint32_t(clauses.size()));
    for (uint32_t i = 0; i < clauses.size(); ++i) {
        const CompositionClause& c = clauses[i];
        client.attempt([&] {
            Atom argv[5] = {range->atom(), client.core()->uintToAtom(c.start), client.core()->uintToAtom(c.end),
                            booleanAtom(c.selected), booleanAtom(c.converted)};
            out->setUintProperty(i, range->construct(4, argv));
        });
    }
    return out;
}

// A composition ended by a focus change is confirmed by the object losing the focus.
void commitToFocus(View&, SObject* focus, std::u16string_view text)
{
    if (auto* object = dynamic_cast<InteractiveObject*>(EventDispatcherObject::ofNode(focus)))
        ImeBridge(object).confirmComposition(text, false);
}

} // namespace

ImeBridge::ImeBridge(InteractiveObject* receiver)
    : m_player(receiver && receiver->playerCore() ? receiver->playerCore()->corePlayer() : nullptr), m_receiver(receiver)
{
}

TextInputClient* ImeBridge::fieldClient() const
{
    if (m_player && m_player->frameSession()) {
        EditTextObject* field = m_player->focusedTextObject();
        return field ? field->textInput() : nullptr;
    }
    // A player without a session: the field object that has the text focus
    // of the receiver's display list.
    SObject* node = m_receiver ? m_receiver->node() : nullptr;
    DisplayList* list = node ? node->getDisplayList() : nullptr;
    SObject* focus = list ? list->textFocus() : nullptr;
    auto* object = focus ? dynamic_cast<InteractiveObject*>(focus->displayObject()) : nullptr;
    return object ? object->textInputClient() : nullptr;
}

View* ImeBridge::view() const
{
    SObject* node = m_receiver ? m_receiver->node() : nullptr;
    DisplayList* list = node ? node->getDisplayList() : nullptr;
    return list ? dynamic_cast<View*>(list->view()) : nullptr;
}

View* ImeBridge::clientView() const
{
    View* v = view();
    return v && v->ime().client() ? v : nullptr;
}

View* ImeBridge::composingView(bool& platformComposes)
{
    platformComposes = false;
    View* v = view();
    if (!v)
        return nullptr;
    if (v->client().platformHandlesIME()) {
        platformComposes = true;
        return nullptr;
    }
    if (!v->ime().client())
        dispatchStartComposition(m_receiver, *v);
    return v->ime().client() ? v : nullptr;
}

bool ImeBridge::dispatchStartComposition(InteractiveObject* receiver, View& view)
{
    if (startingComposition || !receiver)
        return false;
    PlayerOxmCore* core = receiver->playerCore();
    if (!EventDispatcherObject::canDispatch(core))
        return false;
    String* type = typeName(receiver, "imeStartComposition");
    DispatchPath path(receiver->gc());
    if (!receiver->willTriggerOnPath(type, false, path))
        return false;
    FlagScope starting(startingComposition);
    const bool wasSuspended = view.ime().suspended();
    view.ime().setSuspended(true);
    bool prevented = false;
    ExceptionFrame frame(core);
    try {
        ClassClosure* cls = receiver->playerToplevel()->playerClass(classes::IMEEvent::id);
        Atom argv[6] = {cls->atom(), type->toAtom(), kFalseAtom, kFalseAtom, core->strings().emptyString()->toAtom(), kNullObjectAtom};
        auto* event = atomPointer<EventObject>(cls->construct(5, argv));
        receiver->dispatchThroughPath(event, path);
        prevented = event->isDefaultPrevented();
        Atom client = receiver->playerToplevel()->getPublicProperty(event->atom(), core->strings().internStringLatin1("imeClient"));
        view.ime().setClient(isObjectAtom(client) ? atomPointer<OxmObject>(client) : nullptr);
        view.ime().setCommit(commitToFocus);
    } catch (const ScriptException&) {
        frame.beginCatch();
        receiver->reportUncaught(core->errors().pendingException());
    }
    view.ime().setSuspended(wasSuspended);
    return prevented;
}

bool ImeBridge::dispatchTextInput(std::u16string_view text)
{
    if (TextInputClient* field = fieldClient())
        return field->insertText(text);
    if (dispatchingTextInput || !m_receiver || !view())
        return false;
    String* s = m_receiver->playerCore()->strings().newStringUTF16(text.data(), int32_t(text.size()));
    FlagScope dispatching(dispatchingTextInput);
    return dispatchTextEvent(m_receiver, typeName(m_receiver, "textInput"), true, true, s);
}

void ImeBridge::updateComposition(std::u16string_view text, int32_t start, int32_t end)
{
    if (TextInputClient* field = fieldClient()) {
        field->updateComposition(text, start, end);
        return;
    }
    View* window = view();
    if (!window)
        return;
    bool platformComposes = false;
    View* v = composingView(platformComposes);
    if (platformComposes)
        return;
    if (!v) {
        window->setIMEEnabled(false);
        return;
    }
    v->ime().text().assign(text);
    Client client(m_receiver, v->ime().client());
    Atom attributes = kNullObjectAtom;
    if (!v->ime().clauses().empty())
        attributes = attributeRanges(m_receiver, client, v->ime().clauses())->atom();
    v->ime().setSuspended(true);
    client.attempt([&] {
        client.call("updateComposition", {client.text(text), attributes, client.core()->intToAtom(start), client.core()->intToAtom(end)});
    });
    v->ime().setSuspended(false);
}

void ImeBridge::confirmComposition(std::u16string_view text, bool preserveSelection)
{
    if (TextInputClient* field = fieldClient()) {
        field->confirmComposition(text);
        return;
    }
    View* v = clientView();
    if (confirmingTextInput || !v)
        return;
    Client client(m_receiver, v->ime().client());
    client.attempt([&] { client.call("confirmComposition", {client.text(text), booleanAtom(preserveSelection)}); });
    {
        FlagScope confirming(confirmingTextInput);
        dispatchTextEvent(m_receiver, typeName(m_receiver, "textInput"), true, true,
                          m_receiver->playerCore()->strings().newStringUTF16(text.data(), int32_t(text.size())));
    }
    v->ime().setClient(nullptr);
    v->ime().dropText();
}

bool ImeBridge::getTextBounds(int32_t start, int32_t end, render::SRECT& out)
{
    if (TextInputClient* field = fieldClient())
        return field->getTextBounds(start, out);
    View* v = clientView();
    if (!v)
        return false;
    Client client(m_receiver, v->ime().client());
    bool found = false;
    client.attempt([&] {
        Atom rect = client.call("getTextBounds", {client.core()->intToAtom(start), client.core()->intToAtom(end)});
        if (!isObjectAtom(rect))
            return;
        Client fields(m_receiver, atomPointer<OxmObject>(rect));
        const double x = fields.toNumber(fields.get("x"));
        const double y = fields.toNumber(fields.get("y"));
        const double w = fields.toNumber(fields.get("width"));
        const double h = fields.toNumber(fields.get("height"));
        out.xmin = PlayerOxmCore::doubleToInt32(x);
        out.ymin = PlayerOxmCore::doubleToInt32(y);
        out.xmax = PlayerOxmCore::doubleToInt32(x + w);
        out.ymax = PlayerOxmCore::doubleToInt32(y + h);
        found = true;
    });
    return found;
}

bool ImeBridge::getCompositionRange(int32_t& start, int32_t& end)
{
    if (TextInputClient* field = fieldClient())
        return field->getCompositionRange(start, end);
    View* v = clientView();
    if (!v)
        return false;
    Client client(m_receiver, v->ime().client());
    int32_t s = -1;
    int32_t e = -1;
    if (!client.attempt([&] {
            s = client.toInt(client.get("compositionStartIndex"));
            e = client.toInt(client.get("compositionEndIndex"));
        })) {
        start = end = -1;
        return false;
    }
    start = s;
    end = e;
    return s >= 0 && s < e;
}

bool ImeBridge::isVerticalLayout()
{
    if (TextInputClient* field = fieldClient())
        return field->verticalTextLayout();
    View* v = clientView();
    if (!v)
        return false;
    Client client(m_receiver, v->ime().client());
    Atom value = kFalseAtom;
    if (!client.attempt([&] { value = client.get("verticalTextLayout"); }))
        return false;
    return value != kFalseAtom;
}

bool ImeBridge::getSelectionRange(int32_t& start, int32_t& end, bool& hasClient)
{
    if (TextInputClient* field = fieldClient()) {
        bool editable = false;
        hasClient = true;
        return field->getSelectionRange(start, end, editable);
    }
    start = end = -1;
    hasClient = false;
    bool platformComposes = false;
    View* v = composingView(platformComposes);
    if (!v)
        return false;
    hasClient = true;
    Client client(m_receiver, v->ime().client());
    int32_t anchor = -1;
    int32_t active = -1;
    if (!client.attempt([&] {
            anchor = client.toInt(client.get("selectionAnchorIndex"));
            active = client.toInt(client.get("selectionActiveIndex"));
        }))
        return false;
    start = std::min(anchor, active);
    end = std::max(anchor, active);
    return end >= start && start >= 0;
}

void ImeBridge::selectRange(int32_t start, int32_t end)
{
    if (TextInputClient* field = fieldClient()) {
        field->selectRange(start, end);
        return;
    }
    View* v = clientView();
    if (!v)
        return;
    Client client(m_receiver, v->ime().client());
    client.attempt([&] { client.call("selectRange", {client.core()->intToAtom(start), client.core()->intToAtom(end)}); });
}

bool ImeBridge::getTextInRange(int32_t start, int32_t end, std::u16string& out)
{
    if (TextInputClient* field = fieldClient())
        return field->getTextInRange(start, end, out);
    View* v = clientView();
    if (!v)
        return false;
    Client client(m_receiver, v->ime().client());
    bool copied = false;
    client.attempt([&] {
        Atom text = client.call("getTextInRange", {client.core()->intToAtom(start), client.core()->intToAtom(end)});
        if (!isStringAtom(text))
            return;
        StringUtf16Copy units(atomPointer<String>(text));
        out.assign(units.data(), size_t(units.length()));
        copied = !out.empty();
    });
    if (!copied)
        v->ime().setClient(nullptr);
    return copied;
}

bool ImeBridge::wantsStartComposition()
{
    if (!m_receiver || !view())
        return false;
    return m_receiver->willTriggerType(typeName(m_receiver, "imeStartComposition"), false);
}

} // namespace coreplayer
