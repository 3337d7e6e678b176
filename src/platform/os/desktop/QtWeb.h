#pragma once
#include "platform/os/WebPort.h"

namespace os {

// The web port on Qt Network. Only the addresses webAddressAllowed accepts
// are fetched, redirects included. The system's proxy configuration applies;
// the cache never answers for the server.
class QtWeb : public WebPort {
public:
    // Idle time after which a transfer counts as failed.
    static constexpr int kTransferTimeoutMs = 30000;

    Outcome get(const Request& request, QString* error = nullptr) override;
};

} // namespace os
