/*
 * Turns script calls into URL requests, or converts between an object's members and URL-encoded
 * text. The load, send and send-and-load calls share one path: it converts the arguments, builds
 * the body or query, chooses flags and receiver, then queues the request or holds it until a
 * cross-domain check answers. Each early return on that path leaves the result false and comes
 * before the receiver's status is reset. A receiver is wrapped in a LegacyLoadObject, which is
 * also how a refused check reports back.
 */
#include "net/script/legacyloads/VariablesRequests.h"

#include "base/text/strings/PercentEscapes.h"
#include "legacy/natives/Preconversions.h"
#include "legacy/natives/XMLNatives.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptVariable.h"
#include "legacy/objects/ValueConversions.h"
#include "net/script/headers/CustomRequestHeaders.h"
#include "net/script/legacyloads/LegacyLoadObject.h"
#include "net/script/legacyloads/LegacyLoads.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/requests/URLRequest.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/streams/HttpHeaders.h"
#include "player/core/url/UrlText.h"
#include "player/core/urlvars/MultipartBody.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace coreplayer {

namespace {

using legacy::Preconversion;
using legacy::ScriptAtom;
using legacy::ScriptObject;

constexpr std::string_view kScriptCallScheme = "tvfunction:";
constexpr uint32_t kGet = 1;
constexpr uint32_t kPost = 2;
constexpr uint32_t kLoadsData = URLRequestFlags::kStringTarget;
constexpr uint32_t kResponseRead = URLRequestFlags::kNeedsPermission;

// The name and value pairs of a "_customHeaders" array: (i, i + 1) for even
// i, both strings; a last name without a value is left out.
std::vector<std::pair<std::string, std::string>> headerPairs(ScriptObject* list)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!list)
        return pairs;
    const uint32_t length = list->getLength();
    // Testing i + 1 rather than length - 1 keeps an empty list from wrapping around. A pair in
    // which either half is not a string is skipped whole, so the pairs after it stay aligned.
    for (uint32_t i = 0; i + 1 < length; i += 2) {
        const ScriptAtom name = list->getElement(i);
        const ScriptAtom value = list->getElement(i + 1);
        if (name.isString() && value.isString())
            pairs.emplace_back(name.toCStringCopy(), value.toCStringCopy());
    }
    return pairs;
}

// What a request is made for: its target's status members start over.
void resetStatus(legacy::ScriptHeap& heap, ScriptObject* target)
{
    // The count of loaded bytes starts at 0, but the total becomes undefined, which tells "not yet
    // known" from a total of zero.
    target->setMemberByName("loaded", ScriptAtom::boolean(false), ScriptObject::kHidden);
    ScriptAtom zero;
    zero.setInt(heap, 0);
    target->setMemberByName("_bytesLoaded", zero, ScriptObject::kHidden);
    target->setMemberByName("_bytesTotal", ScriptAtom(), ScriptObject::kHidden);
}

} // namespace

std::string VariablesRequests::encodeVariables(ScriptObject* object)
{
    std::string text;
    if (!object)
        return text;
    const legacy::ConversionRules rules = object->heap().rules();
    legacy::ScriptVariableIterator members(*object);
    while (const legacy::ScriptVariable* member = members.next()) {
        if (member->flags() & legacy::ScriptVariable::kDontEnum)
            continue;
        const ScriptAtom value = member->value.plain();
        if (ScriptObject* asObject = value.objectValue(); asObject && asObject->isFunction())
            continue;
        // The separator depends on what was written, not on the member's position, so skipped
        // members leave no stray '&'. Even a member with an empty name writes its '=', which keeps
        // this test right. With a = 1, a function f and b = 2, visited in that order, the text is
        // "a=1&b=2".
        if (!text.empty())
            text += '&';
        text += base::percentEscapeBytes(legacy::atomToCString(member->nameAtom(), rules));
        text += '=';
        text += base::percentEscapeBytes(legacy::atomToCString(value, rules));
    }
    return text;
}

void VariablesRequests::call(legacy::NativeCall& call)
{
    switch (call.id) {
    case kLoad:
    case kSend:
    case kSendAndLoad:
        request(call);
        return;
    case kDecode:
        decode(call);
        return;
    case kToString:
        call.result = call.heap.string(encodeVariables(call.thisObject));
        return;
    default:
        return;
    }
}

