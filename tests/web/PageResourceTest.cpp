// The page as the deliverables embed it: one complete document in the fixed outline, small enough
// for the string fallback of the loader.

#include "web/resource/IndexHtmlResource.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// Views the embedded resource's bytes as characters so that the tests can search it as text.
std::string_view Page()
{
  const auto bytes = cv9::IndexHtmlResource();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(PageResource, HoldsOneCompleteDocumentUnderTwoMegabytes)
{
  const std::string_view page = Page();
  // The lower bound rules out an empty or stub resource. With no NUL byte and a closing tag
  // present, the whole document is there, not cut short at a string terminator.
  ASSERT_GT(page.size(), 1000u);
  EXPECT_LT(page.size(), 2u * 1024 * 1024);
  EXPECT_EQ(page.substr(0, 15), "<!doctype html>");
  EXPECT_EQ(page.find('\0'), std::string_view::npos);
  EXPECT_NE(page.rfind("</html>"), std::string_view::npos);
}

// Only the order is tested: the lang attribute, then the first plain script, then the module
// script, then root and splash. lang, trap and module must be found, and root and splash are
// compared by position only.
TEST(PageResource, KeepsTheTrapBeforeTheModuleScript)
{
  const std::string_view page = Page();
  const auto lang = page.find("<html lang=\"ja\">");
  const auto trap = page.find("<script>");
  const auto module = page.find("<script type=\"module\"");
  const auto root = page.find("<div id=\"root\"></div>");
  const auto splash = page.find("<div id=\"splash\" aria-hidden=\"true\"></div>");
  ASSERT_NE(lang, std::string_view::npos);
  ASSERT_NE(trap, std::string_view::npos);
  ASSERT_NE(module, std::string_view::npos);
  EXPECT_LT(lang, trap);
  EXPECT_LT(trap, module);
  EXPECT_LT(module, root);
  EXPECT_LT(root, splash);
}

} // namespace
