#pragma once
// The plain counted kinds of AMF3: dates, XML texts and vectors. A vector
// access at or beyond its count reaches a scratch slot, never the array.

#include "services/telemetry/amf3/Amf3Counted.h"
#include "services/telemetry/amf3/Amf3Value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace services::telemetry {

class Amf3Date final : public Amf3Counted {
public:
    explicit Amf3Date(double milliseconds) : m_milliseconds(milliseconds) { }
    double milliseconds() const { return m_milliseconds; }
    uint8_t marker() const override { return amf3::kDate; }

private:
    void dropHeld() override { }
    double m_milliseconds;
};

// Marker 7 (an XML document) or 11 (XML).
class Amf3Xml final : public Amf3Counted {
public:
    Amf3Xml(std::string text, bool document) : m_text(std::move(text)), m_document(document) { }
    const std::string& text() const { return m_text; }
    bool isDocument() const { return m_document; }
    uint8_t marker() const override { return m_document ? amf3::kXmlDocument : amf3::kXml; }

private:
    void dropHeld() override { }
    std::string m_text;
    bool m_document;
};

template<class T, uint8_t Marker>
class Amf3ScalarVector : public Amf3Counted {
public:
    static constexpr uint8_t kMarker = Marker;
    explicit Amf3ScalarVector(uint32_t count, bool fixed = false) : m_elements(count), m_fixed(fixed) { }
    Amf3ScalarVector(const T* values, uint32_t count, bool fixed = false) : m_elements(values, values + count), m_fixed(fixed) { }

    uint8_t marker() const override { return Marker; }
    uint32_t count() const { return uint32_t(m_elements.size()); }
    bool isFixed() const { return m_fixed; }
    T& operator[](uint32_t i) { return i < m_elements.size() ? m_elements[i] : m_scratch; }
    T at(uint32_t i) const { return i < m_elements.size() ? m_elements[i] : T(); }

private:
    void dropHeld() override { }
    std::vector<T> m_elements;
    T m_scratch {};
    bool m_fixed;
};

class Amf3IntVector final : public Amf3ScalarVector<int32_t, amf3::kIntVector> {
public:
    using Amf3ScalarVector::Amf3ScalarVector;
};

class Amf3UintVector final : public Amf3ScalarVector<uint32_t, amf3::kUintVector> {
public:
    using Amf3ScalarVector::Amf3ScalarVector;
};

class Amf3DoubleVector final : public Amf3ScalarVector<double, amf3::kDoubleVector> {
public:
    using Amf3ScalarVector::Amf3ScalarVector;
};

// Elements of any kind, and the element type name ("" when none).
class Amf3ObjectVector final : public Amf3Counted {
public:
    Amf3ObjectVector(uint32_t count, std::string typeName, bool fixed = false)
        : m_elements(count), m_typeName(std::move(typeName)), m_fixed(fixed) { }
    ~Amf3ObjectVector() override { dropHeld(); }

    uint8_t marker() const override { return amf3::kObjectVector; }
    uint32_t count() const { return uint32_t(m_elements.size()); }
    bool isFixed() const { return m_fixed; }
    const std::string& typeName() const { return m_typeName; }
    void setTypeName(std::string name) { m_typeName = std::move(name); }
    Amf3Value& operator[](uint32_t i) { return i < m_elements.size() ? m_elements[i] : m_scratch; }
    // One more element at the end (the reader grows a vector as its
    // elements arrive, never by the count announced).
    Amf3Value& append() { return m_elements.emplace_back(); }

private:
    void dropHeld() override;
    std::vector<Amf3Value> m_elements;
    Amf3Value m_scratch;
    std::string m_typeName;
    bool m_fixed;
};

} // namespace services::telemetry
