#pragma once
// The program's general error report, and the one way a handler that Qt
// calls reaches it. Qt leaves an exception thrown through its own frames
// undefined (and the system's QtWidgets carries no unwind tables), so every
// slot and event handler that can fail catches at its top, shows the standard
// error box and returns: the operation it ran ends at the exception, the
// program goes on.
#include "platform/os/MessagePort.h"

#include <utility>

namespace os {

// The message the standard error box shows for the exception being handled;
// called inside a catch block.
QString currentErrorText();

// Shows the exception being handled in the standard error box; called inside
// a catch block.
void reportCurrentError(MessagePort& messages);

namespace guard_detail {

template <class F, class R, class C, class... A> auto wrap(MessagePort& messages, F f, R (C::*)(A...) const)
{
    return [&messages, f = std::move(f)](A... args) {
        try {
            f(std::forward<A>(args)...);
        } catch (...) {
            reportCurrentError(messages);
        }
    };
}

template <class F, class R, class C, class... A> auto wrap(MessagePort& messages, F f, R (C::*)(A...))
{
    return [&messages, f = std::move(f)](A... args) mutable {
        try {
            f(std::forward<A>(args)...);
        } catch (...) {
            reportCurrentError(messages);
        }
    };
}

} // namespace guard_detail

// A slot for connect() that runs `f` and reports what it throws. Takes the
// same arguments as `f`, so Qt passes it the signal's arguments as it would
// pass them to `f`.
template <class F> auto guarded(MessagePort& messages, F f)
{
    return guard_detail::wrap(messages, std::move(f), &F::operator());
}

template <class R, class... A> auto guarded(MessagePort& messages, R (*function)(A...))
{
    return guarded(messages, [function](A... args) { function(std::forward<A>(args)...); });
}

// The member slot `slot` of `object`, guarded: connect(b, &QPushButton::clicked,
// this, os::guarded(messages, this, &Form::save)).
template <class T, class R, class C, class... A> auto guarded(MessagePort& messages, T* object, R (C::*slot)(A...))
{
    return guarded(messages, [object, slot](A... args) { (object->*slot)(std::forward<A>(args)...); });
}

} // namespace os
