// SPDX-License-Identifier: MIT
#pragma once
// The dot rule of POP3 and SMTP bodies: a line that begins with "." is sent
// with one more "." in front, and a line holding only "." ends the body.

#include <string>
#include <string_view>

namespace mail {

// The body as it goes on the wire after DATA: every line end becomes CR LF
// (a bare LF or a bare CR each count as one line end, since SMTP allows
// neither alone), lines beginning with "." get a second one, the last line
// is ended, and the terminator "." CR LF follows.
std::string DotStuffBody(std::string_view text);

// One received body line without its line end: "..x" -> ".x" (a leading
// dot before anything else is dropped).
std::string_view DotUnstuffLine(std::string_view line);

// The line that ends a multi-line body.
bool IsBodyTerminator(std::string_view line);

}  // namespace mail
