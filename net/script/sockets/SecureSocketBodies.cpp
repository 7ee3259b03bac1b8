// The compiled half of SecureSocket: the constructor's check, the
// certificate status of the last attempt's connection result. Its objects
// are SocketObjects, which run every attempt over TLS.

#include "net/script/sockets/SocketNatives.h"
#include "scriptblocks/player/classes/SecureSocket.h"

#include "platform/tls/TlsChannel.h"
#include "player/core/sockets/TLSSocketStream.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

using ids = classes::SecureSocket;

} // namespace

void SecureSocketBodies::instanceInit(script::Env env, SocketObject* self)
{
    if (!coreplayer::TLSSocketStream::isSupported(env.core()->currentApiVersion()))
        env.toplevel()->throwErrorOfClass(BuiltinClassId::IllegalOperationError, coreplayer::kFeatureNotAvailable);
    eb::constructBase(env, self, {});
}

String* SecureSocketBodies::get_serverCertificateStatus(script::Env env, SocketObject* self)
{
    if (!script::toBoolean(env, script::callMethod(env, self, ids::getConnectionResultSet)))
        return CoreStrings::of(env.core()).internStringLatin1("unknown");
    Atom code = script::callMethod(env, self, ids::getConnectionResult);
    return script::coerceString(env, script::callMethod(env, self, ids::connectionResultToCertStatus, {code}));
}

String* SecureSocketBodies::connectionResultToCertStatus(script::Env env, SocketObject*, int32_t code)
{
    const char* status = "invalid";
    switch (code) {
    case platform::kTlsOk: status = "trusted"; break;
    case platform::kTlsCertExpired: status = "expired"; break;
    case platform::kTlsCertPrincipalMismatch: status = "principalMismatch"; break;
    case platform::kTlsCertUntrustedSigners: status = "untrustedSigners"; break;
    case platform::kTlsCertRevoked: status = "revoked"; break;
    case platform::kTlsCertInvalidChain: status = "invalidChain"; break;
    case platform::kTlsCertNotYetValid: status = "notYetValid"; break;
    default: break;
    }
    return CoreStrings::of(env.core()).internStringLatin1(status);
}

} // namespace qorex::scriptblocks::player
