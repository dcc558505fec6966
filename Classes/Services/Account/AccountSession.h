#pragma once

#include <QtGlobal>

// Who is signed in, as the answers in flight see it. A request that will store what the
// server says about the member (the sign-in, the profile, the password update, the membership)
// takes a mark when it leaves; when its answer arrives, a sign-out or another member's sign-in
// in between makes the answer stale, and a stale answer changes nothing. Memory only: a new
// process has no answers in flight.
namespace AccountSession {

using Mark = quint64;

Mark mark();
// Whether nothing has changed who is signed in since the mark was taken.
bool isCurrent(Mark mark);
// The signed-in member changed: signed in, signed out, or replaced by another.
void changed();

} // namespace AccountSession
