// The certificate, signature and secure-socket classes as script code sees
// them, through the evaluator of `tvxprobe --player`: the constants of the
// enumeration classes and of SecureSocket, a script-built certificate and
// name that answer nothing, the validator's defaults, and the refusals of
// SecureSocket and XMLSocket before any connection.

#include "tools/tvxprobe/Prober.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorex::tvxprobe {
namespace {

using Kind = tvxrun::Outcome::Kind;

// One row of a probe table. `text` is what the evaluator prints: the value as text when the
// expression returns, or the error class and number when it raises, such as "ArgumentError #2004".
struct Case {
    std::string expression;
    bool raises;
    std::string text;
};

// Evaluates the rows in order on the one prober the caller passes in, so all rows of a test share
// it. The checks are EXPECT, not ASSERT, so a failing row doesn't hide the results of the rows
// after it.
void expectAll(Prober& prober, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // Failures from every row point at the same two EXPECT lines, so the trace is what tells
        // which expression went wrong.
        SCOPED_TRACE(c.expression);
        const tvxrun::Outcome outcome = prober.evaluate(c.expression);
        // The kind is checked apart from the text because the text alone can't tell a returned
        // string from the printed form of an error.
        EXPECT_EQ(outcome.kind, c.raises ? Kind::Raised : Kind::Returned);
        EXPECT_EQ(outcome.text, c.text);
    }
}

TEST(CertificatesProbe, EnumerationConstantsAreTheirTexts)
{
    // The rows only read static constants, so one prober serves the whole table and the order of
    // the rows doesn't matter.
    Prober prober {PlayerProbe {false, 0}};
    // The texts can't be derived from the constant names by a rule: REQUIRED_IF_AVAILABLE reads
    // "requiredIfInfoAvailable". The SecureSocket codes are numbers compared as text, and their
    // sequence has gaps, for example from 0 to 2 and from 7 to 10, so each value is spelled out.
    expectAll(prober, {
        {"zolvo.security.CertificateStatus.TRUSTED", false, "trusted"},
        {"zolvo.security.CertificateStatus.UNKNOWN", false, "unknown"},
        {"zolvo.security.CertificateStatus.INVALID", false, "invalid"},
        {"zolvo.security.CertificateStatus.EXPIRED", false, "expired"},
        {"zolvo.security.CertificateStatus.NOT_YET_VALID", false, "notYetValid"},
        {"zolvo.security.CertificateStatus.PRINCIPAL_MISMATCH", false, "principalMismatch"},
        {"zolvo.security.CertificateStatus.UNTRUSTED_SIGNERS", false, "untrustedSigners"},
        {"zolvo.security.CertificateStatus.REVOKED", false, "revoked"},
        {"zolvo.security.CertificateStatus.INVALID_CHAIN", false, "invalidChain"},
        {"zolvo.security.ReferencesValidationSetting.VALID_IDENTITY", false, "validIdentity"},
        {"zolvo.security.ReferencesValidationSetting.VALID_OR_UNKNOWN_IDENTITY", false, "validOrUnknownIdentity"},
        {"zolvo.security.ReferencesValidationSetting.NEVER", false, "never"},
        {"zolvo.security.RevocationCheckSettings.NEVER", false, "never"},
        {"zolvo.security.RevocationCheckSettings.BEST_EFFORT", false, "bestEffort"},
        {"zolvo.security.RevocationCheckSettings.REQUIRED_IF_AVAILABLE", false, "requiredIfInfoAvailable"},
        {"zolvo.security.RevocationCheckSettings.ALWAYS_REQUIRED", false, "alwaysRequired"},
        {"zolvo.security.SignatureStatus.VALID", false, "valid"},
        {"zolvo.security.SignatureStatus.INVALID", false, "invalid"},
        {"zolvo.security.SignatureStatus.UNKNOWN", false, "unknown"},
        {"zolvo.security.SignerTrustSettings.SIGNING", false, "signing"},
        {"zolvo.security.SignerTrustSettings.CODE_SIGNING", false, "codeSigning"},
        {"zolvo.security.SignerTrustSettings.PLAYLIST_SIGNING", false, "playlistSigning"},
        {"zolvo.net.SecureSocket.SSL_OK", false, "0"},
        {"zolvo.net.SecureSocket.SSL_NO_CONNECTION", false, "2"},
        {"zolvo.net.SecureSocket.SSL_HANDSHAKE_FAILED", false, "3"},
        {"zolvo.net.SecureSocket.SSL_CERT_EXPIRED", false, "5"},
        {"zolvo.net.SecureSocket.SSL_CERT_PRINCIPAL_MISMATCH", false, "6"},
        {"zolvo.net.SecureSocket.SSL_CERT_UNTRUSTED_SIGNERS", false, "7"},
        {"zolvo.net.SecureSocket.SSL_CERT_INVALID_CHAIN", false, "10"},
        {"zolvo.net.SecureSocket.SSL_CERT_NOT_YET_VALID", false, "11"},
        {"zolvo.net.SecureSocket.SSL_CERT_API_ERROR", false, "12"},
    });
}

