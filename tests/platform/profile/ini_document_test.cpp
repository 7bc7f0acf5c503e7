// SPDX-License-Identifier: MIT
#include "platform/profile/ini_document.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <random>

namespace profile {
namespace {

// Checks IniDocument from several sides: against itself, against QSettings as a second reader and
// writer of the same format, and against tables of small files with known results. The usual path
// is to fill or parse a document, serialize it, parse the result and compare. The lists of tricky
// texts and bytes are shared by the round-trip tests, which name keys by position (s0, s1, b0,
// b1), so writing and reading must walk a list in the same order. Later tests cover edits, refused
// names, reads with a size limit and random input.
std::string AllBytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
}

// Values chosen for the INI rules they touch: separators that force quotes,
// escapes, blanks at the ends, "@" prefixes, 8-bit characters, and an escape
// followed by a hex digit.
const std::vector<std::string>& TrickyTexts() {
    // A hex escape in a C++ literal takes in as many hex digits as follow, so the literal with
    // control characters is split: "\x01a" would be one character, not two. Its length of 4 counts
    // \x01, a, \x7f and F.
    static const std::vector<std::string> texts = {
        "",
        "pop.example.org",
        "a, b; c = d",
        "\"quoted\" and \\back\\slash",
        "  leading and trailing  ",
        "@at start",
        "@@two",
        "@ByteArray(not bytes)",
        "caf\xe9 \xff\xa0",
        "tab\there\nnew line\r",
        std::string("\x01"
                    "a"
                    "\x7f"
                    "F",
                    4),
        "8.Helv",
    };
    return texts;
}

const std::vector<std::string>& TrickyBytes() {
    // Values with zero bytes are given with their length, as a plain literal would end at the
    // first zero. "\0" stands apart from "1a" because "\01" would be read as one octal escape.
    static const std::vector<std::string> bytes = {
        std::string(),
        AllBytes(),
        std::string("\0"
                    "1a",
                    3),
        std::string(240, '\0'),
        std::string("\x32\x00\x00\x00\xff\xff\xff\xff", 8),
        "text, with ; = and \"quotes\"",
    };
    return bytes;
}

TEST(IniDocument, StringsAndBytesRoundTripExactly) {
    IniDocument written;
    int n = 0;
    for (const std::string& text : TrickyTexts())
        ASSERT_TRUE(written.SetString("App", "s" + std::to_string(n++), text));
    // Counting starts again for each list, as the prefixes s and b already keep the keys apart.
    n = 0;
    for (const std::string& bytes : TrickyBytes())
        ASSERT_TRUE(written.SetData("App", "b" + std::to_string(n++), bytes));

    bool wellFormed = false;
    const IniDocument read = IniDocument::Parse(written.Serialize(), &wellFormed);
    EXPECT_TRUE(wellFormed);
    n = 0;
    // Data returns an optional, so the empty text must come back as a present, empty value and not
    // as a missing key.
    for (const std::string& text : TrickyTexts())
        EXPECT_EQ(read.Data("App", "s" + std::to_string(n++)), text);
    n = 0;
    for (const std::string& bytes : TrickyBytes())
        EXPECT_EQ(read.Data("App", "b" + std::to_string(n++)), bytes);
}

// GoogleTest builds a new fixture for each test, so each has its own empty directory and no
// profile.ini from another test.
class IniDocumentWithQSettings : public ::testing::Test {
protected:
    QString FilePath() const { return dir_.filePath(QStringLiteral("profile.ini")); }
    QByteArray FileBytes() const {
        QFile file(FilePath());
        // An EXPECT, because the ASSERT macros return without a value and so cannot stand in a
        // function that returns one.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    void WriteFile(const QByteArray& data) const {
        // The file is closed when this object goes out of scope, so the data is written out before
        // QSettings opens the file.
        QFile file(FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    }

    QTemporaryDir dir_;
};

// Latin-1 maps each byte to the character of the same number, so \xe9 becomes U+00E9 and the 8-bit
// texts can be compared with what QSettings holds. The explicit size keeps zero characters.
QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
QByteArray Bytes(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

TEST_F(IniDocumentWithQSettings, QSettingsReadsWhatWeWrite) {
    IniDocument document;
    int n = 0;
    for (const std::string& text : TrickyTexts())
        document.SetString("Quillet", "s" + std::to_string(n++), text);
    n = 0;
    for (const std::string& bytes : TrickyBytes())
        document.SetData("Quillet", "b" + std::to_string(n++), bytes);
    // QSettings treats [General] as the place for keys without a group, so a real section of that
    // name needs the spelling [%General].
    document.SetString("General", "k", "in the section named General");
    WriteFile(document.Serialize());

    QSettings settings(FilePath(), QSettings::IniFormat);
    EXPECT_EQ(settings.status(), QSettings::NoError);
    n = 0;
    for (const std::string& text : TrickyTexts()) {
        const QVariant value = settings.value(QStringLiteral("Quillet/s%1").arg(n++));
        // The type matters as well as the text: "@ByteArray(not bytes)" was stored as a string and
        // must not come back as a byte array.
        EXPECT_EQ(value.typeId(), QMetaType::QString) << text;
        EXPECT_EQ(value.toString(), Latin1(text));
    }
    n = 0;
    for (const std::string& bytes : TrickyBytes()) {
        const QVariant value = settings.value(QStringLiteral("Quillet/b%1").arg(n++));
        EXPECT_EQ(value.typeId(), QMetaType::QByteArray);
        EXPECT_EQ(value.toByteArray(), Bytes(bytes));
    }
    EXPECT_EQ(settings.value(QStringLiteral("General/k")).toString(),
              QStringLiteral("in the section named General"));
}

TEST_F(IniDocumentWithQSettings, WeReadWhatQSettingsWrites) {
    {
        QSettings settings(FilePath(), QSettings::IniFormat);
        int n = 0;
        for (const std::string& text : TrickyTexts())
            settings.setValue(QStringLiteral("Quillet/s%1").arg(n++), Latin1(text));
        n = 0;
        for (const std::string& bytes : TrickyBytes())
            settings.setValue(QStringLiteral("Quillet/b%1").arg(n++), Bytes(bytes));
        // QSettings percent-escapes the blanks in both names, so this covers the unescaping of
        // section and key.
        settings.setValue(QStringLiteral("Other App/x y"), QStringLiteral("spaces in names"));
        // A key without a group ends up under [General], ahead of or between the sections the
        // checks read.
        settings.setValue(QStringLiteral("top"), 7);
        // Writes the file now, so that status() reports on the write and FileBytes finds the
        // complete contents.
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }
    bool wellFormed = false;
    const IniDocument document = IniDocument::Parse(FileBytes(), &wellFormed);
    EXPECT_TRUE(wellFormed);
    int n = 0;
    for (const std::string& text : TrickyTexts())
        EXPECT_EQ(document.Data("Quillet", "s" + std::to_string(n++)), text);
    n = 0;
    for (const std::string& bytes : TrickyBytes())
        EXPECT_EQ(document.Data("Quillet", "b" + std::to_string(n++)), bytes);
    EXPECT_EQ(document.Data("Other App", "x y"), "spaces in names");
}

TEST_F(IniDocumentWithQSettings, EntriesWeDoNotChangeAreKeptAsTheyWere) {
    {
        QSettings settings(FilePath(), QSettings::IniFormat);
        // A rectangle, a list and a sub-key are forms that SetString and SetData do not write
        // here, so they survive only if the entries are carried over unchanged.
        settings.setValue(QStringLiteral("Quillet/RECT"), QRect(1, 2, 3, 4));
        settings.setValue(QStringLiteral("Quillet/LIST"),
                          QStringList{QStringLiteral("a"), QStringLiteral("b, c")});
        settings.setValue(QStringLiteral("Quillet/Sub/Key"), 5);
        settings.setValue(QStringLiteral("Quillet/NICKNAME"), QStringLiteral("old"));
        settings.sync();
    }
    IniDocument document = IniDocument::Parse(FileBytes());
    // A value of another length: QSettings keeps a file it has read cached
    // while its size and time stamp look unchanged.
    document.SetString("Quillet", "NICKNAME", "newer");
    WriteFile(document.Serialize());

    QSettings settings(FilePath(), QSettings::IniFormat);
    // Reading through QSettings shows that the untouched entries still have their types, not just
    // similar text.
    EXPECT_EQ(settings.value(QStringLiteral("Quillet/RECT")).toRect(), QRect(1, 2, 3, 4));
    EXPECT_EQ(settings.value(QStringLiteral("Quillet/LIST")).toStringList(),
              (QStringList{QStringLiteral("a"), QStringLiteral("b, c")}));
    EXPECT_EQ(settings.value(QStringLiteral("Quillet/Sub/Key")).toInt(), 5);
    EXPECT_EQ(settings.value(QStringLiteral("Quillet/NICKNAME")).toString(), QStringLiteral("newer"));
}

TEST(IniDocument, ReadsFilesByTheIniRules) {
    struct Case {
        const char* name;
        std::string file;
        std::string app, key;
        // std::nullopt means that the key must not be found at all, which differs from an empty
        // value.
        std::optional<std::string> value;
    };
    // Some results worked out: \x41 is 65, "A", and \102 is octal for 66, "B". \x4142 is beyond
    // the 8-bit range and gives "?". The UTF-8 pair c3 a9 is U+00E9 and comes back as the single
    // byte e9. An open quote runs on over the line end, so "j=w" becomes part of k's value and j
    // is missing.
    const Case cases[] = {
        {"plain", "[A]\nk=v\n", "A", "k", "v"},
        {"blanks around", "[A]\n  k  =   v  \n", "A", "k", "v"},
        {"CR LF line ends", "[A]\r\nk=v\r\nj=w\r\n", "A", "j", "w"},
        {"byte order mark", "\xef\xbb\xbf[A]\nk=v\n", "A", "k", "v"},
        {"comment line", "[A]\n; k=no\nk=v\n", "A", "k", "v"},
        {"comment after value", "[A]\nk=v ; note\n", "A", "k", "v"},
        {"semicolon in quotes", "[A]\nk=\"v;w\"\n", "A", "k", "v;w"},
        {"quoted keeps blanks", "[A]\nk=\"  v \"\n", "A", "k", "  v "},
        {"line continuation", "[A]\nk=ab\\\ncd\n", "A", "k", "abcd"},
        {"hex and octal escapes", "[A]\nk=\\x41\\102\\t\n", "A", "k", "AB\t"},
        {"wide hex escape", "[A]\nk=\\x4142\n", "A", "k", "?"},
        {"list joined", "[A]\nk=a , b,c\n", "A", "k", "a, b, c"},
        {"last duplicate wins", "[A]\nk=1\nk=2\n", "A", "k", "2"},
        {"percent-escaped key", "[A]\nx%20y=v\n", "A", "x y", "v"},
        {"UTF-8 text", "[A]\nk=caf\xc3\xa9\n", "A", "k", "caf\xe9"},
        {"byte array", "[A]\nk=@ByteArray(\\0\\xff)\n", "A", "k", std::string("\0\xff", 2)},
        {"doubled at sign", "[A]\nk=@@x\n", "A", "k", "@x"},
        {"section named General", "[%General]\nk=v\n", "General", "k", "v"},
        {"root keys are not an application", "[General]\nk=v\n", "General", "k", std::nullopt},
        {"case matters", "[A]\nK=v\n", "A", "k", std::nullopt},
        {"sub-key is not a key", "[A]\nsub\\k=v\n", "A", "k", std::nullopt},
        {"missing bracket", "[A\nk=v\n", "A", "k", "v"},
        {"line without equals", "[A]\ngarbage\nk=v\n", "A", "k", "v"},
        {"unterminated quote", "[A]\nk=\"v\nj=w\n", "A", "j", std::nullopt},
    };
    for (const Case& c : cases) {
        const IniDocument document = IniDocument::Parse(QByteArray::fromStdString(c.file));
        // The case name is printed on failure, since the table gives no other hint as to which row
        // it was.
        EXPECT_EQ(document.Data(c.app, c.key), c.value) << c.name;
    }
}

// Keys with a "/" at the end (hand-edited, or from another program) once
// came back as an escaped "=" and were dropped by the next read.
TEST(IniDocument, WhatIsWrittenReadsBackAsTheSameDocument) {
    struct Case {
        const char* name;
        std::string file;
        std::string written;
    };
    // A slash separates groups and is written as a backslash, but at the end of a key that
    // backslash would escape the "=", so it becomes %2F there. With "k//" the first slash turns
    // into the separator and the last is escaped, giving k\%2F. Under [General], "a/b" means key b
    // of group a and so moves to section [a].
    const Case cases[] = {
        {"key ending in a slash", "[A]\nk/=v\n", "[A]\nk%2F=v\n"},
        {"key ending in a slash in General", "[General]\nk/=v\n", "[General]\nk%2F=v\n"},
        {"key that is a slash", "[A]\n/=v\n", "[A]\n%2F=v\n"},
        {"key that is a slash in General", "/=v\n", "[General]\n%2F=v\n"},
        {"two slashes at the end", "[A]\nk//=v\n", "[A]\nk\\%2F=v\n"},
        {"sub-key ending in a slash", "[A]\nsub\\k/=v\n", "[A]\nsub\\k%2F=v\n"},
        {"slash before the key", "[A]\n/k=v\n", "[A]\n\\k=v\n"},
        {"slash inside the key", "[A]\na/b=v\n", "[A]\na\\b=v\n"},
        {"group key in General", "[General]\na/b=v\n", "[a]\nb=v\n"},
        {"beside ordinary keys", "[General]\nx=1\nk/=2\n[A]\nk/=3\nk=4\n",
         "[General]\nx=1\nk%2F=2\n\n[A]\nk%2F=3\nk=4\n"},
        {"a section named General", "[%General]\nk=v\n", "[%General]\nk=v\n"},
        {"sections named General in two cases", "[%GeneraL]\na=1\n[%General]\nb=2\n",
         "[%GeneraL]\na=1\n\n[%General]\nb=2\n"},
    };
    for (const Case& c : cases) {
        const QByteArray written = IniDocument::Parse(QByteArray::fromStdString(c.file)).Serialize();
        EXPECT_EQ(written.toStdString(), c.written) << c.name;
        bool wellFormed = false;
        // Parsing the output and writing it again must change nothing, so repeated saves cannot
        // make a file drift.
        EXPECT_EQ(IniDocument::Parse(written, &wellFormed).Serialize(), written) << c.name;
        EXPECT_TRUE(wellFormed) << c.name;
    }
    // The settings' own keys beside such a key are read as before.
    IniDocument document = IniDocument::Parse("[Quillet]\nNICK/=x\nNICKNAME=Ann\n");
    // Adds an ordinary key, so that the save is a real edit next to the odd key and not just a
    // copy.
    document.SetString("Quillet", "RTNAME", "Ann A.");
    const IniDocument reread = IniDocument::Parse(document.Serialize());
    EXPECT_EQ(reread.Data("Quillet", "NICKNAME"), "Ann");
    EXPECT_EQ(reread.Serialize(), document.Serialize());
}

TEST(IniDocument, NewKeysFollowTheirApplicationAndOldOnesKeepTheirPlace) {
    IniDocument document = IniDocument::Parse("[A]\nfirst=1\nsecond=2\n\n[B]\nb=3\n");
    // The new key goes behind the keys of [A], ahead of [B], and not at the end of the file.
    // Section [C] does not exist yet and is appended last.
    document.SetString("A", "third", "3");
    document.SetString("A", "first", "one");
    document.SetString("C", "c", "4");
    EXPECT_TRUE(document.Remove("A", "second"));
    // The second call finds nothing to remove and says so by returning false.
    EXPECT_FALSE(document.Remove("A", "second"));
    EXPECT_EQ(document.Serialize(), QByteArray("[A]\nfirst=one\nthird=3\n\n[B]\nb=3\n\n[C]\nc=4\n"));
}

TEST(IniDocument, RefusesNamesThatAreNotOneKey) {
    IniDocument document;
    // A slash or backslash would make the name a path of several groups, and an empty name is no
    // key. Setters and reader refuse them alike, both as application and as key.
    for (const char* name : {"", "a/b", "a\\b"}) {
        EXPECT_FALSE(document.SetString(name, "k", "v")) << name;
        EXPECT_FALSE(document.SetData("A", name, "v")) << name;
        EXPECT_FALSE(document.Data("A", name).has_value()) << name;
    }
    // The refused calls must not leave an empty section behind either.
    EXPECT_TRUE(document.Empty());
}

TEST(IniDocument, StringReadsLikeAFixedBuffer) {
    IniDocument document;
    document.SetString("A", "font", std::string(100, 'f'));
    document.SetData("A", "nul", std::string("ab\0cd", 5));
    // The size counts the closing zero of a C buffer, so 96 leaves room for 95 of the 100
    // characters.
    EXPECT_EQ(document.String("A", "font", "", 96), std::string(95, 'f'));
    // The text ends at the first zero byte, as in a C string, while Size below still counts the 5
    // stored bytes.
    EXPECT_EQ(document.String("A", "nul", "", 260), "ab");
    EXPECT_EQ(document.String("A", "missing", "dflt", 260), "dflt");
    // With size 0 there is no room even for the closing zero, and the result is empty.
    EXPECT_EQ(document.String("A", "font", "", 0), "");
    EXPECT_EQ(document.Size("A", "nul"), 5u);
    EXPECT_FALSE(document.Size("A", "missing").has_value());
}

TEST(IniDocument, DamagedInputGivesSomeContentsAndNoCrash) {
    // The fixed seed makes each run try the same 2000 inputs, so a failure can be repeated.
    std::mt19937 random(12345);
    // Characters with a meaning in the INI rules, plus a few digits and letters for escapes. About
    // three in four characters come from here, which reaches the parser's special cases far more
    // often than random bytes would.
    const std::string alphabet = "[]=;\"\\,@%xU0123456789aF \t\r\nAk/";
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 80);
        for (int i = 0; i < length; ++i) {
            text +=
                random() % 4 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
        }
        IniDocument document = IniDocument::Parse(QByteArray::fromStdString(text));
        (void)document.Data("A", "k");
        // Set after the parse, so the value must survive beside whatever the damaged text left in
        // the document, even an earlier k in section A.
        document.SetString("A", "k", "v");
        // Whatever was read, what we write reads back the same.
        const QByteArray written = document.Serialize();
        EXPECT_EQ(IniDocument::Parse(written).Data("A", "k"), "v") << text;
        EXPECT_EQ(IniDocument::Parse(written).Serialize(), written) << text;
    }
    // Both escapes have far more digits than an integer can hold. Only the presence of a value is
    // checked, not what the overlong numbers turn into.
    const std::string longEscape =
        "[A]\nk=\\x" + std::string(5000, 'f') + "\\" + std::string(5000, '7') + "\n";
    EXPECT_TRUE(IniDocument::Parse(QByteArray::fromStdString(longEscape)).Data("A", "k").has_value());
}

}  // namespace
}  // namespace profile
