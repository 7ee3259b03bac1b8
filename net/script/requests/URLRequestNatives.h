#pragma once
// The native halves of zolvo.net::URLRequest and URLRequestDefaults. A
// request is privileged when the code that made it runs in the application
// sandbox; it copies the defaults when it is made and keeps them. The
// operations loaders use (the effective URL, the body, the header text, the
// host credentials) are in URLRequestOperations.h.

#include "gc/barriers/RCPtr.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"   // RCPtr<String> members

#include <array>
#include <cstdint>
#include <string>

namespace qorex {

class ArrayObject;

class URLRequestClass final : public ClassClosure {
public:
    explicit URLRequestClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    URLRequestClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }
};

class URLRequestDefaultsClass final : public ClassClosure {
public:
    explicit URLRequestDefaultsClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    URLRequestDefaultsClass(DispatchTable* cvtable, CreateInstanceProc createInstance)
        : ClassClosure(cvtable, createInstance)
    { }

    // The host credential object: keys "host" or "host:port", values {user, pw}.
    Atom initLoginCredentials();
    // The built-in user agent for the first of the device's languages.
    String* initUA();
};

class URLRequestObject final : public OxmObject {
public:
    // Decides the privileged flag and copies the defaults.
    URLRequestObject(DispatchTable* vtable, OxmObject* delegate);
    ~URLRequestObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    String* get_url() { return m_url.get(); }
    void set_url(String* value) { m_url = value; }
    Atom get_data() { return m_data; }
    void set_data(Atom value);
    String* get_method() { return m_method.get(); }
    // TypeError 2007 for null; ArgumentError 2008 for a method other than
    // GET, get, POST or post from an unprivileged request.
    void setMethod(String* value);
    String* get_contentType() { return m_contentType.get(); }
    void set_contentType(String* value) { m_contentType = value; }
    OxmObject* get_requestHeaders() { return m_requestHeaders.get(); }
    void setRequestHeaders(OxmObject* headers) { m_requestHeaders = headers; }
    // Null, or 64 upper-case hexadecimal digits.
    String* get_digest();
    // ArgumentError 2034 unless null or 64 hexadecimal digits.
    void set_digest(String* value);
    // The transport options: SecurityError 3205 for an unprivileged request.
    bool get_followRedirects();
    void set_followRedirects(bool value);
    String* get_userAgent();
    // Null stores the built-in user agent.
    void set_userAgent(String* value);
    bool get_useCache();
    void set_useCache(bool value);
    bool get_cacheResponse();
    void set_cacheResponse(bool value);
    bool get_manageCookies();
    void set_manageCookies(bool value);
    bool get_authenticate();
    void set_authenticate(bool value);
    double get_idleTimeout();
    void _SetIdleTimeout(double value);

    // ---- What loads read and record ----
    bool privileged() const { return m_privileged; }
    String* url() const { return m_url.get(); }
    Atom data() const { return m_data; }
    String* contentType() const { return m_contentType.get(); }
    OxmObject* requestHeaders() const { return m_requestHeaders.get(); }
    bool hasDigest() const { return m_hasDigest; }
    const std::string& responseURL() const { return m_responseURL; }
    void setResponseURL(std::string url) { m_responseURL = std::move(url); }
    const std::string& redirectedURL() const { return m_redirectedURL; }
    void setRedirectedURL(std::string url) { m_redirectedURL = std::move(url); }
    // The method as a UTF-8 text.
    std::string methodText() const;
    String* userAgent() const { return m_userAgent.get(); }
    bool followRedirects() const { return m_followRedirects; }
    bool useCache() const { return m_useCache; }
    bool cacheResponse() const { return m_cacheResponse; }
    bool manageCookies() const { return m_manageCookies; }
    bool authenticate() const { return m_authenticate; }
    double idleTimeout() const { return m_idleTimeout; }

private:
    void checkPrivileged();

    KKgc::RCPtr<String> m_url;
    Atom m_data = kNullObjectAtom;   // counted
    KKgc::RCPtr<String> m_contentType;
    KKgc::RCPtr<OxmObject> m_requestHeaders;
    KKgc::RCPtr<String> m_method;
    std::array<uint8_t, 32> m_digest {};
    bool m_hasDigest = false;
    std::string m_responseURL;
    std::string m_redirectedURL;
    bool m_followRedirects = true;
    KKgc::RCPtr<String> m_userAgent;
    bool m_useCache = true;
    bool m_cacheResponse = true;
    double m_idleTimeout = 0;
    bool m_manageCookies = true;
    bool m_authenticate = true;
    bool m_privileged = false;
};

} // namespace qorex
