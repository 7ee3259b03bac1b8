#pragma once
// A counted reference to a movie that does not keep it alive: the movie
// holds one reference of its own and clears the pointer when it goes, so
// the other holders read null from then on. The last release frees it.

#include <cstdint>

namespace coreplayer {

class ScriptPlayer;

class ScriptPlayerHandle {
public:
    ScriptPlayer* movie() const { return m_movie; }
    int32_t references() const { return m_references; }
    void addReference() { ++m_references; }
    void release()
    {
        if (--m_references == 0)
            delete this;
    }

private:
    friend class ScriptPlayer;
    explicit ScriptPlayerHandle(ScriptPlayer* movie) : m_movie(movie) { }
    ~ScriptPlayerHandle() = default;

    ScriptPlayer* m_movie;
    int32_t m_references = 1;
};

} // namespace coreplayer
