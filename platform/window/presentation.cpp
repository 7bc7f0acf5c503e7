// SPDX-License-Identifier: MIT
// Presentation parameters: foreground and background colours and the font of
// a window, kept as set so that they can be read back (and saved). What is
// shown keeps text readable: a colour that says something is drawn at least
// 4.5:1 against its background, darker or lighter in the same hue when the
// colour as set is not (contrast.h); a background set without a text colour
// gets black or white text when the desktop's text colour does not read on it.
// Fonts are named "size.Face[ Bold][ Italic]": Helv -> sans serif,
// Tms Rmn / Times New Roman -> serif, System VIO -> monospace; another face
// name is asked of the font system as it stands.

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <array>
#include <charconv>

#include "platform/window/contrast.h"
#include "platform/window/internal.h"

namespace win {
namespace detail {
namespace {

struct IndexedColor {
    int index;
    std::uint32_t rgb;
};
constexpr std::array<IndexedColor, 18> ColorTable{{
    {-2, 0xFFFFFF},  // white
    {-1, 0x000000},  // black
    {0, 0xFFFFFF},   // background: the default window background, white
    {1, 0x0000FF},   // blue
    {2, 0xFF0000},   // red
    {3, 0xFF00FF},   // pink
    {4, 0x00FF00},   // green
    {5, 0x00FFFF},   // cyan
    {6, 0xFFFF00},   // yellow
    {7, 0x000000},   // neutral: the default foreground, black
    {8, 0x808080},   // dark grey
    {9, 0x000080},   // dark blue
    {10, 0x800000},  // dark red
    {11, 0x800080},  // dark pink
    {12, 0x008000},  // dark green
    {13, 0x008080},  // dark cyan
    {14, 0x808000},  // brown
    {15, 0xCCCCCC},  // pale grey
}};

QColor ToQColor(std::uint32_t rgb) {
    return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Like the other input of a control, the change reaches the procedure only
// for a subclassed control; a dialog hears about its own (p1 0).
void NotifyChange(const WindowPtr& w, PresParam which) {
    if (w->kind == WindowKind::Control && !w->subclassed) return;
    const int id = w->kind == WindowKind::Control ? w->id : 0;
    Deliver(w->hwnd, {Msg::PresParamChanged, id, static_cast<std::intptr_t>(which)});
}

bool EndsWithWord(std::string& s, const std::string& word) {
    if (s.size() < word.size() + 1) return false;
    if (s.compare(s.size() - word.size(), word.size(), word) != 0 || s[s.size() - word.size() - 1] != ' ') {
        return false;
    }
    s.erase(s.size() - word.size() - 1);
    return true;
}

}  // namespace

QFont FontFromName(const std::string& name, bool* ok) {
    *ok = false;
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos || dot == 0) return {};
    int points = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + dot, points);
    if (ec != std::errc() || end != name.data() + dot || points <= 0 || points > 500) return {};
    std::string face = name.substr(dot + 1);
    // "Outline" names the font technology of the system the names come from, not a face.
    if (face.ends_with(".Outline")) face.resize(face.size() - 8);
    bool bold = false, italic = false;
    for (bool changed = true; changed;) {
        changed = false;
        if (EndsWithWord(face, "Bold")) bold = changed = true;
        if (EndsWithWord(face, "Italic")) italic = changed = true;
    }
    while (!face.empty() && face.back() == ' ') face.pop_back();
    if (face.empty()) return {};
    QFont font;
    if (face == "Helv" || face == "Helvetica") {
        font.setFamily(QStringLiteral("Sans Serif"));
        font.setStyleHint(QFont::SansSerif);
    } else if (face == "Tms Rmn" || face == "Times New Roman") {
        font.setFamily(QStringLiteral("Serif"));
        font.setStyleHint(QFont::Serif);
    } else if (face == "System VIO" || face == "System Monospaced" || face == "Courier") {
        font.setFamily(QStringLiteral("Monospace"));
        font.setStyleHint(QFont::Monospace);
    } else {
        font.setFamily(Latin1(face));
    }
    font.setPointSize(points);
    font.setBold(bold);
    font.setItalic(italic);
    *ok = true;
    return font;
}

namespace {

std::uint32_t ToRgb(const QColor& c) {
    return (static_cast<std::uint32_t>(c.red()) << 16) | (static_cast<std::uint32_t>(c.green()) << 8) |
           static_cast<std::uint32_t>(c.blue());
}

// The palette roles a widget paints its face and its text with.
struct Roles {
    QPalette::ColorRole back, text;
};

Roles RolesOf(const QWidget* widget) {
    if (qobject_cast<const QPushButton*>(widget)) return {QPalette::Button, QPalette::ButtonText};
    if (qobject_cast<const QAbstractScrollArea*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
        qobject_cast<const QAbstractSpinBox*>(widget)) {
        return {QPalette::Base, QPalette::Text};
    }
    return {QPalette::Window, QPalette::WindowText};
}

// The text areas (multi-line entries, lists) show the colours their user
// chose as chosen; every other text that a program colours to say something
// ("Listen ON", a status) is shown readable on its background.
bool KeepsForegroundAsSet(const WindowPtr& w) {
    return w->kind == WindowKind::Control &&
           (w->controlKind == ControlKind::MultiLine || w->controlKind == ControlKind::ListBox);
}

}  // namespace

void ApplyPresentation(const WindowPtr& w) {
    if (!w->widget) return;
    // What the widget shows without colours of its own: its parent's and
    // the desktop's palette, as Qt resolves them for it.
    w->widget->setPalette(QPalette());
    const QPalette inherited = w->widget->palette();
    const Roles roles = RolesOf(w->widget);
    const std::uint32_t back = w->back ? *w->back : ToRgb(inherited.color(QPalette::Active, roles.back));
    // The colour the text is drawn in, when it is not the palette's own.
    std::optional<std::uint32_t> text;
    if (w->fore) {
        text = KeepsForegroundAsSet(w) ? *w->fore : ReadableOn(*w->fore, back);
    } else if (w->back) {
        const std::uint32_t paletteText = ToRgb(inherited.color(QPalette::Active, roles.text));
        if (ContrastRatio(paletteText, back) < ReadableContrast) text = PlainTextOn(back);
    }

    QPalette palette;  // only the roles set here override what the window inherits
    if (w->back) {
        const QColor c = ToQColor(*w->back);
        for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) palette.setColor(role, c);
    }
    const auto setText = [&palette](QPalette::ColorGroup group, std::uint32_t rgb) {
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, ToQColor(rgb));
    };
    if (text) {
        setText(QPalette::Active, *text);
        setText(QPalette::Inactive, *text);
    }
    // Disabled controls keep their greyed text. A static text on a background
    // of its own is a display (a status), not a control one could use: greyed
    // it would not read, so it reads as when enabled.
    if (qobject_cast<QLabel*>(w->widget) && w->back) {
        const std::uint32_t greyed = ToRgb(inherited.color(QPalette::Disabled, roles.text));
        if (text) {
            setText(QPalette::Disabled, *text);
        } else if (ContrastRatio(greyed, back) < ReadableContrast) {
            setText(QPalette::Disabled, ToRgb(inherited.color(QPalette::Active, roles.text)));
        }
    }
    w->widget->setPalette(palette);
    w->widget->setAutoFillBackground(w->back.has_value());
}

}  // namespace detail

