// Where a sweep ran and which card it ran on: the scheduler's variables read,
// the assigned GPU matched to the runtime's device, the card's key with and
// without a PCI address, and the time's text.

#include <gtest/gtest.h>

#include <map>

#include "kernelsweep/placement/card_identity.h"
#include "kernelsweep/placement/run_placement.h"

namespace kernelsweep {
namespace {

// Serves placementFrom from a map: a missing name yields nullptr, so an absent variable reads as
// unset, and the host name is fixed as node7.
RunPlacement placementOf(const std::map<std::string, std::string>& environment) {
    return placementFrom(
        [&](const char* name) {
            const auto found = environment.find(name);
            return found == environment.end() ? nullptr : found->second.c_str();
        },
        "node7");
}

TEST(RunPlacement, AssignedGpusComeFromTheRuntimesListFirst) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::vector<std::string> assigned;
    };
    // The runtime's lists win: ROCR_VISIBLE_DEVICES over GPU_DEVICE_ORDINAL over SLURM_JOB_GPUS,
    // and empty entries such as the one in 1,,4 are dropped.
    const Case cases[] = {
        {{}, {}},
        {{{"SLURM_JOB_ID", "5"}, {"SLURM_JOB_GPUS", "2,3"}}, {"2", "3"}},
        {{{"SLURM_JOB_GPUS", "2,3"}, {"GPU_DEVICE_ORDINAL", "0,1"}}, {"0", "1"}},
        {{{"SLURM_JOB_GPUS", "2"}, {"GPU_DEVICE_ORDINAL", "0"}, {"ROCR_VISIBLE_DEVICES", "3"}}, {"3"}},
        {{{"ROCR_VISIBLE_DEVICES", "1,,4"}}, {"1", "4"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placementOf(c.environment).scheduler.assignedGpus(), c.assigned);
}

TEST(RunPlacement, SlurmJobAndArrayTaskAreRead) {
    const RunPlacement placement = placementOf(
        {{"SLURM_JOB_ID", "812"}, {"SLURM_ARRAY_JOB_ID", "810"}, {"SLURM_ARRAY_TASK_ID", "2"}});
    // With SLURM_JOB_ID set the run counts as under the scheduler; with no variables at all it
    // does not.
    EXPECT_TRUE(placement.scheduler.underScheduler());
    EXPECT_EQ(placement.host, "node7");
    EXPECT_EQ(placement.scheduler.arrayJobId, "810");
    EXPECT_EQ(placement.scheduler.arrayTaskId, "2");
    EXPECT_FALSE(placementOf({}).scheduler.underScheduler());
}

TEST(CardIdentity, TheNthAssignedGpuIsDeviceNAndThePciAddressIsTheKey) {
    const RunPlacement placement = placementOf({{"SLURM_JOB_ID", "9"}, {"ROCR_VISIBLE_DEVICES", "5,7"}});
    DeviceInfo device;
    device.name = "gfx1030";
    device.platformName = "AMD Accelerated Parallel Processing";
    device.index = 1;
    // Device index 1 picks the second entry of 5,7, so the assigned GPU is 7; without a PCI
    // address the key joins host, platform name, index and GPU, and identityNote is not empty.
    const CardIdentity unaddressed = cardIdentityOf(device, placement);
    EXPECT_EQ(unaddressed.assignedGpu, "7");
    EXPECT_EQ(cardKey(unaddressed), "node7 AMD Accelerated Parallel Processing #1 gpu 7");
    EXPECT_EQ(cardLabel(unaddressed), "node7 device 1 (GPU 7)");
    EXPECT_NE(identityNote(unaddressed).find("the GPU the scheduler assigned"), std::string::npos);

    device.pciAddress = "0000:c3:00.0";
    const CardIdentity addressed = cardIdentityOf(device, placement);
    // A PCI address reduces the key to host plus address, and the note goes empty.
    EXPECT_EQ(cardKey(addressed), "node7 0000:c3:00.0");
    EXPECT_EQ(identityNote(addressed), "");

    device.index = 2;  // past the assignment: no GPU to name
    EXPECT_EQ(cardIdentityOf(device, placement).assignedGpu, "");
}

// Only the form with a T and a final Z is read; a space, a UTC offset, trailing characters or an
// empty string all fail, and 0 prints as the Unix epoch.
TEST(IsoTime, RoundTripsAndRefusesOtherForms) {
    std::int64_t seconds = 0;
    ASSERT_TRUE(parseIsoTime("2026-12-15T18:04:05Z", seconds));
    EXPECT_EQ(isoTime(seconds), "2026-12-15T18:04:05Z");
    EXPECT_EQ(isoTime(0), "1970-01-01T00:00:00Z");
    for (const char* other : {"2026-12-15 18:04:05", "2026-12-15T18:04:05+01:00", "2026-12-15T18:04:05Zx", ""})
        EXPECT_FALSE(parseIsoTime(other, seconds)) << other;
}

}  // namespace
}  // namespace kernelsweep
