// SPDX-License-Identifier: MIT
#pragma once
// The calls that drive the window layer from outside: the automation interface
// (tests drive the programs through it) and the dialog screenshot tool. They
// act as a user would: a click delivers the same messages as a real click.
// Program code has no use for them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace win {

enum class WindowKind { Frame, Dialog, MessageBox, FileDialog, Control };
std::vector<Hwnd> TopLevelWindows();  // frames, top-level dialogs, message boxes, in creation order
WindowKind KindOf(Hwnd w);
// Every text the frame's title bar has shown, oldest first (at most the last 500).
std::vector<std::string> TitleHistory(Hwnd frame);
// Every background colour (0xRRGGBB) set on the window, oldest first (at most the last 500).
std::vector<std::uint32_t> BackgroundHistory(Hwnd w);
// Message box: its text, and pressing one of its buttons by result code.
std::string BoxText(Hwnd box);
bool AnswerBox(Hwnd box, int result);
// Answer the next message box that opens (result code) instead of showing it.
void AnswerNextBox(int result);
// Answer the next file dialog with a path (nullopt = cancel).
void AnswerNextFileDialog(std::optional<std::string> path);
// An open file dialog as it stands: its current folder and the text of its
// file name field; and pressing its OK button as the user would.
struct FileDialogState {
    std::string folder;
    std::string fileName;
    std::string okLabel;
};
std::optional<FileDialogState> FileDialogNow(Hwnd dialog);
bool PressFileDialogOk(Hwnd dialog);
// Answers the newest open font or colour dialog as if the user picked the
// value there ("size.Face" / "#RRGGBB"; nullopt cancels). False when none is open.
bool AnswerPicker(std::optional<std::string> value);
// Selects a file of the dialog's folder in its list, as a click would.
bool SelectInFileDialog(Hwnd dialog, const std::string& name);
// Simulated user input; mods are held for the duration of the event.
void ClickControl(Hwnd dialog, int id, std::uint32_t mods = ModNone);
void ChooseMenuItem(Hwnd frame, int itemId, std::uint32_t mods = ModNone);  // InitMenu of its submenu first
// Types text into an entry or multi-line control at its cursor; "\n" in text
// is the Enter key (delivered as Char to a subclassed control first).
void TypeKeys(Hwnd dialog, int id, const std::string& text, std::uint32_t mods = ModNone);
void ListDoubleClick(Hwnd dialog, int id, int index);
// A button 1 double click on the window itself (a frame: on its client).
void DoubleClickWindow(Hwnd w);
// Drops files on a control as a user would; true when the control took them.
bool DropFiles(Hwnd dialog, int id, const std::vector<std::string>& paths, std::uint32_t mods = ModNone);
// Starts dragging out of a drag source control, as the user's drag gesture
// does once the mouse has moved far enough (the selection stays as it is).
bool BeginDragOut(Hwnd dialog, int id);
// Lines a multi-line control has shown through MleAppendLine so far.
std::uint64_t MleLinesAppended(Hwnd dialog, int id);
// Renders the window to a PNG file; false on failure.
bool GrabToPng(Hwnd w, const std::string& path);

}  // namespace win