using namespace detail;

std::uint32_t ColorIndexToRgb(int colorIndex) {
    for (const IndexedColor& c : ColorTable) {
        if (c.index == colorIndex) return c.rgb;
    }
    return 0x000000;
}

void SetColorRgb(Hwnd w, PresParam which, std::uint32_t rgb) {
    OnGuiVoid([=] {
        const WindowPtr rec = Live(w);
        if (!rec || which == PresParam::Font) return;
        (which == PresParam::Foreground ? rec->fore : rec->back) = rgb & 0xFFFFFF;
        if (which == PresParam::Background) {
            rec->backHistory.push_back(rgb & 0xFFFFFF);
            if (rec->backHistory.size() > 500) rec->backHistory.pop_front();
        }
        ApplyPresentation(rec);
        NotifyChange(rec, which);
    });
}

void SetColorIndex(Hwnd w, PresParam which, int colorIndex) {
    if (colorIndex == -3) {
        RemovePresParam(w, which);
        return;
    }
    if (colorIndex < -3 || colorIndex > 15) return;
    SetColorRgb(w, which, ColorIndexToRgb(colorIndex));
}

std::optional<std::uint32_t> PresColor(Hwnd w, PresParam which) {
    return OnGui<std::optional<std::uint32_t>>([=]() -> std::optional<std::uint32_t> {
        const WindowPtr rec = Live(w);
        if (!rec || which == PresParam::Font) return std::nullopt;
        return which == PresParam::Foreground ? rec->fore : rec->back;
    });
}

void RemovePresParam(Hwnd w, PresParam which) {
    OnGuiVoid([=] {
        const WindowPtr rec = Live(w);
        if (!rec) return;
        if (which == PresParam::Foreground) rec->fore.reset();
        if (which == PresParam::Background) rec->back.reset();
        if (which == PresParam::Font) {
            rec->fontName.clear();
            rec->widget->setFont(QFont());
            rec->widget->setAttribute(Qt::WA_SetFont, false);
        }
        ApplyPresentation(rec);
        NotifyChange(rec, which);
    });
}

void SetFontName(Hwnd w, const std::string& font) {
    OnGuiVoid([&] {
        const WindowPtr rec = Live(w);
        if (!rec) return;
        bool ok = false;
        const QFont f = FontFromName(font, &ok);
        if (!ok) return;
        rec->fontName = font;
        rec->widget->setFont(f);
        NotifyChange(rec, PresParam::Font);
    });
}

bool DesktopIsDark() {
    return OnGui<bool>([] {
        const QPalette palette = QApplication::palette();
        return IsDarkPalette(ToRgb(palette.color(QPalette::Active, QPalette::Window)),
                             ToRgb(palette.color(QPalette::Active, QPalette::WindowText)));
    });
}

std::vector<std::uint32_t> BackgroundHistory(Hwnd w) {
    return OnGui<std::vector<std::uint32_t>>([w]() -> std::vector<std::uint32_t> {
        const WindowPtr rec = Live(w);
        if (!rec) return {};
        return {rec->backHistory.begin(), rec->backHistory.end()};
    });
}

std::string FontName(Hwnd w) {
    return OnGui<std::string>([w]() -> std::string {
        const WindowPtr rec = Live(w);
        return rec ? rec->fontName : std::string();
    });
}

}  // namespace win
