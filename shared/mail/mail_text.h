// SPDX-License-Identifier: MIT
#pragma once
// Small text helpers of the mail dialogues.

#include <string>
#include <string_view>
#include <vector>

namespace mail {

// `text` with every occurrence of `secret` replaced by "***", so a server that
// echoes what it was sent cannot bring a password into an error text. Letters
// match in any case, and control bytes inside an occurrence (or in the
// secret) are passed over: "S3CRET", "s3c\x01ret" both count as "s3cret".
std::string WithoutSecret(std::string_view text, std::string_view secret);

// Overwrites a text that held a secret with zeros and empties it.
void Cleanse(std::string& text);

// Standard base64 with padding, as AUTH PLAIN and AUTH LOGIN want it.
std::string Base64(std::string_view bytes);

// The lines of a text whose lines each end with CR LF (a last line without
// one counts too).
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace mail
