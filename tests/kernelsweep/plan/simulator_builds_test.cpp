// The builds the simulator gets, in order, and one kernel's way down them.

#include "kernelsweep/plan/simulator_builds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kernelsweep::nextSimulatorBuild;
using kernelsweep::SimulatorBuild;
using kernelsweep::simulatorBuilds;
using kernelsweep::SimulatorLadder;

// simulatorBuilds puts an unoptimised build (-cl-opt-disable appended) first and the options as
// given second. Each build that names CL2.0 or CL3.0 is followed by a copy with CL1.2 substituted,
// flagged afterGenericStop. Options without -cl-std get no 1.2 copies, and options that already
// disable the optimiser give one build plus its 1.2 copy.
TEST(SimulatorBuilds, UnoptimisedFirstWithOpenCl12AfterEachWhereAVersionIsChosen) {
    struct Case {
        std::string options;
        std::vector<std::string> builds;  // "1.2:" marks a build only a generic address space stop reaches
    };
    const std::vector<Case> cases = {
        {"-cl-std=CL2.0 -Werror",
         {"-cl-std=CL2.0 -Werror -cl-opt-disable", "1.2:-cl-std=CL1.2 -Werror -cl-opt-disable", "-cl-std=CL2.0 -Werror",
          "1.2:-cl-std=CL1.2 -Werror"}},
        {"-cl-std=CL3.0", {"-cl-std=CL3.0 -cl-opt-disable", "1.2:-cl-std=CL1.2 -cl-opt-disable", "-cl-std=CL3.0",
                           "1.2:-cl-std=CL1.2"}},
        {"-Werror", {"-Werror -cl-opt-disable", "-Werror"}},
        // Options that turn the optimiser off already are built once (and as 1.2).
        {"-cl-opt-disable -cl-std=CL2.0", {"-cl-opt-disable -cl-std=CL2.0", "1.2:-cl-opt-disable -cl-std=CL1.2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        std::vector<std::string> got;
        // The "1.2:" prefix folds the afterGenericStop flag into the string, so one vector
        // comparison checks both.
        for (const SimulatorBuild& build : simulatorBuilds(c.options))
            got.push_back((build.afterGenericStop ? "1.2:" : "") + build.options);
        EXPECT_EQ(got, c.builds);
    }
}

// Which build comes next after each stop: an OpenCL 1.2 build only right
// after a stop on the generic address space; none before any stop.
TEST(SimulatorBuilds, TheLadderTriesTheBuildsEachStopCallsFor) {
    const std::vector<SimulatorBuild> builds = simulatorBuilds("-cl-std=CL2.0 -Werror");
    SimulatorLadder ladder;
    EXPECT_FALSE(ladder.stoppedAny());
    // nextSimulatorBuild returns builds.size() for no next build, and before any stop it never
    // picks one.
    EXPECT_EQ(nextSimulatorBuild(builds, 0, ladder), builds.size()) << "nothing tried before a stop";

    // The third argument marks a stop on the generic address space, which makes the 1.2 copy at
    // index 1 the next build.
    ladder.stopped(builds[0].options, "the simulator stopped: Unsupported instruction: addrspacecast", true);
    EXPECT_EQ(nextSimulatorBuild(builds, 0, ladder), 1u);
    ladder.stopped(builds[1].options, "the simulator stopped: Undefined external function: llvm.fshl.i64", false);
    EXPECT_EQ(nextSimulatorBuild(builds, 1, ladder), 2u);
    ladder.stopped(builds[2].options, "the simulator stopped: Undefined external function: llvm.fshl.i64", false);
    // Index 3 is a 1.2 copy; only a generic stop reaches it, and build 2's stop was not generic.
    EXPECT_EQ(nextSimulatorBuild(builds, 2, ladder), builds.size()) << "the 1.2 build answers the generic stop only";

    // rebuildReason quotes the options of the first build that stopped and gives that stop's
    // message.
    EXPECT_EQ(ladder.rebuildReason(), "\"-cl-std=CL2.0 -Werror -cl-opt-disable\": the simulator stopped: "
                                      "Unsupported instruction: addrspacecast");
    // notSimulatedText gives the first message bare, then "; built with" plus the quoted options
    // and message for each later stop, in the order the stops were recorded.
    EXPECT_EQ(ladder.notSimulatedText(),
              "the simulator stopped: Unsupported instruction: addrspacecast; built with \"-cl-std=CL1.2 -Werror "
              "-cl-opt-disable\": the simulator stopped: Undefined external function: llvm.fshl.i64; built with "
              "\"-cl-std=CL2.0 -Werror\": the simulator stopped: Undefined external function: llvm.fshl.i64");

    SimulatorLadder same;
    same.stopped("a", "cannot create the kernel: x", false);
    same.stopped("b", "cannot create the kernel: x", false);
    // When a stop's message equals the one before it, only the options and "the same" are given.
    EXPECT_EQ(same.notSimulatedText(), "cannot create the kernel: x; built with \"b\", the same");
}

}  // namespace
