/*
 * Gives environment_switch small lists of entries and compares its answer, first for one name over
 * many spellings and values, then for a name made of digits.
 */
#include "support/environment_switch.h"

#include <gtest/gtest.h>

#include <vector>

namespace actrep {
namespace {

TEST(EnvironmentSwitch, FirstLetterOfTheValueDecides) {
  struct Case {
    std::vector<std::string_view> entries;
    Switch expected;
  };
  // In the row with PATH, F comes before Y under the same name, so the answer is off and the later
  // entry is not looked at.
  const Case cases[] = {
      {{"CGASNOWCHK=Y"}, Switch::on},
      {{"CGASNOWCHK=yes"}, Switch::on},
      {{"CGASNOWCHK=True"}, Switch::on},
      {{"CGASNOWCHK=t"}, Switch::on},
      {{"CGASNOWCHK=F"}, Switch::off},
      {{"CGASNOWCHK=false"}, Switch::off},
      {{"CGASNOWCHK=N"}, Switch::unset},
      {{"CGASNOWCHK=1"}, Switch::unset},
      {{"CGASNOWCHK="}, Switch::unset},
      {{"CGASNOWCHK"}, Switch::unset},
      {{"CGASNOWCHK =Y"}, Switch::on},
      {{"CGASNOWCHKX=Y"}, Switch::unset},
      {{"XCGASNOWCHK=Y"}, Switch::unset},
      {{"cgasnowchk=Y"}, Switch::unset},
      {{"PATH=/bin", "CGASNOWCHK=F", "CGASNOWCHK=Y"}, Switch::off},
      {{}, Switch::unset},
  };
  for (const Case& c : cases) {
    // back() of an empty vector is undefined, hence the separate text for the row without entries.
    EXPECT_EQ(environment_switch(c.entries, "CGASNOWCHK"), c.expected)
        << (c.entries.empty() ? "(none)" : c.entries.back());
  }
}

TEST(EnvironmentSwitch, CoprocessorSwitchIsReadTheSameWay) {
  // "870=Y" fails on the 0 after the name; "87=n" then ends the search as unset, so "87=T" has no
  // effect.
  const std::vector<std::string_view> entries = {"870=Y", "87=n", "87=T"};
  EXPECT_EQ(environment_switch(entries, "87"), Switch::unset);  // "87=n": the first entry
  const std::vector<std::string_view> off = {"87=F"};
  EXPECT_EQ(environment_switch(off, "87"), Switch::off);
}

}  // namespace
}  // namespace actrep
