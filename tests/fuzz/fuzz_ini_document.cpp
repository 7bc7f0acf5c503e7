// SPDX-License-Identifier: MIT
// A profile file as a damaged or foreign one may hold it. The input is the
// file, then (after the separator "\0\xff") an application, a key and a
// value. What is read and written again reads the same and is written the
// same; a value stored in it, as bytes or as a string, reads back as stored,
// also after the file is written and read again.

#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/profile/ini_document.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

QByteArray Bytes(std::string_view text) { return {text.data(), static_cast<qsizetype>(text.size())}; }

bool Usable(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using profile::IniDocument;
    const auto parts = fuzz::Parts(fuzz::AsText(data, size), 4);
    const std::string_view app = parts[1];
    const std::string_view key = parts[2];
    const std::string_view value = parts[3];

    IniDocument document = IniDocument::Parse(Bytes(parts[0]));
    const QByteArray written = document.Serialize();
    bool wellFormed = false;
    const IniDocument reread = IniDocument::Parse(written, &wellFormed);
    FUZZ_CHECK(wellFormed);
    FUZZ_CHECK(reread.Serialize() == written);
    FUZZ_CHECK(reread.Data(app, key) == document.Data(app, key));
    FUZZ_CHECK(reread.Empty() == document.Empty());

    const std::string text = document.String(app, key, "none", 64);
    FUZZ_CHECK(text.size() <= 63 && text.find('\0') == std::string::npos);

    FUZZ_CHECK(document.SetData(app, key, value) == (Usable(app) && Usable(key)));
    if (!Usable(app) || !Usable(key)) return 0;
    FUZZ_CHECK(document.Data(app, key) == std::string(value));
    FUZZ_CHECK(document.Size(app, key) == value.size());
    const IniDocument withData = IniDocument::Parse(document.Serialize(), &wellFormed);
    FUZZ_CHECK(wellFormed);
    FUZZ_CHECK(withData.Data(app, key) == std::string(value));

    FUZZ_CHECK(document.SetString(app, key, value));
    FUZZ_CHECK(document.Data(app, key) == std::string(value));
    const IniDocument withString = IniDocument::Parse(document.Serialize(), &wellFormed);
    FUZZ_CHECK(wellFormed);
    FUZZ_CHECK(withString.Data(app, key) == std::string(value));
    FUZZ_CHECK(withString.String(app, key, "", 4096) ==
               std::string(value.substr(0, std::min<std::size_t>(value.find('\0'), 4095))));

    FUZZ_CHECK(document.Remove(app, key));
    FUZZ_CHECK(!document.Data(app, key));
    return 0;
}
