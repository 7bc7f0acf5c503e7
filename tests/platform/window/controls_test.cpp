// SPDX-License-Identifier: MIT
// Controls: multi-line entries, list boxes, entry fields, numbers, check
// boxes, presentation colours and fonts.

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/window/contrast.h"
#include "platform/window/internal.h"
#include "tests/platform/window/window_test_support.h"

namespace {

using namespace wintest;
using win::ControlKind;

// Drives one dialog holding nine controls through the win calls and compares what they return with
// the Qt widgets underneath and with the messages the dialog procedure received. The fixture
// registers the template under this id and loads it anew for each test; the tests then address
// controls by dialog handle and control id, and look at the recorder for notifications. Tests that
// change the application palette put it back themselves, since it outlives the dialog.
constexpr int ControlsDialogId = 9201;
// Control ids within the dialog. They also come back as p1 of Control and PresParamChanged
// messages, which is how the tests tell the senders apart.
constexpr int Mle = 1, List = 2, SortedList = 3, MultiList = 4, Entry = 5, Check = 6, Spin = 7, Label = 8,
              Push = 9;

class ControlsTest : public WindowTest {
protected:
    // Builds and loads the dialog without showing it. The recorder's procedure is attached at load
    // time, so messages are on record before a test body starts; a test that counts exactly may
    // have to clear them first.
    void SetUp() override {
        win::DialogTemplate t;
        t.id = ControlsDialogId;
        t.cx = 300;
        t.cy = 200;
        t.controls = {
            Ctl(ControlKind::MultiLine, Mle, 0, 100, 300, 100, {}, win::WordWrap | win::VScroll),
            Ctl(ControlKind::ListBox, List, 0, 0, 100, 100),
            Ctl(ControlKind::ListBox, SortedList, 100, 0, 100, 100, {}, win::Sorted),
            Ctl(ControlKind::ListBox, MultiList, 200, 0, 100, 50, {}, win::MultiSelect),
            Ctl(ControlKind::Entry, Entry, 200, 50, 100, 12),
            Ctl(ControlKind::CheckBox, Check, 200, 62, 100, 12, "~Check", win::AutoCheck),
            Ctl(ControlKind::SpinButton, Spin, 200, 74, 50, 12),
            Ctl(ControlKind::Static, Label, 250, 74, 50, 12, "label"),
            Ctl(ControlKind::Button, Push, 250, 86, 50, 12, "Listen ON"),
        };
        // Index 4 is the position of Entry in the list above, not its id, which is 5. A control
        // inserted before it would move the limit of 8 to another control.
        t.controls[4].textLimit = 8;
        win::RegisterDialog(t);
        dialog = win::LoadDialog(win::Desktop, ControlsDialogId, rec.Proc(), nullptr);
        ASSERT_NE(dialog, win::NoWindow);
    }
    template <typename T>
    T* Widget(int id) {
        // The id must belong to a control of this dialog, and T must be the Qt class behind it:
        // qobject_cast gives null for a widget of another class.
        return qobject_cast<T*>(win::detail::Find(win::Control(dialog, id))->widget.data());
    }
    Recorder rec;
    win::Hwnd dialog = win::NoWindow;
};

// Positions count stored characters, with a line break as one. The return value of an insertion is
// the number of characters that went in.
TEST_F(ControlsTest, MleInsertsAtPositionsAndExportsRanges) {
    EXPECT_EQ(win::MleInsert(dialog, Mle, 0, "hello world"), 11);
    // Six characters are passed and five stored: the comma, one break and "big". They go between
    // "hello" and " world", so the length becomes 11 + 5 = 16.
    EXPECT_EQ(win::MleInsert(dialog, Mle, 5, ",\r\nbig"), 5);  // CR LF stored as one line break
    EXPECT_EQ(win::ItemText(dialog, Mle), "hello,\nbig world");
    EXPECT_EQ(win::MleTextLength(dialog, Mle), 16);
    EXPECT_EQ(win::MleLineCount(dialog, Mle), 2);
    // The comma is at 5, the break at 6 and "big" at 7 to 9, so five characters from 5 end just
    // before the blank at 10.
    EXPECT_EQ(win::MleExport(dialog, Mle, 5, 5), ",\nbig");
    EXPECT_EQ(win::MleExport(dialog, Mle, 10, 100), " world");  // cut at the end of the text
    EXPECT_EQ(win::MleExport(dialog, Mle, 3, 0), "");
    // A start beyond the 16 characters gives an empty string, while an insertion at such a
    // position still takes place.
    EXPECT_EQ(win::MleExport(dialog, Mle, 500, 3), "");
    EXPECT_EQ(win::MleInsert(dialog, Mle, 1000, "!"), 1);  // beyond the end: appended
    EXPECT_EQ(win::ItemText(dialog, Mle), "hello,\nbig world!");
    win::MleClear(dialog, Mle);
    EXPECT_EQ(win::MleTextLength(dialog, Mle), 0);
}

// The limit applies to the whole text, not to a single insertion, and what does not fit is cut off
// rather than refused as a whole.
TEST_F(ControlsTest, MleLimitCutsInsertionsTypingAndPasting) {
    win::MleSetTextLimit(dialog, Mle, 10);
    EXPECT_EQ(win::MleInsert(dialog, Mle, 0, "1234567"), 7);
    // Seven of ten places are taken, so "abc" goes in and "def" is dropped; the result 3 tells the
    // caller how much arrived.
    EXPECT_EQ(win::MleInsert(dialog, Mle, 0, "abcdef"), 3);
    EXPECT_EQ(win::ItemText(dialog, Mle), "abc1234567");
    // The text is full at this point, so typed keys must leave the length at 10.
    win::TypeKeys(dialog, Mle, "xyz");
    EXPECT_EQ(win::MleTextLength(dialog, Mle), 10);
    win::SetClipboardText("PASTED");
    // The selected "abc" goes first, which leaves 7 characters and lets "PAS" of "PASTED" in.
    // Measuring the room before removing the selection would let nothing in.
    win::MleSetSelection(dialog, Mle, 0, 3);  // replacing 3 characters leaves room for 3
    win::MlePaste(dialog, Mle);
    EXPECT_EQ(win::ItemText(dialog, Mle), "PAS1234567");
}

TEST_F(ControlsTest, MleWrapSelectionAndClipboard) {
    // Wrapping is on from the start because the template gives this control the WordWrap style.
    EXPECT_TRUE(win::MleWrap(dialog, Mle));
    win::MleSetWrap(dialog, Mle, false);
    EXPECT_FALSE(win::MleWrap(dialog, Mle));
    EXPECT_EQ(Widget<QPlainTextEdit>(Mle)->lineWrapMode(), QPlainTextEdit::NoWrap);

    win::SetItemText(dialog, Mle, "first\nsecond");
    // In "first\nsecond" positions 2 to 9 run from the "r" up to, but not including, the "o" of
    // "second". That is seven characters with the break among them.
    win::MleSetSelection(dialog, Mle, 9, 2);  // anchor after the cursor: reported in order
    EXPECT_EQ(win::MleSelection(dialog, Mle), (std::pair<int, int>{2, 9}));
    win::MleCopy(dialog, Mle);
    EXPECT_EQ(win::ClipboardText(), "rst\nsec");

    // Read-only has to stop both ways a user can change the text, the keyboard and the clipboard,
    // and leave the text readable for the program.
    win::MleSetReadOnly(dialog, Mle, true);
    win::TypeKeys(dialog, Mle, "zz");
    win::MlePaste(dialog, Mle);
    EXPECT_EQ(win::ItemText(dialog, Mle), "first\nsecond");
}

TEST_F(ControlsTest, TextsAreEightBitCharacters) {
    // The byte E9 is an accented e in Latin-1 and must come back as the same single byte, not as a
    // two-byte UTF-8 sequence.
    win::SetItemText(dialog, Entry, "caf\xe9");
    EXPECT_EQ(win::ItemText(dialog, Entry), "caf\xe9");
    // Set on the widget directly, because the program's side passes 8-bit strings and could not
    // express this character. Reading it gives one question mark, so the length stays one
    // character.
    Widget<QLineEdit>(Entry)->setText(QStringLiteral("\u20ac"));  // no 8-bit form
    EXPECT_EQ(win::ItemText(dialog, Entry), "?");
}

TEST_F(ControlsTest, EntryKeepsItsLimitAndHidesPasswords) {
    // Ten digits meet the template's limit of 8, so the last two are lost. The limit holds for
    // text set by the program, not just for typing.
    win::SetItemText(dialog, Entry, "0123456789");
    EXPECT_EQ(win::ItemText(dialog, Entry), "01234567");
    // The new limit replaces the template's 8 and governs the next text set.
    win::SetTextLimit(dialog, Entry, 3);
    win::SetItemText(dialog, Entry, "abcdef");
    EXPECT_EQ(win::ItemText(dialog, Entry), "abc");
    // The texts were set by the program and still notify, unlike SetCheck on a check box. The
    // check asks for at least one message, so the number per change is left open.
    EXPECT_GE(rec.Count(win::Msg::Control, Entry), 1);  // Changed notifications
}

// A text counts as a number when all of it is one, apart from blanks around it. Anything else
// gives an empty optional, which keeps a bad entry distinct from a real 0.
TEST_F(ControlsTest, ItemNumbersReadOnlyWholeNumbers) {
    struct Case {
        const char* text;
        bool isSigned;
        std::optional<int> expected;
    };
    // "-5" appears twice to show that the sign is accepted for signed reading and makes the
    // unsigned reading fail. "99999999999" has digits only but lies beyond the int maximum of
    // 2147483647.
    const Case cases[] = {
        {"42", false, 42},
        {" 7 ", false, 7},
        {"-5", true, -5},
        {"-5", false, std::nullopt},
        {"", false, std::nullopt},
        {"abc", true, std::nullopt},
        {"12a", false, std::nullopt},
        {"99999999999", true, std::nullopt},
        {"+8", true, 8},
    };
    // A limit of 0 lifts the template's 8 characters. Otherwise the eleven nines would be cut to
    // 99999999, which fits an int, and the overflow case would no longer be one.
    win::SetTextLimit(dialog, Entry, 0);
    for (const Case& c : cases) {
        win::SetItemText(dialog, Entry, c.text);
        EXPECT_EQ(win::ItemInt(dialog, Entry, c.isSigned), c.expected) << '"' << c.text << '"';
    }
    win::SetItemInt(dialog, Entry, -12, true);
    EXPECT_EQ(win::ItemText(dialog, Entry), "-12");
    EXPECT_EQ(win::ItemInt(dialog, 999, true), std::nullopt);  // no such control
}

// Order ignores case, and an item equal to an existing one goes behind it. The handle belongs to
// the item, so it has to move along when later insertions shift the indexes.
TEST_F(ControlsTest, SortedListInsertsInOrderAndHandlesStayWithTheirItems) {
    struct Step {
        const char* text;
        int expectedIndex;
    };
    // After "mike" and "alpha", "Zulu" lands at 2; by plain character codes its capital Z would
    // come first. "delta" then goes to 1, and "Delta", equal but for case, to 2 behind it.
    const Step steps[] = {{"mike", 0}, {"alpha", 0}, {"Zulu", 2}, {"delta", 1}, {"Delta", 2}};
    for (const Step& s : steps) {
        const int index = win::ListInsert(dialog, SortedList, s.text);
        EXPECT_EQ(index, s.expectedIndex) << s.text;
        // The handle is derived from the text, length times 100, so the loop below can work it out
        // again: "mike" gets 400 at index 0 and must still have it at index 3.
        win::ListSetHandle(dialog, SortedList, index,
                           static_cast<std::intptr_t>(std::string(s.text).size() * 100));
    }
    const std::vector<std::string> order = {"alpha", "delta", "Delta", "mike", "Zulu"};
    ASSERT_EQ(win::ListCount(dialog, SortedList), 5);
    for (int i = 0; i < 5; ++i) {
        const std::string& text = order[static_cast<std::size_t>(i)];
        EXPECT_EQ(win::ListItemText(dialog, SortedList, i), text);
        EXPECT_EQ(win::ListHandle(dialog, SortedList, i), static_cast<std::intptr_t>(text.size() * 100));
    }
    // Unsorted lists append.
    EXPECT_EQ(win::ListInsert(dialog, List, "b"), 0);
    // "a" after "b" stays at index 1, as this list lacks the Sorted style.
    EXPECT_EQ(win::ListInsert(dialog, List, "a"), 1);
    // Deleting "alpha" closes the gap, so "delta" moves from 1 to 0.
    win::ListDelete(dialog, SortedList, 0);
    EXPECT_EQ(win::ListItemText(dialog, SortedList, 0), "delta");
    // Indexes outside the list are answered with an empty text and a handle of 0, both above the
    // last item and below zero.
    EXPECT_EQ(win::ListItemText(dialog, SortedList, 9), "");
    EXPECT_EQ(win::ListHandle(dialog, SortedList, -1), 0);
    win::ListDeleteAll(dialog, SortedList);
    EXPECT_EQ(win::ListCount(dialog, SortedList), 0);
}

TEST_F(ControlsTest, ListSelectionSingleAndExtended) {
    for (const char* t : {"a", "b", "c", "d"}) {
        win::ListInsert(dialog, List, t);
        win::ListInsert(dialog, MultiList, t);
    }
    // Inserting items selects none of them; -1 stands for no selection.
    EXPECT_EQ(win::ListSelection(dialog, List), -1);
    win::ListSelect(dialog, List, 1, true);
    win::ListSelect(dialog, List, 3, true);  // single selection: replaces
    EXPECT_EQ(win::ListSelection(dialog, List), 3);
    // The third argument is the index to search behind. Item 3 is the selected one and the last,
    // so nothing follows and the answer is -1.
    EXPECT_EQ(win::ListSelection(dialog, List, 3), -1);
    EXPECT_GE(rec.Count(win::Msg::Control, List), 2);

    win::ListSelect(dialog, MultiList, 0, true);
    win::ListSelect(dialog, MultiList, 2, true);
    win::ListSelect(dialog, MultiList, 3, true);
    // Deselecting touches item 3 alone; 0 and 2 stay selected.
    win::ListSelect(dialog, MultiList, 3, false);
    std::vector<int> selected;
    // Walks the selection by passing each found index back as the place to continue from: 0, then
    // 2, then -1, which ends the loop.
    for (int i = win::ListSelection(dialog, MultiList); i >= 0;
         i = win::ListSelection(dialog, MultiList, i)) {
        selected.push_back(i);
    }
    EXPECT_EQ(selected, (std::vector<int>{0, 2}));

    // Forgets the notifications of the selections above, so that those examined next come from the
    // double click.
    rec.messages.clear();
    win::ListDoubleClick(dialog, List, 2);
    EXPECT_EQ(win::ListSelection(dialog, List), 2);
    ASSERT_FALSE(rec.Of(win::Msg::Control).empty());
    // Only the last notification is examined, so a selection notice may come before the Enter one.
    // p1 holds the control id and p2 the kind of notification.
    const win::Message last = rec.Of(win::Msg::Control).back();
    EXPECT_EQ(last.p1, List);
    EXPECT_EQ(last.p2, static_cast<std::intptr_t>(win::Notify::Enter));
}

// The box toggles by itself because its template style is AutoCheck; the program just hears about
// it.
TEST_F(ControlsTest, CheckBoxClickTogglesAndNotifies) {
    EXPECT_EQ(win::Check(dialog, Check), 0);
    win::ClickControl(dialog, Check);
    EXPECT_EQ(win::Check(dialog, Check), 1);
    EXPECT_EQ(rec.Count(win::Msg::Control, Check), 1);
    win::SetCheck(dialog, Check, 0);
    EXPECT_EQ(win::Check(dialog, Check), 0);
    EXPECT_EQ(rec.Count(win::Msg::Control, Check), 1);  // setting is no click
    // The box was unchecked just above, so a click that got through despite the disabling would
    // show as 1.
    win::EnableItem(dialog, Check, false);
    EXPECT_FALSE(win::IsItemEnabled(dialog, Check));
    win::ClickControl(dialog, Check);  // disabled: nothing
    EXPECT_EQ(win::Check(dialog, Check), 0);
}

TEST_F(ControlsTest, SpinButtonKeepsToItsLimits) {
    win::SpinSetLimits(dialog, Spin, 10, 3600);
    // 5 lies below the lower limit of 10 and is raised to it rather than refused.
    win::SpinSetValue(dialog, Spin, 5);
    EXPECT_EQ(win::SpinValue(dialog, Spin), 10);
    win::SpinSetValue(dialog, Spin, 300);
    EXPECT_EQ(win::SpinValue(dialog, Spin), 300);
    // The general number call reads a spin button as well, while asking for the spin value of
    // another kind of control gives an empty optional.
    EXPECT_EQ(win::ItemInt(dialog, Spin, false), 300);
    EXPECT_EQ(win::SpinValue(dialog, Entry), std::nullopt);
}

// A colour not set reads as an empty optional, so the default look differs from an explicitly set
// colour. Removing a colour and the index -3 both lead back to that state.
TEST_F(ControlsTest, ColorsAreSetReadBackAndRemoved) {
    const win::Hwnd mle = win::Control(dialog, Mle);
    EXPECT_EQ(win::PresColor(mle, win::PresParam::Background), std::nullopt);
    win::SetColorIndex(win::Control(dialog, Label), win::PresParam::Background, 3);
    EXPECT_EQ(rec.Count(win::Msg::PresParamChanged), 0);  // only subclassed controls tell
    // From here on the Mle reports its colour changes; the label's change above went unreported
    // because the label was not subclassed.
    win::SubclassControl(dialog, Mle);
    win::SetColorIndex(mle, win::PresParam::Background, 5);
    win::SetColorRgb(mle, win::PresParam::Foreground, 0x123456);
    EXPECT_EQ(win::PresColor(mle, win::PresParam::Background), 0x00FFFFu);
    EXPECT_EQ(win::PresColor(mle, win::PresParam::Foreground), 0x123456u);
    // For the edit field the background goes to the palette's Base role and the foreground to
    // Text. Dark 0x123456 on cyan is readable as it is, so it is shown unchanged.
    const QPalette palette = Widget<QPlainTextEdit>(Mle)->palette();
    EXPECT_EQ(palette.color(QPalette::Base), QColor(0x00, 0xFF, 0xFF));
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Text), QColor(0x12, 0x34, 0x56));
    const auto changes = rec.Of(win::Msg::PresParamChanged);
    // One message per colour set, in the order of the calls, with the control id in p1 and the
    // parameter that changed in p2.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].p1, Mle);
    EXPECT_EQ(changes[0].p2, static_cast<std::intptr_t>(win::PresParam::Background));

    win::RemovePresParam(mle, win::PresParam::Background);
    EXPECT_EQ(win::PresColor(mle, win::PresParam::Background), std::nullopt);
    win::SetColorIndex(mle, win::PresParam::Foreground, -3);  // -3: back to the default
    EXPECT_EQ(win::PresColor(mle, win::PresParam::Foreground), std::nullopt);
    win::SetColorIndex(mle, win::PresParam::Foreground, 99);  // no such index: ignored
    EXPECT_EQ(win::PresColor(mle, win::PresParam::Foreground), std::nullopt);
}

