// Tell: the one way the game speaks to whoever runs it. Every message of the game (a file it
// cannot read, a sound it cannot play, why it cannot start) is one line given to Tell, which
// writes it as "zanbolo: LINE" on standard error, or hands it to the listener a backend or a
// test has set instead (a page's message list, a test's capture).
//
// Telling never ends the game and never throws: a line that cannot be written (standard
// error closed, a full disk, a pipe whose reader has gone, which the game ignores SIGPIPE
// for) is dropped, and the game plays on. Lines from several threads never mix.
#pragma once

#include <functional>
#include <string>

// Tells one line, without the program's name and without the newline.
void Tell(const std::string& line) noexcept;

// Who hears the lines: a listener is given each bare line, under the lock that keeps lines
// whole (it must not Tell itself). An empty one puts standard error back. Returns the one
// before.
using TTellListener = std::function<void(const std::string& line)>;
TTellListener SetTellListener(TTellListener listener);
