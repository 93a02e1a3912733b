/*
 * Checks route_streams() against a table pairing stream facts with the whole routing expected for
 * them. The facts are plain values, so no terminal or pipe is opened and the outcome does not
 * depend on how the test is run.
 */
#include "term/console_routes.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(RouteStreams, ConsolePromptsKeysFailuresAndWarningsFollowTheStreams) {
  using S = Stream;
  // Rows fill both structs by position, so reordering the fields of StreamFacts or StreamRouting
  // changes what a row means, and a swap of two fields of the same type still compiles.
  struct Case {
    const char* what;
    StreamFacts facts;
    // Order: console, prompts, keys, failures, person, warnings. With data on stdout and stderr a
    // file, the console is std_err but no terminal, so prompts move to tty while keys stay on
    // std_in.
    StreamRouting want;
  };
  // facts: stdin, stdout, stderr terminals; /dev/tty opens; stdin, stdout carry data
  const Case cases[] = {
      {"all on a terminal",
       {true, true, true, true, false, false},
       {S::std_out, S::std_out, S::std_in, S::std_out, true, S::std_out}},
      {"output redirected, a person types",
       {true, false, true, true, false, false},
       {S::std_out, S::tty, S::std_in, S::std_err, true, S::std_err}},
      {"answers piped, output redirected",
       {false, false, true, true, false, false},
       {S::std_out, S::std_out, S::std_in, S::std_err, false, S::std_err}},
      {"data on stdin, a terminal",
       {false, true, true, true, true, false},
       {S::std_out, S::std_out, S::tty, S::std_out, true, S::std_out}},
      {"data on stdin, output redirected",
       {false, false, true, true, true, false},
       {S::std_out, S::tty, S::tty, S::std_err, true, S::std_err}},
      {"data on stdin, no terminal at all",
       {false, false, false, false, true, false},
       {S::std_out, S::std_out, S::none, S::std_err, false, S::std_err}},
      {"data on stdout, stderr a terminal",
       {true, false, true, true, false, true},
       {S::std_err, S::std_err, S::std_in, S::std_err, true, S::std_err}},
      {"data on stdout, stderr a file",
       {true, false, false, true, false, true},
       {S::std_err, S::tty, S::std_in, S::std_err, true, S::std_err}},
      {"a filter in a pipeline on a terminal",
       {false, false, true, true, true, true},
       {S::std_err, S::std_err, S::tty, S::std_err, true, S::std_err}},
      {"output on a terminal, standard error a file",
       {true, true, false, true, false, false},
       {S::std_out, S::std_out, S::std_in, S::std_out, true, S::std_err}},
      {"a filter without any terminal",
       {false, false, false, false, true, true},
       {S::std_err, S::std_err, S::none, S::std_err, false, S::std_err}},
  };
  for (const Case& c : cases) {
    const StreamRouting r = route_streams(c.facts);
    // EXPECT_EQ does not stop the loop, so one run reports each wrong field of each row, labelled
    // with the row's text.
    EXPECT_EQ(r.console, c.want.console) << c.what;
    EXPECT_EQ(r.prompts, c.want.prompts) << c.what;
    EXPECT_EQ(r.keys, c.want.keys) << c.what;
    EXPECT_EQ(r.failures, c.want.failures) << c.what;
    EXPECT_EQ(r.person, c.want.person) << c.what;
    EXPECT_EQ(r.warnings, c.want.warnings) << c.what;
  }
}

}  // namespace
}  // namespace orv
