// SPDX-License-Identifier: MIT
// Every dialog template of the mail checker looks clean when built: texts
// whole in their controls, no control on another or on a group's title. The
// test runs once at scale 1 and once with QT_SCALE_FACTOR=2.

#include "tests/support/template_fit.h"

#include <gtest/gtest.h>

#include "mailcheck/resources/resources.h"
#include "shared/dialog_style.h"
#include "tests/platform/window/window_test_support.h"

namespace mailcheck {
namespace {

using templatefit::RuntimeText;

// The texts the program puts into controls while it runs.
const std::vector<RuntimeText>& RuntimeTexts() {
    static const std::vector<RuntimeText> texts = {
        {AboutDialogId, AboutName, "Courlet", HeadingFont},
        {NotificationPopupId, PopupStatus, "CL : 1000 message(s)", {}},
        {CheckerWindowId, CheckerStatus, "Right-click for the menu", {}},
    };
    return texts;
}

class CheckerTemplateFitTest : public wintest::WindowTest {};

TEST_F(CheckerTemplateFitTest, EveryTextShowsWholeAndNoControlCoversAnother) {
    RegisterCheckerResources();
    const std::vector<int> ids = templatefit::AllDialogIds();
    ASSERT_GE(ids.size(), 8u);
    std::vector<templatefit::Problem> problems;
    for (int id : ids) {
        const auto found = templatefit::CheckDialog(id, RuntimeTexts());
        problems.insert(problems.end(), found.begin(), found.end());
    }
    EXPECT_TRUE(problems.empty()) << templatefit::Describe(problems);
}

}  // namespace
}  // namespace mailcheck
