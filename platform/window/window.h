// SPDX-License-Identifier: MIT
#pragma once
// The window layer: dialogs built from templates, controls found by numeric id,
// frames, menus, timers, message boxes and command messages, on Qt Widgets.
//
// Rules every caller may rely on:
//  - Every function here may be called from any thread. Widgets are touched
//    only on the GUI thread: a call from another thread runs there and waits
//    for the result ("send"); Post* calls queue and return at once.
//  - Windows are named by a Hwnd, a number that is never reused within the
//    process. A call on a Hwnd that no longer exists does nothing and returns
//    the "empty" result (0, false, empty text).
//  - Positions and sizes are in the programs' own coordinates: origin
//    at the bottom-left of the screen (or of the parent window for controls),
//    y grows upwards, in pixels. Templates are in dialog units (the dialog
//    font's average character width / 4, height / 8) and are converted when a
//    dialog is built.
//  - A dialog procedure runs on the GUI thread. Before or instead of its own
//    handling it hands every message to DialogFrameHelper (shared/).
//  - Modal dialogs and message boxes opened from a worker thread run on the
//    GUI thread; the worker blocks until they are dismissed and gets the result.
//  - Texts are 8-bit characters (ISO 8859-1), as they travel on the network:
//    each byte of a std::string is one character on screen. A character typed
//    that has no 8-bit form arrives as "?".

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace win {

using Hwnd = std::uint32_t;
constexpr Hwnd NoWindow = 0;
constexpr Hwnd Desktop = 1;  // the screen; owner of top-level windows

// ---------------------------------------------------------------- templates

enum class ControlKind {
    Static,  // static text
    Button,  // push button
    CheckBox,
    RadioButton,
    GroupBox,
    Entry,      // single-line entry field
    MultiLine,  // multi-line entry (MLE)
    ListBox,
    SpinButton,
};

// Style flags of a control template (combine with |).
enum Style : std::uint32_t {
    None = 0,
    Default = 1u << 0,       // default push button (Enter presses it)
    AutoCheck = 1u << 1,     // check box / radio button toggles itself on click
    ReadOnly = 1u << 2,      // entry / multi-line
    HiddenInput = 1u << 3,   // entry shows no characters (passwords)
    WordWrap = 1u << 4,      // multi-line, list: wrap lines at the window edge
    HScroll = 1u << 5,       // multi-line: horizontal scroll bar
    VScroll = 1u << 6,       // multi-line / list: vertical scroll bar
    Disabled = 1u << 7,      // starts disabled
    Hidden = 1u << 8,        // starts invisible
    Sorted = 1u << 9,        // list box: items sorted by text on insertion
    MultiSelect = 1u << 10,  // list box: extended selection
    Group = 1u << 11,        // first control of a radio group
    CenterText = 1u << 12,   // static text centred
    RightText = 1u << 13,    // static text right aligned
};

struct ControlTemplate {
    int id = 0;
    ControlKind kind = ControlKind::Static;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units, bottom-left origin
    std::string text;                  // "~" marks the mnemonic character
    std::uint32_t style = None;
    std::string font;                    // "size.Face" presentation font, or empty
    int textLimit = 0;                   // entry / multi-line limit, 0 = default
    int foreColor = -3, backColor = -3;  // colour index (see SetPresColor), -3 = none
};

// A control template in one expression, for templates written as data.
inline ControlTemplate MakeControl(ControlKind kind, int id, int x, int y, int cx, int cy,
                                   std::string text = {}, std::uint32_t style = None, std::string font = {},
                                   int textLimit = 0) {
    ControlTemplate c;
    c.id = id;
    c.kind = kind;
    c.x = x;
    c.y = y;
    c.cx = cx;
    c.cy = cy;
    c.text = std::move(text);
    c.style = style;
    c.font = std::move(font);
    c.textLimit = textLimit;
    return c;
}

struct DialogTemplate {
    int id = 0;
    std::string title;
    int cx = 0, cy = 0;  // dialog units
    std::string font = "8.Helv";
    std::vector<ControlTemplate> controls;
};

enum MenuFlags : std::uint32_t {
    MenuNone = 0,
    MenuDisabled = 1u << 0,
    MenuChecked = 1u << 1,
    MenuSeparator = 1u << 2,
};

struct MenuItem {
    int id = 0;
    std::string text;  // "~" marks the mnemonic; "\t" separates an accelerator hint
    std::uint32_t flags = MenuNone;
    std::vector<MenuItem> submenu;  // non-empty: this item opens a submenu
};

struct MenuTemplate {
    int id = 0;
    std::vector<MenuItem> items;
};

enum KeyMod : std::uint32_t { ModNone = 0, ModShift = 1, ModCtrl = 2, ModAlt = 4 };

struct AccelEntry {
    std::uint32_t mods = ModNone;
    int key = 0;  // an upper-case letter 'A'..'Z', a digit, or a Qt::Key value
    int command = 0;
};

struct AccelTemplate {
    int id = 0;
    std::vector<AccelEntry> entries;
};

// A program registers its resources once at start-up, before any dialog is built.
void RegisterDialog(DialogTemplate t);
void RegisterMenu(MenuTemplate t);
void RegisterAccelTable(AccelTemplate t);
const DialogTemplate* FindDialogTemplate(int id);
const MenuTemplate* FindMenuTemplate(int id);
const AccelTemplate* FindAccelTable(int id);

// ---------------------------------------------------------------- messages

enum class Msg {
    InitDialog,        // p1: 0, p2: the create-parameter block (void*) as integer
    Destroy,           // the dialog is being destroyed; last message
    Command,           // p1: command id, p2: CommandSource
    Control,           // p1: control id, p2: Notify code
    Timer,             // p1: timer id
    Close,             // close request (system menu, Alt+F4, PostClose)
    InitMenu,          // p1: id of the submenu about to open
    Size,              // p1: old size packed (cx << 16 | cy), p2: new size packed
    PositionChanged,   // the frame moved or was sized; p1, p2 as for Size
    Minimize,          // the frame is being minimised
    Restore,           // the frame is being restored
    PresParamChanged,  // p1: control id (0: the dialog itself), p2: PresParam; subclassed controls only
    Char,              // key typed in a subclassed control: p1 control id, p2 key (Qt::Key), mods in KeyState
    ContextMenu,       // right click on a control: p1 control id
    DoubleClick,       // button 1 double click on a frame client made with FrameMoveByClient
    User,              // first message number free for a program's own use (p1 = number - User)
};

enum class CommandSource { Menu = 1, Button = 2, Accelerator = 3, Other = 0 };

// Key codes of Char messages (Qt::Key values) that programs test for; Enter
// arrives as KeyReturn from the main keyboard and KeyEnter from the keypad.
constexpr std::intptr_t KeyEscape = 0x01000000, KeyTab = 0x01000001, KeyBackspace = 0x01000003,
                        KeyReturn = 0x01000004, KeyEnter = 0x01000005;

enum class Notify {
    Clicked = 1,      // check box, radio button clicked
    Selected = 2,     // list box selection changed
    Enter = 3,        // list box item double-clicked or Enter pressed
    Changed = 4,      // entry / multi-line text changed
    SpinChanged = 5,  // spin button value changed
};

struct Message {
    Msg msg;
    std::intptr_t p1 = 0;
    std::intptr_t p2 = 0;
};

// Returns 0 when the message was handled, non-zero to let the layer do its
// default handling (for Close: the default is to run nothing; the helper's
// Close handling dismisses and destroys).
using DialogProc = std::function<std::intptr_t(Hwnd dialog, const Message&)>;

inline std::intptr_t PackSize(int cx, int cy) {
    return (static_cast<std::intptr_t>(cx) << 16) | (cy & 0xffff);
}
inline int PackedCx(std::intptr_t v) { return static_cast<int>(v >> 16); }
inline int PackedCy(std::intptr_t v) { return static_cast<int>(v & 0xffff); }

// ---------------------------------------------------------------- application

// Creates the Qt application for the GUI thread; call once from main().
void Initialize(int& argc, char** argv);
// Runs the message loop until Quit; returns its code.
int RunMessageLoop();
// Ends RunMessageLoop (the "quit message"); may be posted from any thread.
void PostQuit(int code = 0);
bool IsGuiThread();
// Runs fn on the GUI thread and waits (send) / queues it and returns (post).
void SendToGui(const std::function<void()>& fn);
void PostToGui(std::function<void()> fn);
// Waits until done() holds. On the GUI thread it meanwhile runs the work
// other threads wait for (SendToGui and every window call made from a
// worker), so a thread that is ending may still use the window while the GUI
// thread waits to join it. Posted messages and the user's input wait.
void WaitServingWorkers(const std::function<bool()>& done);

// ---------------------------------------------------------------- dialogs and frames

enum FrameFlags : std::uint32_t {
    FrameTitleBar = 1u << 0,
    FrameSysMenu = 1u << 1,
    FrameMenu = 1u << 2,  // menu bar loaded from the menu template with the frame id
    FrameMinButton = 1u << 3,
    FrameMaxButton = 1u << 4,
    FrameTaskList = 1u << 5,    // listed in the switch list
    FrameAccelTable = 1u << 6,  // accelerator table with the frame id
    FrameSizeBorder = 1u << 7,
    // Button 1 pressed anywhere on the client (outside controls that take the
    // mouse) moves the frame with the pointer; a double click there arrives
    // at the client as DoubleClick.
    FrameMoveByClient = 1u << 8,
};

// Builds the dialog from its template as a top-level window owned by owner
// (NoWindow / Desktop = none) and delivers InitDialog with createParams.
// The window starts hidden; the caller (or the helper) shows it.
Hwnd LoadDialog(Hwnd owner, int dialogId, DialogProc proc, void* createParams);
// Creates an invisible frame with the given title and flags, builds dialog
// dialogId as its client (InitDialog delivered with createParams) and returns the
// frame; the frame is not shown. NoWindow when the template does not exist.
Hwnd CreateFrame(Hwnd owner, int dialogId, DialogProc proc, const std::string& title,
                 std::uint32_t frameFlags, void* createParams);
// For a frame, its client dialog; for a client dialog, its frame; else NoWindow.
Hwnd ClientOf(Hwnd frame);
Hwnd FrameOf(Hwnd dialog);
bool IsFrameClient(Hwnd dialog);
bool IsWindow(Hwnd w);
Hwnd Owner(Hwnd w);
int DialogId(Hwnd w);  // template id of a dialog, frame id of a frame, control id of a control

// Modal loop on the calling thread's behalf: returns the result given to
// DismissDialog, or 2 when the window was destroyed without one.
int ProcessDialog(Hwnd dialog);
void DismissDialog(Hwnd dialog, int result);
void DestroyWindow(Hwnd w);  // delivers Destroy, then deletes; frames take their client along

// The create-parameter block kept for a dialog (window word 0).
void* WindowWord(Hwnd dialog);
void SetWindowWord(Hwnd dialog, void* block);

// ---------------------------------------------------------------- position and state

struct Rect {
    int x = 0, y = 0, cx = 0, cy = 0;  // bottom-left origin
    bool operator==(const Rect&) const = default;
};

int ScreenWidth();
int ScreenHeight();
int MenuBarHeight();
// The position the desktop proposes for a new program window.
Rect ProposedWindowPosition();
// r moved and cut so that it lies on the screen whole: a stored position that
// came from another screen, or a damaged one, still gives a usable window.
Rect FitOnScreen(const Rect& r);
// For a frame: the frame's outer rectangle; for a control: relative to its dialog.
Rect WindowPos(Hwnd w);
void SetWindowPos(Hwnd w, const Rect& r);
void MoveWindow(Hwnd w, int x, int y);
// Frame rectangle that holds a client of the given size (adds title bar, menu, borders).
Rect FrameRectForClient(Hwnd frame, int clientCx, int clientCy);
Rect FrameBorderSize(Hwnd frame);  // cx, cy: border thickness

void ShowWindow(Hwnd w, bool show);
bool IsVisible(Hwnd w);
void ActivateWindow(Hwnd w);  // show, raise to the top and give it the focus
void RaiseWindow(Hwnd w);     // to the top of the z-order only: no focus, no move, not shown if hidden
void MinimizeWindow(Hwnd w);
void RestoreWindow(Hwnd w);
void MaximizeWindow(Hwnd w);
bool IsMinimized(Hwnd w);
bool IsActiveWindow(Hwnd w);
// The wait pointer over the window (and its frame) while busy; the normal one after.
void SetWaitPointer(Hwnd w, bool busy);  // the window (or its frame) has the keyboard focus of the desktop
void SetIcon(Hwnd w, int iconId);        // icon resource id; 0 = the application icon
// Registers the image (a file or ":/" resource path) of an icon resource id.
void RegisterIcon(int iconId, const std::string& imagePath);

// Children of a dialog in creation order (their Hwnds), for the frame helper.
std::vector<Hwnd> Children(Hwnd dialog);

// ---------------------------------------------------------------- text and controls

Hwnd Control(Hwnd dialog, int controlId);  // NoWindow when absent

// Window text: for a frame its title bar, for a control its text, for a
// top-level dialog its title.
void SetWindowText(Hwnd w, const std::string& text);
std::string WindowText(Hwnd w);
void SetItemText(Hwnd dialog, int id, const std::string& text);
std::string ItemText(Hwnd dialog, int id);
int ItemTextLength(Hwnd dialog, int id);
// Number conversions of the dialog layer; nullopt when the text holds no number.
std::optional<int> ItemInt(Hwnd dialog, int id, bool isSigned);
void SetItemInt(Hwnd dialog, int id, int value, bool isSigned);

void EnableItem(Hwnd dialog, int id, bool enable);
bool IsItemEnabled(Hwnd dialog, int id);
void EnableWindow(Hwnd w, bool enable);
bool IsWindowEnabled(Hwnd w);
void SetFocus(Hwnd dialog, int id);
Hwnd FocusWindow();  // the control that has the input focus

// Check boxes and radio buttons: 0 unchecked, 1 checked.
void SetCheck(Hwnd dialog, int id, int state);
int Check(Hwnd dialog, int id);

// Entry field.
void SetTextLimit(Hwnd dialog, int id, int limit);

// Multi-line entry. Positions count characters of the text as the control
// holds it (line breaks count as one character: "\n"). Text passed in may
// use "\r\n" or "\r"; the control stores line breaks as "\n".
int MleTextLength(Hwnd dialog, int id);
int MleLineCount(Hwnd dialog, int id);
void MleSetTextLimit(Hwnd dialog, int id, int limit);
bool MleWrap(Hwnd dialog, int id);
void MleSetWrap(Hwnd dialog, int id, bool wrap);
void MleSetReadOnly(Hwnd dialog, int id, bool readOnly);
// Inserts text at the position; returns the number of characters inserted
// (the text limit may cut it).
int MleInsert(Hwnd dialog, int id, int position, const std::string& text);
// Up to count characters from position start.
std::string MleExport(Hwnd dialog, int id, int start, int count);
void MleSetSelection(Hwnd dialog, int id, int anchor, int cursor);
std::pair<int, int> MleSelection(Hwnd dialog, int id);  // (start, end)
void MleCopy(Hwnd dialog, int id);                      // selection to the clipboard
void MlePaste(Hwnd dialog, int id);                     // clipboard at the cursor
void MleClear(Hwnd dialog, int id);                     // whole text emptied
// Removes whole lines from the start until at most keep characters remain
// (the last line stays even when it is longer); returns how many went.
int MleDropOldest(Hwnd dialog, int id, int keep);
// Adds `line` as the new last line (after a line break unless the control is
// empty), then drops whole oldest lines beyond `keep` characters as
// MleDropOldest does and puts the cursor at the end. Callable from any
// thread without waiting for the GUI thread: lines that come faster than it
// shows them are gathered and shown together, a bounded number per turn of
// its message loop, so a flood of lines costs few insertions and the window
// keeps answering. The caller waits only while about 1 MiB of lines is
// still waiting to be shown. Lines keep their order, also among callers
// that use only this call; on the GUI thread itself everything waiting is
// shown before it returns.
void MleAppendLine(Hwnd dialog, int id, const std::string& line, int keep);

// List box. Item indexes from 0; -1 = none.
int ListInsert(Hwnd dialog, int id,
               const std::string& text);  // sorted when the template says so; returns index
int ListCount(Hwnd dialog, int id);
std::string ListItemText(Hwnd dialog, int id, int index);
void ListSetHandle(Hwnd dialog, int id, int index, std::intptr_t handle);
std::intptr_t ListHandle(Hwnd dialog, int id, int index);
void ListSelect(Hwnd dialog, int id, int index, bool select);
// First selected index after `after` (-1 for the first); -1 when none.
int ListSelection(Hwnd dialog, int id, int after = -1);
void ListDelete(Hwnd dialog, int id, int index);
void ListDeleteAll(Hwnd dialog, int id);

// Spin button.
void SpinSetLimits(Hwnd dialog, int id, int lower, int upper);
void SpinSetValue(Hwnd dialog, int id, int value);
std::optional<int> SpinValue(Hwnd dialog, int id);

// ---------------------------------------------------------------- presentation parameters

enum class PresParam { Foreground = 1, Background = 2, Font = 3 };
// Colour indexes: -3 default, -2 white, -1 black, 0 background, 1 blue, 2 red,
// 3 pink, 4 green, 5 cyan, 6 yellow, 7 neutral, 8 dark grey, 9 dark blue,
// 10 dark red, 11 dark pink, 12 dark green, 13 dark cyan, 14 brown, 15 pale grey.
void SetColorIndex(Hwnd w, PresParam which, int colorIndex);
void SetColorRgb(Hwnd w, PresParam which, std::uint32_t rgb);  // 0xRRGGBB
// The colour set on the window as 0xRRGGBB, nullopt when none is set.
std::optional<std::uint32_t> PresColor(Hwnd w, PresParam which);
void RemovePresParam(Hwnd w, PresParam which);
std::uint32_t ColorIndexToRgb(int colorIndex);
// The desktop's palette is dark: light text on dark windows.
bool DesktopIsDark();
// Fonts as "size.Face[ Bold][ Italic]"; FontName reads back what is set ("" when none).
void SetFontName(Hwnd w, const std::string& font);
std::string FontName(Hwnd w);

// ---------------------------------------------------------------- menus and accelerators

// The frame's menu bar (frames with FrameMenu). Items anywhere in the tree.
void EnableMenuItem(Hwnd frame, int itemId, bool enable);
bool IsMenuItemEnabled(Hwnd frame, int itemId);
void CheckMenuItem(Hwnd frame, int itemId, bool checked);
bool IsMenuItemChecked(Hwnd frame, int itemId);

// A popup menu built from a menu template, owned by a window; its item
// choices arrive at the owner's dialog as Command messages.
using PopupMenu = int;  // 0 = none
PopupMenu LoadPopupMenu(int menuId, Hwnd owner);
void ShowPopupMenu(PopupMenu menu);  // at the mouse pointer

// The modifier keys held during the input event being handled (a click, a
// key, or an automation request that names modifiers).
std::uint32_t KeyState();

// ---------------------------------------------------------------- commands, messages, timers

void SendMsg(Hwnd w, const Message& m);  // to the dialog proc of w (a frame passes it to its client); waits
void PostMsg(Hwnd w, const Message& m);  // queues, returns at once
void SendCommand(Hwnd w, int commandId, CommandSource src = CommandSource::Other);
void PostCommand(Hwnd w, int commandId, CommandSource src = CommandSource::Other);
void PostClose(Hwnd w);

void StartTimer(Hwnd dialog, int timerId, int periodMs);  // restarts a running one
void StopTimer(Hwnd dialog, int timerId);

// Subclassing: key presses (Char) and right clicks (ContextMenu) on the
// control go to the dialog's procedure first; returning 0 swallows them.
// A subclassed control also reports changes of its colours and font (PresParamChanged).
void SubclassControl(Hwnd dialog, int id);

// ---------------------------------------------------------------- message boxes

enum BoxStyle : std::uint32_t {
    BoxOk = 0,
    BoxOkCancel = 1,
    BoxYesNo = 2,
    BoxYesNoCancel = 3,
    BoxIconWarning = 1u << 4,
    BoxIconError = 1u << 5,
    BoxIconInfo = 1u << 6,
    BoxIconQuestion = 1u << 7,
    BoxDefault2 = 1u << 8,  // second button is the default
};
enum BoxResult {
    BoxResultError = 0,
    BoxResultOk = 1,
    BoxResultCancel = 2,
    BoxResultYes = 6,
    BoxResultNo = 7
};
// Application-modal to owner; runs on the GUI thread, the caller waits.
int MessageBox(Hwnd owner, const std::string& title, const std::string& text, std::uint32_t style);

// File dialog: returns the chosen path, nullopt on cancel.
std::optional<std::string> FileDialog(Hwnd owner, const std::string& title, const std::string& startPath,
                                      bool save);

// A file dialog with a procedure of its own.
struct FileDialogSpec {
    std::string title;
    std::string okLabel;    // "~" marks the mnemonic; empty keeps the default
    std::string nameLabel;  // label of the file name field; empty keeps the default
    std::string startPath;  // a folder, or a folder and a file name
    bool save = false;      // save-as: any name may be typed; open: an existing file
    std::string fileName;   // put into the file name field when the dialog starts
    int nameLimit = 0;      // characters the file name field takes, 0 = no limit
    // GUI thread: a file was selected in the list; returns the dialog's new
    // title, or nothing to keep it.
    std::function<std::optional<std::string>(const std::string& path)> onSelected;
    // GUI thread: OK was pressed with this full path; false keeps the dialog open.
    std::function<bool(Hwnd dialog, const std::string& path)> onOk;
};
std::optional<std::string> FileDialog(Hwnd owner, const FileDialogSpec& spec);

// Font dialog starting at `current` ("size.Face[ Bold][ Italic]"); the chosen
// font in the same form, nullopt on cancel.
std::optional<std::string> FontDialog(Hwnd owner, const std::string& title, const std::string& current);
// Colour dialog starting at `current` (0xRRGGBB); the chosen colour, nullopt on cancel.
std::optional<std::uint32_t> ColorDialog(Hwnd owner, const std::string& title, std::uint32_t current);

// ---------------------------------------------------------------- clipboard, desktop

void SetClipboardText(const std::string& text);
std::string ClipboardText();
bool OpenFolder(const std::string& path);  // desktop file manager; false when it does not exist

// A program's help: an HTML file shown in a help window with the title; false
// when the file does not exist. Shown again, the window comes to the front.
bool ShowHelpWindow(const std::string& title, const std::string& htmlFile);
void CloseHelpWindow();

// ---------------------------------------------------------------- drag and drop
// Local files (text/uri-list). Paths are in the file system's encoding.

// Files dragged onto the control: canDrop decides while the drag passes over
// it, onDrop receives the files on the drop with the keys held in KeyState.
// Both run on the GUI thread. Other drags (plain text) keep the control's own
// behaviour.
using DropCheck = std::function<bool(const std::vector<std::string>& paths)>;
using DropHandler = std::function<void(const std::vector<std::string>& paths)>;
void AcceptFileDrops(Hwnd dialog, int id, DropCheck canDrop, DropHandler onDrop);
// The user starts dragging out of the control with the left button: onBeginDrag
// runs on the GUI thread (it typically writes a file and calls DragFileOut).
void SetDragSource(Hwnd dialog, int id, std::function<void()> onBeginDrag);
// Drags a file out of the control for copying, showing the icon iconId (0 =
// the default image); returns when the drag ends, true when it was dropped.
bool DragFileOut(Hwnd dialog, int id, const std::string& path, int iconId = 0);

}  // namespace win