// QColor::rgb() fills the top byte with FF for opaque; masking it off gives the 0xRRGGBB form of
// the win calls. QColor(0x12, 0x34, 0x56) becomes 0x123456 instead of 0xFF123456.
std::uint32_t Rgb(const QColor& c) { return static_cast<std::uint32_t>(c.rgb() & 0xFFFFFF); }

// A colour that says something ("Listen ON" in yellow, a red status) is drawn
// readable on the face it sits on, on a light and on a dark desktop; what
// the program reads back is the colour it set.
TEST_F(ControlsTest, ColouredTextsAreShownReadableAndReadBackAsSet) {
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    // Setting a colour with a group changes that group alone, so all three are filled. The
    // disabled label below is judged by its Disabled colours.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        dark.setColor(group, QPalette::Window, QColor(0x31, 0x36, 0x3B));
        dark.setColor(group, QPalette::Button, QColor(0x31, 0x36, 0x3B));
        dark.setColor(group, QPalette::Base, QColor(0x23, 0x26, 0x29));
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            dark.setColor(group, role, QColor(0xEF, 0xF0, 0xF1));
    }
    for (const QPalette& desktop : {light, dark}) {
        // The palette applies to the whole application, and the dialog was loaded before it
        // changed, so the controls have to work with the new desktop colours when their own are
        // set.
        QApplication::setPalette(desktop);
        SCOPED_TRACE(&desktop == &light ? "light desktop" : "dark desktop");
        const win::Hwnd push = win::Control(dialog, Push);
        for (const int index : {6, 2, 1, 4, 5}) {  // yellow, red, blue, green, cyan
            win::SetColorIndex(push, win::PresParam::Foreground, index);
            EXPECT_EQ(win::PresColor(push, win::PresParam::Foreground), win::ColorIndexToRgb(index));
            const QPalette shown = Widget<QPushButton>(Push)->palette();
            // Contrast is taken from the widget's palette, text against face, not from the colour
            // asked for. Yellow may therefore be shown in another shade on a light face, while the
            // read-back above stays yellow.
            EXPECT_GE(win::ContrastRatio(Rgb(shown.color(QPalette::Active, QPalette::ButtonText)),
                                         Rgb(shown.color(QPalette::Active, QPalette::Button))),
                      win::ReadableContrast)
                << index;
        }
        // A background without a text colour: the text turns black or white
        // where the desktop's own text colour would not read, disabled too.
        const win::Hwnd label = win::Control(dialog, Label);
        win::EnableWindow(label, false);
        for (const int index : {5, 2, 15, -2}) {  // cyan, red, pale grey, white
            win::SetColorIndex(label, win::PresParam::Background, index);
            // Adapting the text to the background must not look like a colour set by the program,
            // so the foreground still reads as unset.
            EXPECT_EQ(win::PresColor(label, win::PresParam::Foreground), std::nullopt);
            const QPalette shown = Widget<QLabel>(Label)->palette();
            for (auto group : {QPalette::Active, QPalette::Disabled}) {
                EXPECT_GE(win::ContrastRatio(Rgb(shown.color(group, QPalette::WindowText)),
                                             win::ColorIndexToRgb(index)),
                          win::ReadableContrast)
                    << index << " group " << group;
            }
        }
        // Clears both colours so that the next desktop starts with unset controls.
        win::RemovePresParam(label, win::PresParam::Background);
        win::RemovePresParam(push, win::PresParam::Foreground);
    }
    // The checks above do not abort the test, so a failed one still gets here and later tests find
    // the usual palette.
    QApplication::setPalette(light);
}

