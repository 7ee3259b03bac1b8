#pragma once
// A receiver of one of the player's own loads that is done once its load
// has ended (complete or failed); its owner lets it go after that.

#include "player/core/streams/StreamMovie.h"

#include <string>

namespace coreplayer {

class LoadReceiver : public StreamMovie {
public:
    virtual bool ended() const = 0;

    // Most receivers take no part in the open step or a new movie's start.
    SecurityContext* securityContext() const override { return m_context; }
    void setSecurityContext(SecurityContext* context) override { m_context = context; }
    void setURL(const std::string&) override { }
    void parseHeader() override { }
    void start(int) override { }

private:
    SecurityContext* m_context = nullptr;
};

} // namespace coreplayer
