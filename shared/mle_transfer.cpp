// SPDX-License-Identifier: MIT
#include "shared/mle_transfer.h"

#include <algorithm>

// Long texts are moved in pieces, and the position advances by what each piece really moved, not
// by what was asked. ImportText and ExportText settle the range against the field and hand the
// loops a callback that makes the window call, so the loops themselves need no window.
int ImportTextInPieces(int insertionPoint, std::string_view text,
                       const std::function<int(int position, const std::string& piece)>& insert) {
    int inserted = 0;
    int position = insertionPoint;
    while (!text.empty()) {
        const std::size_t size = std::min<std::size_t>(text.size(), TransferPieceSize);
        const int taken = insert(position, std::string(text.substr(0, size)));
        // Without this stop a refused piece would be offered forever, as text would not shrink.
        if (taken <= 0) break;
        inserted += taken;
        position += taken;
        // For 100000 characters the pieces are 65535 and 34465; if the second takes 20000, the
        // result is 85535.
        if (static_cast<std::size_t>(taken) < size) break;  // the field is full
        text.remove_prefix(size);
    }
    return inserted;
}

std::string ExportTextInPieces(int start, int count,
                               const std::function<std::string(int position, int count)>& exportPiece) {
    std::string result;
    if (count <= 0) return result;
    result.reserve(static_cast<std::size_t>(count));
    int position = start;
    while (static_cast<int>(result.size()) < count) {
        const int want = std::min(count - static_cast<int>(result.size()), TransferPieceSize);
        std::string piece = exportPiece(position, want);
        if (piece.empty()) break;
        // Trimming an overlong piece keeps the result within count.
        if (static_cast<int>(piece.size()) > want) piece.resize(static_cast<std::size_t>(want));
        position += static_cast<int>(piece.size());
        result += piece;
    }
    return result;
}

int ImportText(win::Hwnd dialog, int controlId, int insertionPoint, std::string_view text) {
    if (insertionPoint < 0) insertionPoint = win::MleSelection(dialog, controlId).second;
    return ImportTextInPieces(insertionPoint, text, [&](int position, const std::string& piece) {
        return win::MleInsert(dialog, controlId, position, piece);
    });
}

std::string ExportText(win::Hwnd dialog, int controlId, int start, int length) {
    start = std::max(start, 0);
    const int available = win::MleTextLength(dialog, controlId) - start;
    // A start behind the text's end makes this negative, which ExportTextInPieces answers with an
    // empty text.
    const int count = std::min(length, available);
    return ExportTextInPieces(start, count, [&](int position, int want) {
        return win::MleExport(dialog, controlId, position, want);
    });
}
