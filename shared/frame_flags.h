// SPDX-License-Identifier: MIT
#pragma once
// The frame flags of every frame-hosted window of both programs.

#include <cstdint>

#include "platform/window/window.h"

namespace frame_flags {

// Every frame has a size border (and an icon, which the window layer always gives).
constexpr std::uint32_t Common = win::FrameSizeBorder;
constexpr std::uint32_t Decorated = Common | win::FrameTitleBar | win::FrameSysMenu;

// Chat program.
constexpr std::uint32_t ChatMainWindow = Decorated | win::FrameMenu | win::FrameMinButton |
                                         win::FrameMaxButton | win::FrameTaskList |
                                         win::FrameAccelTable;           // 256
constexpr std::uint32_t HailingList = Decorated | win::FrameTaskList;    // 258
constexpr std::uint32_t HailPrompt = Decorated | win::FrameTaskList;     // 260
constexpr std::uint32_t HailLogList = Decorated | win::FrameTaskList;    // 580
constexpr std::uint32_t PhraseWindow = Decorated | win::FrameMinButton;  // 264, not in the task list

// Mail checker.
constexpr std::uint32_t CheckerWindow = Common | win::FrameTaskList;  // 256, no title bar
constexpr std::uint32_t PreviewWindow =
    Decorated | win::FrameMinButton | win::FrameMaxButton | win::FrameTaskList;  // 260
constexpr std::uint32_t ViewerWindow =
    Decorated | win::FrameMinButton | win::FrameMaxButton | win::FrameTaskList;  // 262

}  // namespace frame_flags
