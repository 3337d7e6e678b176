#pragma once
#include "platform/os/WebPort.h"

class QUrl;

namespace os {

// The web port on Qt Network. Only https is spoken, except that plain http
// is accepted for the loopback interface, where a local service or a test
// server answers. The system's proxy configuration applies; the cache never
// answers for the server.
class QtWeb : public WebPort {
public:
    // Idle time after which a transfer counts as failed.
    static constexpr int kTransferTimeoutMs = 30000;

    Outcome get(const Request& request, QString* error = nullptr) override;

    // Whether an address may be fetched at all (scheme and host rules above).
    static bool addressAllowed(const QUrl& url);
};

} // namespace os