TEST(CertificatesProbe, AScriptBuiltCertificateAndNameAnswerNothing)
{
    Prober prober {PlayerProbe {false, 0}};
    // `version` is the one certificate property here that doesn't print "null": it gives "0". It
    // therefore starts the list by hand, and the loop below adds the properties that share the
    // answer "null".
    std::vector<Case> cases = {{"new zolvo.security.X509Certificate().version", false, "0"}};
    // Each name is appended to a constructor expression, so "issuer" becomes "new
    // zolvo.security.X509Certificate().issuer". Every row builds its own certificate and reads one
    // property of it.
    for (const char* getter : {"serialNumber", "signatureAlgorithmOID", "signatureAlgorithmParams", "issuer",
             "validNotBefore", "validNotAfter", "subject", "subjectPublicKeyAlgorithmOID", "subjectPublicKey",
             "issuerUniqueID", "subjectUniqueID", "encoded"})
        cases.push_back({std::string("new zolvo.security.X509Certificate().") + getter, false, "null"});
    // The entries are pasted as script text, so a method call fits beside plain properties:
    // "toString()" keeps its parentheses and is expected to print "null" like the name parts.
    for (const char* getter : {"commonName", "organizationName", "organizationalUnitName", "localityName",
             "stateOrProvinceName", "countryName", "toString()"})
        cases.push_back({std::string("new zolvo.security.X500DistinguishedName().") + getter, false, "null"});
    // By now the list holds the version row, twelve certificate rows and seven name rows, all of
    // which must return without an error.
    expectAll(prober, cases);
}

TEST(CertificatesProbe, ValidatorDefaultsAndSocketsBeforeAnyConnection)
{
    Prober prober {PlayerProbe {false, 0}};
    // The rows that raise also fix which check comes first. A null and an empty ByteArray give the
    // same ArgumentError #2004. On an unconnected XMLSocket, send(null) gives TypeError #1009
    // while send("x") gives IOError #2002, so the null argument is noticed before the missing
    // connection.
    expectAll(prober, {
        {"zolvo.security.XMLSignatureValidator.isSupported", false, "false"},
        {"new zolvo.security.XMLSignatureValidator().useSystemTrustStore", false, "false"},
        {"new zolvo.security.XMLSignatureValidator().uriDereferencer", false, "null"},
        {"new zolvo.security.XMLSignatureValidator().revocationCheckSetting", false, "null"},
        {"new zolvo.security.XMLSignatureValidator().validityStatus", false, "unknown"},
        {"new zolvo.security.XMLSignatureValidator().digestStatus", false, "unknown"},
        {"new zolvo.security.XMLSignatureValidator().signerCN", false, "null"},
        {"zolvo.net.SecureSocket.isSupported", false, "true"},
        {"new zolvo.net.SecureSocket().serverCertificateStatus", false, "unknown"},
        {"new zolvo.net.SecureSocket().serverCertificate", false, "null"},
        {"new zolvo.net.SecureSocket().addBinaryChainBuildingCertificate(null, true)", true, "ArgumentError #2004"},
        {"new zolvo.net.SecureSocket().addBinaryChainBuildingCertificate(new zolvo.utils.ByteArray(), false)", true,
            "ArgumentError #2004"},
        {"new zolvo.net.SecureSocket().connected", false, "false"},
        {"new zolvo.net.SecureSocket().timeout", false, "20000"},
        {"new zolvo.net.XMLSocket().connected", false, "false"},
        {"new zolvo.net.XMLSocket().send(null)", true, "TypeError #1009"},
        {"new zolvo.net.XMLSocket().send(\"x\")", true, "IOError #2002"},
    });
}

} // namespace
} // namespace qorex::tvxprobe
