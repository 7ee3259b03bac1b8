/*
 * Maps in two independent steps: a platform TLS result becomes a small failure code, and that code
 * becomes a status string.
 */
#include "net/realtime/rtmp/RtmpTlsFailure.h"

#include "platform/tls/TlsChannel.h"

namespace qnet {

int rtmpTlsFailureCode(int32_t tlsResult)
{
    switch (tlsResult) {
    case platform::kTlsApiFailure:
    case platform::kTlsCertApiError:
        return 1;
    // Results that share a code cannot be told apart later: a certificate not yet valid also ends
    // up reported as CertificateExpired.
    case platform::kTlsCertExpired:
    case platform::kTlsCertNotYetValid:
        return 2;
    case platform::kTlsCertInvalid:
    case platform::kTlsCertInvalidChain:
        return 3;
    case platform::kTlsCertPrincipalMismatch:
        return 4;
    case platform::kTlsCertRevoked:
        return 5;
    case platform::kTlsCertUntrustedSigners:
        return 6;
    case platform::kTlsHandshakeFailed:
        return 7;
    case platform::kTlsNotAvailable:
        return 9;
    // Any result not listed lands here too, so 0 alone does not prove that TLS succeeded.
    default:
        return 0;
    }
}

const char* rtmpTlsStatus(int code)
{
    switch (code) {
    case 1:
        return "NetConnection.Connect.CertificateAPIError";
    case 2:
        return "NetConnection.Connect.CertificateExpired";
    case 3:
        return "NetConnection.Connect.CertificateInvalid";
    case 4:
        return "NetConnection.Connect.CertificatePrincipalMismatch";
    case 5:
        return "NetConnection.Connect.CertificateRevoked";
    case 6:
        return "NetConnection.Connect.CertificateUntrustedSigner";
    case 7:
        return "NetConnection.Connect.SSLHandshakeFailed";
    case 9:
        return "NetConnection.Connect.SSLNotAvailable";
    // Codes 0 and 8 come here, so callers must check for null before using the text.
    default:
        return nullptr;
    }
}

} // namespace qnet
