// SPDX-License-Identifier: MIT
#pragma once
// The one look of a heading in the dialogs of both programs (a dialog's
// headline, an About box's name or version, a notification's headline): a
// serif, bold and italic, in the desktop's text colour so that it reads on
// light and dark desktops alike.

inline constexpr const char* HeadingFont = "14.Tms Rmn Bold Italic";
