#pragma once
#include <QString>
#include <functional>

namespace os {

// A GET into a file, read in blocks. `onBlock` is called after every block
// with the bytes received so far; returning false stops the transfer.
class WebPort {
public:
    enum class Outcome { Done, Stopped, Failed };
    virtual ~WebPort() = default;
    virtual Outcome get(const QString& url, const QString& targetFile, int blockSize,
                        const std::function<bool(qint64)>& onBlock, QString* error) = 0;
};

} // namespace os
