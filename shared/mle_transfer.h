// SPDX-License-Identifier: MIT
#pragma once
// Moving long texts into and out of multi-line entry fields in pieces of at
// most 65535 characters. Callable from any thread (the window layer runs each
// piece on the GUI thread).

#include <functional>
#include <string>
#include <string_view>

#include "platform/window/window.h"

constexpr int TransferPieceSize = 65535;

// Inserts text at insertionPoint (negative: at the cursor, i.e. the end of
// the selection) of the multi-line field; pieces land at consecutive
// positions. Returns the number of characters inserted (fewer when the
// field's text limit is reached).
int ImportText(win::Hwnd dialog, int controlId, int insertionPoint, std::string_view text);

// The characters from start up to start + length of the field's text (the
// part that exists); an empty range gives an empty text. The length of the
// text is the count callers need.
std::string ExportText(win::Hwnd dialog, int controlId, int start, int length);

// ---------------------------------------------------------------- the piece loops, for tests

// insert(position, piece) inserts one piece and returns how many characters
// it took.
int ImportTextInPieces(int insertionPoint, std::string_view text,
                       const std::function<int(int position, const std::string& piece)>& insert);
// exportPiece(position, count) returns up to count characters from position.
std::string ExportTextInPieces(int start, int count,
                               const std::function<std::string(int position, int count)>& exportPiece);
