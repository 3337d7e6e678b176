#include "platform/os/ErrorReport.h"

#include "platform/os/Failure.h"

#include <exception>
#include <new>

namespace os {

QString currentErrorText()
{
    if (!std::current_exception())
        return QStringLiteral("Eroare necunoscuta.");
    try {
        throw;
    } catch (const std::bad_alloc&) {
        // The failed allocation is undone by now; the operation ended before
        // it wrote anything, so the program can say so and go on.
        return QStringLiteral("Memorie insuficienta pentru operatia ceruta. Operatia a fost oprita.");
    } catch (const Failure& f) {
        return f.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Eroare necunoscuta.");
    }
}

void reportCurrentError(MessagePort& messages) { messages.showError(currentErrorText()); }

} // namespace os
