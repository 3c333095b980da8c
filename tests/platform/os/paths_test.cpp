// Which names may be used as file references inside content.
#include "platform/os/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::os {
namespace {

// Checks is_content_reference with names it must accept and names it must refuse. Dots are fine
// inside a name, and so is a leading ".\", but a ".." component is refused even where the path
// would stay inside.
TEST(ContentReference, AcceptsRelativeNamesThatStayInsideTheirFolder) {
  // The limit applies to each component: "sub\" plus this name is longer in total and still
  // accepted.
  const std::string longest(max_component_length, 'a');
  for (const std::string& name :
       {std::string("house.x"), std::string("sub\\house.x"), std::string("a/b\\c.txt"),
        std::string("..x.dds"), std::string("x..\\y"), std::string(".\\tree.jpg"),
        std::string("*.txt"), std::string("tree?.jpg"), std::string("sub\\") + longest}) {
    EXPECT_TRUE(is_content_reference(name)) << name;
  }
}

TEST(ContentReference, RefusesNamesThatCouldLeaveTheirFolder) {
  const std::string too_long(max_component_length + 1, 'a');
  // The explicit length 3 keeps the zero byte in the string; without it the name would end at "a"
  // and be valid.
  for (const std::string& name :
       {std::string(""), std::string(".."), std::string("..\\qzt.ini"), std::string("a\\..\\..\\b"),
        std::string("a/../b"), std::string("sub\\.."), std::string("\\windows\\x"),
        std::string("/etc/passwd"), std::string("c:\\x.txt"), std::string("c:x.txt"),
        std::string("x.txt:stream"), std::string("a\0b", 3), too_long}) {
    EXPECT_FALSE(is_content_reference(name)) << name;
  }
}

}  // namespace
}  // namespace platform::os
