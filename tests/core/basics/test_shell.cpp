/*
 * Checks the headless shell and the global shell slot. THeadlessShell records every Open call,
 * including a rejected empty target, and can be cleared. SetShell swaps in a shell that Shell()
 * then returns, and installing nullptr goes back to the shell Shell() gave at the start.
 */
#include <gtest/gtest.h>

#include "core/Shell.h"

using namespace tessellon;

TEST(Shell, HeadlessDefaultRecordsAndOpensNothing) {
  THeadlessShell shell;
  EXPECT_TRUE(shell.Open("/tmp/readme.txt", TShowMode::smNormal));
  EXPECT_TRUE(shell.Open("https://example.org/a b", TShowMode::smHidden));
  EXPECT_FALSE(shell.Open("", TShowMode::smNormal));
  const std::vector<THeadlessShell::TRequest> expected{{"/tmp/readme.txt", TShowMode::smNormal},
                                                       {"https://example.org/a b", TShowMode::smHidden},
                                                       {"", TShowMode::smNormal}};
  EXPECT_EQ(shell.Requests(), expected);
  shell.ClearRequests();
  EXPECT_TRUE(shell.Requests().empty());
}

TEST(Shell, InstallAndRestore) {
  IShell& before = Shell();
  THeadlessShell mine;
  // SetShell returns the shell that was installed before. nullptr means none had been set, yet
  // Shell() still returned a usable object above.
  EXPECT_EQ(SetShell(&mine), nullptr);
  EXPECT_EQ(&Shell(), &mine);
  Shell().Open("x", TShowMode::smNormal);
  ASSERT_EQ(mine.Requests().size(), 1u);
  // Installing nullptr hands back the installed shell, and afterwards Shell() yields the very
  // object it returned at the start of the test.
  EXPECT_EQ(SetShell(nullptr), &mine);
  EXPECT_EQ(&Shell(), &before);
}
