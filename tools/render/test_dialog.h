// SPDX-License-Identifier: MIT
#pragma once
// A dialog with one control of every kind, for checking the template factory
// and the screenshot tool without a program's resources.

namespace render {

constexpr int TestDialogId = 100;

void RegisterTestDialog();

}  // namespace render
