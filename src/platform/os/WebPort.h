#pragma once
#include <QString>
#include <functional>

namespace os {

// A GET whose answer goes into a file, read in blocks, as both web services
// of the program are used. The answer is written under a temporary name
// beside the target and renamed onto it only when it is complete, so a
// stopped or failed transfer never leaves a partial target behind.
class WebPort {
public:
    enum class Outcome {
        Done,             // the whole answer is in the target file
        Stopped,          // stopRequested said so; no target file
        ConnectionError,  // address refused, unreachable, an HTTP error status, a read that failed,
                          // an answer longer than maxBytes or a transfer past its deadline
        WriteError,       // the target file could not be created or written
    };

    struct Request {
        QString url;
        QString agent;            // the User-Agent the service sees
        QString targetFile;
        int blockSize = 1024;
        // After every block written, with the number of blocks so far.
        std::function<void(qint64 blocks)> onBlock;
        // Asked before every read; true ends the transfer as Stopped.
        std::function<bool()> stopRequested;
        // Bounds on what a server can make the program hold or wait for: the
        // answer's length, and the whole transfer's time however steadily
        // bytes keep trickling in (the idle timeout alone restarts with each).
        qint64 maxBytes = 1024 * 1024;
        int deadlineMs = 120000;
    };

    virtual ~WebPort() = default;
    // Blocks the caller while pending window events keep being processed.
    // `error`, when given, receives a text for the user on failure.
    virtual Outcome get(const Request& request, QString* error = nullptr) = 0;
};

} // namespace os
