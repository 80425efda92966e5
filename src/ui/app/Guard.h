#pragma once

// Handlers run inside Qt's event delivery, which must not be unwound by an exception. Every
// handler connected by our windows goes through Guarded(): an escaping exception is shown in
// an error box and the program goes on.

#include <functional>
#include <utility>

namespace pw {

class Dialogs;

// Runs the function; an exception is reported through Dialogs ("Error") and swallowed.
// Returns false when one was caught.
bool RunGuarded(Dialogs& dialogs, const std::function<void()>& fn);

// A slot that runs `fn` guarded; arguments of the signal are dropped.
template <class F>
auto Guarded(Dialogs& dialogs, F fn) {
    return [&dialogs, fn = std::move(fn)](auto&&...) { RunGuarded(dialogs, fn); };
}

}  // namespace pw
