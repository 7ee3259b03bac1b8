#pragma once
// How a failed TLS connection of the transport is reported: the platform's
// handshake result (platform::TlsResult, from OpenSSL's verify result) as
// the connection's failure code 1 to 9, and the status text of a code.
//
//   1 CertificateAPIError     the certificate check itself failed
//   2 CertificateExpired      expired or not yet valid
//   3 CertificateInvalid      malformed certificate or chain
//   4 CertificatePrincipalMismatch  the host is not the certificate's
//   5 CertificateRevoked
//   6 CertificateUntrustedSigner    no trusted issuer
//   7 SSLHandshakeFailed      the handshake failed otherwise
//   9 SSLNotAvailable         no TLS on this platform
// Code 0 (no failure, or the TCP connection itself failed) and 8 have no text.

#include <cstdint>

namespace qnet {

int rtmpTlsFailureCode(int32_t tlsResult);
// "NetConnection.Connect.…", or null for a code without a status.
const char* rtmpTlsStatus(int code);

} // namespace qnet
