#pragma once

#include <QUrl>

// Commands for driving a test build from outside, as links to the running instance (given
// to a second instance, which hands them over through the single-instance socket):
//
//   pulsetide-test://playlist/<identifier>            opens the playlist screen
//   pulsetide-test://playlist/<identifier>?play=<n>   ...and taps its row n (from 0)
//   pulsetide-test://key/<next|previous|play|pause|playpause|stop|forward|rewind>[?held=1]
//                                                     a media key pressed and released (a
//                                                     held one is released by ?held=0)
//   pulsetide-test://end-after-grid                   after the first frame that shows the
//                                                     discover grid with tiles, logs "Discover
//                                                     grid shown" and ends the run as a
//                                                     terminating signal would (a start timed
//                                                     to its grid; given on the command line)
//
// They do what a member's tap or key would, nothing more. Only the test binary
// (pulsetide-testable) has them.
namespace TestCommands {

inline const QString Scheme = QStringLiteral("pulsetide-test");

// Runs the command; false when the link is not a test command at all (a malformed one is
// logged as refused).
bool handle(const QUrl &url);

} // namespace TestCommands