TEST_F(ControlsTest, TheDesktopIsDarkWhenItsWindowsAreDarkerThanItsText) {
    const QPalette light = QApplication::palette();
    EXPECT_FALSE(win::DesktopIsDark());  // the offscreen platform's palette
    QPalette dark = light;
    // Without a group, setColor fills all groups. Window at 20 against text at F0 makes the window
    // the darker of the two, which is what decides.
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0));
    QApplication::setPalette(dark);
    EXPECT_TRUE(win::DesktopIsDark());
    QApplication::setPalette(light);
}

TEST_F(ControlsTest, ColorIndexesMapToTheirColors) {
    // Colours are written 0xRRGGBB, with red in the high byte, so index 1 is blue and index 2 red.
    // The negative indexes are white and black.
    const std::pair<int, std::uint32_t> table[] = {{-2, 0xFFFFFF}, {-1, 0x000000}, {1, 0x0000FF},
                                                   {2, 0xFF0000},  {5, 0x00FFFF},  {8, 0x808080},
                                                   {15, 0xCCCCCC}};
    for (const auto& [index, rgb] : table) EXPECT_EQ(win::ColorIndexToRgb(index), rgb) << index;
}

TEST_F(ControlsTest, FontNamesMapToFamiliesAndStyles) {
    struct Case {
        const char* name;
        QFont::StyleHint hint;
        int points;
        bool bold, italic;
    };
    // A name is the size in points, a dot, the face and then style words: "24.Tms Rmn Bold Italic"
    // is 24 points, a serif face, bold and italic. The style hint is compared instead of the
    // family, as installed fonts differ between machines.
    const Case cases[] = {
        {"8.Helv", QFont::SansSerif, 8, false, false},
        {"24.Tms Rmn Bold Italic", QFont::Serif, 24, true, true},
        {"10.System VIO", QFont::Monospace, 10, false, false},
        {"12.Times New Roman Italic", QFont::Serif, 12, false, true},
    };
    const win::Hwnd label = win::Control(dialog, Label);
    for (const Case& c : cases) {
        win::SetFontName(label, c.name);
        EXPECT_EQ(win::FontName(label), c.name);
        const QFont f = win::detail::Find(label)->widget->font();
        EXPECT_EQ(f.styleHint(), c.hint) << c.name;
        EXPECT_EQ(f.pointSize(), c.points) << c.name;
        EXPECT_EQ(f.bold(), c.bold) << c.name;
        EXPECT_EQ(f.italic(), c.italic) << c.name;
    }
    // Missing number, missing dot, a size that is no number or is 0, and a missing face are
    // ignored. The font then stays as the last row of the table left it, so a row added at the end
    // changes the expectation here.
    for (const char* bad : {"", "Helv", ".Helv", "x.Helv", "0.Helv", "12."}) {
        win::SetFontName(label, bad);
        EXPECT_EQ(win::FontName(label), "12.Times New Roman Italic") << '"' << bad << '"';
    }
}

