/*
 * Reduces the platform source's fill result to a plain success flag for the protocol library.
 */
#include "net/realtime/embedded/RandomSourceAdapter.h"

#include "base/vmpi/VMPIAlloc.h"
#include "platform/security/SecureRandomSource.h"

RandomSourceAdapter::RandomSourceAdapter(std::unique_ptr<SecureRandomSource> source)
    : m_source(std::move(source))
{
}

// Defined here because deleting the source needs SecureRandomSource's complete type, which the
// header only declares.
RandomSourceAdapter::~RandomSourceAdapter() = default;

bool RandomSourceAdapter::fill(void* buffer, size_t length)
{
    return m_source && m_source->fill(buffer, length) == SecureRandomSource::FillResult::Done;
}

void* RandomSourceAdapter::operator new(size_t size)
{
    return VMPI_alloc(size);
}

void RandomSourceAdapter::operator delete(void* pointer)
{
    VMPI_free(pointer);
}
