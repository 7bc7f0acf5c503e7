// SPDX-License-Identifier: MIT
// The "-HN" hail argument a copy of the program is started with: what is
// accepted joins back to the same text, holds no control character and names
// ports a user could choose, and storing it fills the shared fields with it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chat/state/hail_argument.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace chat;
    const std::string_view argument = fuzz::AsText(data, size);
    const auto fields = SplitHailArgument(argument);
    if (fields) {
        FUZZ_CHECK(argument.size() >= 3);
        const std::string joined =
            fields->Address + "@" + fields->ReceivePort + "@" + fields->TransmitPort + "@" + fields->FilePort;
        FUZZ_CHECK(argument.substr(3) == joined);
        FUZZ_CHECK(!fields->Address.empty());
        FUZZ_CHECK(!HasControlCharacters(joined));
        for (const std::string* port : {&fields->ReceivePort, &fields->TransmitPort, &fields->FilePort}) {
            FUZZ_CHECK(port->find('@') == std::string::npos);
            const auto number = HailPortNumber(*port);
            FUZZ_CHECK(number && *number >= MinPort && *number <= MaxPort);
        }
        FUZZ_CHECK(fields->Address.find('@') == std::string::npos);
    }
    ParseHailArgument(argument);
    FUZZ_CHECK(HailArgValid == (fields ? 1 : 0));
    if (fields) {
        FUZZ_CHECK(HailArgAddress.Get() == fields->Address);
        FUZZ_CHECK(HailArgReceivePort.Get() == fields->ReceivePort);
        FUZZ_CHECK(HailArgTransmitPort.Get() == fields->TransmitPort);
        FUZZ_CHECK(HailArgFilePort.Get() == fields->FilePort);
    }
    return 0;
}