TEST_F(ControlsTest, FilesDroppedOnAControlReachItsHandlerWithTheKeysHeld) {
    std::vector<std::string> dropped;
    std::uint32_t keys = 0;
    // The first function decides whether a set of files is welcome, here exactly one; the second
    // receives the files once that is granted.
    win::AcceptFileDrops(
        dialog, Mle, [](const std::vector<std::string>& paths) { return paths.size() == 1; },
        [&](const std::vector<std::string>& paths) {
            dropped = paths;
            // The keys are read while the drop is being handled, which is when the handler needs
            // them.
            keys = win::KeyState();
        });
    EXPECT_TRUE(win::DropFiles(dialog, Mle, {"/tmp/report.txt"}, win::ModCtrl));
    EXPECT_EQ(dropped, (std::vector<std::string>{"/tmp/report.txt"}));
    EXPECT_EQ(keys, win::ModCtrl);
    dropped.clear();
    EXPECT_FALSE(win::DropFiles(dialog, Mle, {"/tmp/a", "/tmp/b"}));  // refused: two files
    EXPECT_TRUE(dropped.empty());
    EXPECT_EQ(win::ItemText(dialog, Mle), "");                         // no file name pasted as text
    EXPECT_FALSE(win::DropFiles(dialog, Entry, {"/tmp/report.txt"}));  // not accepting drops
}

