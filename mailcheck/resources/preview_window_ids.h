// SPDX-License-Identifier: MIT
#pragma once
// The preview window (dialog 260, the client of a frame).

namespace mailcheck {

// Numbers the controls that PreviewTemplate places, so that code can address them in the open
// window. The values run from 1000 to 1019 without a gap, in an order unrelated to the layout, and
// may repeat those of other dialogs, as BaseNameField does.
constexpr int PreviewDeleteSelected = 1000;
constexpr int PreviewDate = 1001;
constexpr int PreviewSubject = 1002;
constexpr int PreviewSize = 1003;
constexpr int PreviewDownloadSelected = 1004;
constexpr int PreviewFromList = 1005;
constexpr int PreviewDateLabel = 1006;
constexpr int PreviewSubjectLabel = 1007;
constexpr int PreviewSizeLabel = 1008;
constexpr int PreviewFromLabel = 1009;
constexpr int PreviewQuit = 1010;
constexpr int PreviewTotalMessages = 1011;
constexpr int PreviewTotalBytes = 1012;
constexpr int PreviewTotalMessagesLabel = 1013;
constexpr int PreviewTotalBytesLabel = 1014;
constexpr int PreviewQuery = 1015;
constexpr int PreviewDownloadAll = 1016;
constexpr int PreviewFrameGroup = 1017;
constexpr int PreviewDeleteAll = 1018;
constexpr int PreviewView = 1019;

}  // namespace mailcheck