void VariablesRequests::request(legacy::NativeCall& call)
{
    const int32_t index = call.id;
    // The second argument is a window name only for a plain send. For send-and-load it is the
    // receiving object and must stay one, so it is not converted to a primitive. A load takes no
    // method argument.
    const Preconversion sendsWindow = index == kSend ? Preconversion::Primitive : Preconversion::None;
    const Preconversion method = index == kLoad ? Preconversion::None : Preconversion::Primitive;
    const legacy::PreconvertedArgs<3> args(call, { Preconversion::Primitive, sendsWindow, method });
    legacy::ScriptHeap& heap = call.heap;
    const legacy::ConversionRules rules = heap.rules();
    ScriptObject* self = call.thisObject;
    // Set up front so that each refusal below can simply return.
    call.result.setBoolean(false);
    // The data: `this` as text.
    std::string data;
    // This comes before the argument checks, so the object is converted to text even by a call
    // that then returns false.
    if (index != kLoad)
        data = legacy::atomToCString(self ? ScriptAtom::object(self) : ScriptAtom(), rules);
    if (!args.has(0))
        return;
    // Anything but an object as the receiver refuses the call before a request is made.
    ScriptObject* sendTarget = index == kSendAndLoad ? args[1].objectValue() : nullptr;
    if (index == kSendAndLoad && !sendTarget)
        return;
    CorePlayer& player = m_loads.player();
    auto made = std::make_unique<URLRequest>(player.security());
    made->url = legacy::atomToCString(args[0], rules);
    if (startsWithNoCase(made->url, kScriptCallScheme))
        return;
    // Sending defaults to POST: a missing method, or one other than "GET" in any letter case,
    // gives POST. For a load this stays false, and neither method flag is set below.
    const bool get = index != kLoad && args.has(2) && equalsNoCase(legacy::atomToCString(args[2], rules), "GET");
    bool multipart = false;
    if (index != kLoad) {
        if (!get) {
            // The POST branch reads the content type and custom headers from the object, so it
            // cannot go on without one.
            if (!self)
                return;
            made->setPostData(reinterpret_cast<const uint8_t*>(data.data()), data.size());
            std::optional<std::string> contentType;
            // Only a string counts as a content type. With any other value no type is passed to
            // the header builder and the body is not checked as multipart.
            if (const ScriptAtom given = self->getMember("contentType"); given.isString()) {
                contentType = given.toCStringCopy();
                multipart = checkMultipartBody(*contentType, data) != 0;
            }
            const CustomHeaderText headers = buildCustomRequestHeaders(contentType ? &*contentType : nullptr,
                headerPairs(self->getMember("_customHeaders").objectValue()), false);
            // An empty text adds no bare "?" to the URL. With data "x=1", "/a" becomes "/a?x=1".
            made->setHeaders(headers.text);
        } else if (!data.empty()) {
            made->url += "?" + data;
        }
    }
    // The kind word and the receiver.
    ScriptObject* receiver = nullptr;
    if (index == kSendAndLoad) {
        made->flags = (get ? kGet : kPost) | kLoadsData | kResponseRead;
        receiver = sendTarget;
    } else if (index == kSend) {
        made->flags = get ? kGet : kPost;
        // With no window named, the response is marked to be discarded. Otherwise the converted
        // name becomes the request's target, and no receiver is set in either case.
        if (!args.has(1) || args[1].isUndefined() || args[1].isNull())
            made->flags |= kLoadsData | URLRequestFlags::kDiscardResponse;
        else
            made->setTarget(legacy::atomToCString(args[1], rules));
    } else {
        made->flags = kLoadsData | kResponseRead;
        receiver = self;
    }
    SecurityContext* context = m_loads.requestContext();
    made->securityContext = context;
    // Privileged as the requesting content is (the request starts out as
    // the application's), so that the queue refuses its refused bodies.
    made->privileged = player.security().isPrivilegedContext(context);
    // A load called without an object has no receiver; its request is still made, but there is no
    // status to reset.
    if (receiver) {
        resetStatus(heap, receiver);
        made->setScriptObject(LegacyLoadObject::make(m_loads.callPath(), receiver, context));
    }
    // Custom header lines (after the content type) or a multipart body ask
    // the cross-domain rules first.
    const std::optional<std::vector<std::string>> names = HttpHeaders(made->headers(), HttpHeaders::kAfterFirstLine).getNames();
    // A content type alone does not count here, since the names are taken from the lines after the
    // first. Header text that yields no name list counts as having no header lines.
    const bool hasHeaderLines = made->hasHeaders() && names && !names->empty();
    if ((hasHeaderLines || multipart) && context) {
        UrlResolution resolved;
        player.resolveURL(resolved, made->url, context);
        // The shared holder lets the callback be copied while the request keeps a single owner.
        // From here on made is empty and must not be used in this branch; the URL was resolved
        // just before for that reason.
        auto waiting = std::make_shared<std::unique_ptr<URLRequest>>(std::move(made));
        auto check = CrossDomainRequest::forLoad(player.security().host(), *context, resolved.url(),
            [&player, waiting](CrossDomainRequest&, bool allowed) {
                // Moving the request out makes the first answer the only one that counts; a
                // further call finds null and returns. On a refusal the request is destroyed when
                // the callback ends.
                std::unique_ptr<URLRequest> request = std::move(*waiting);
                if (!request)
                    return;
                if (allowed) {
                    // release gives up ownership, so the queue has the request from here on.
                    player.requests().queueURLRequest(request.release());
                    return;
                }
                // A plain send was given no script object, so its refusal is reported to nobody.
                if (auto* object = static_cast<LegacyLoadObject*>(request->scriptObject()))
                    object->callOnData(ScriptAtom());
            });
        // A multipart body alone also leads to the check, but then without header names to ask
        // about.
        if (hasHeaderLines) {
            check->needsHeaders = true;
            check->headerNames = *names;
        }
        player.security().checkURLRequestSecurity(std::move(check));
    } else {
        player.requests().queueURLRequest(made.release());
    }
    // True means that the request was queued or handed to the check, not that it was allowed or
    // that a response will come.
    call.result.setBoolean(true);
}

void VariablesRequests::decode(legacy::NativeCall& call)
{
    const legacy::PreconvertedArgs<1> args(call, { Preconversion::None });
    ScriptObject* self = call.thisObject;
    if (!self || !args.has(0))
        return;
    // Objects of other native kinds are left untouched. The call gives no sign of it, since decode
    // never sets a result.
    if (!self->isPlainObject() && self->kind() != legacy::XMLNatives::kLoadVariablesKind)
        return;
    legacy::ScriptHeap& heap = call.heap;
    const std::string text = legacy::atomToCString(args[0], heap.rules());
    m_loads.player().decodeURLVariables(self, text.c_str(), false, heap.contentVersion(), false, false, nullptr, false);
}

} // namespace coreplayer