TEST_F(ControlsTest, DraggingOutOfASourceStartsItsDrag) {
    int begun = 0;
    // Starts as true, so the false expected at the end can only come from the call inside the drag
    // handler.
    bool dropped = true;
    win::SetDragSource(dialog, Mle, [&] {
        ++begun;
        dropped = win::DragFileOut(dialog, Mle, "/tmp/TEMP1.TXT");
    });
    // A QPlainTextEdit receives its mouse events through its viewport, so they are sent there and
    // not to the field itself.
    QWidget* viewport = Widget<QPlainTextEdit>(Mle)->viewport();
    // The pointer travels 55 across and 35 down, well beyond Qt's default start distance for a
    // drag, so the move cannot pass for a shaky click.
    const QPointF start(5, 5), far(60, 40);
    QMouseEvent press(QEvent::MouseButtonPress, start, viewport->mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // A move has no button of its own, hence NoButton, but the left button is listed as held;
    // without that it would be no drag.
    QMouseEvent move(QEvent::MouseMove, far, viewport->mapToGlobal(far), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    // sendEvent delivers before it returns, so the events can live on the stack and the drag is
    // over when the counters are checked.
    QCoreApplication::sendEvent(viewport, &press);
    QCoreApplication::sendEvent(viewport, &move);
    EXPECT_EQ(begun, 1);
    EXPECT_FALSE(dropped);  // nobody took it: the offscreen drag ends at once
}

}  // namespace
