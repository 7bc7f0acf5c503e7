// SPDX-License-Identifier: MIT
// The choice offered when a file is dropped on LocalEntry.

#include "chat/resources/resources.h"
#include "chat/resources/template_builders.h"

namespace chat {
namespace {

using namespace res;

win::DialogTemplate DropChoiceTemplate() {
    win::DialogTemplate d;
    d.id = DropChoiceDialogId;
    d.title = "Send, Paste, or Cancel";
    d.cx = 170;
    d.cy = 34;
    d.controls = {
        Button(DropChoiceSend, 6, 8, 50, 18, "~Send", win::Default),
        Button(DropChoicePaste, 60, 8, 50, 18, "~Paste"),
        Button(DropChoiceCancel, 114, 8, 50, 18, "Ca~ncel"),
    };
    return d;
}

}  // namespace

void RegisterTransferDialogResources() { win::RegisterDialog(DropChoiceTemplate()); }

}  // namespace chat
