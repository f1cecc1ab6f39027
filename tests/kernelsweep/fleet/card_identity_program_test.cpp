// A sweep under a scheduler's assignment, on the stand-in with two identical
// devices at distinct PCI addresses: `-d all` sweeps only the device the
// platform shows, the JSON names the card, its host and its Slurm placement,
// carries the format version and the source's hash, and the merge reads it
// back as that card; a search sweep's alike.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "kernel_sources.h"
#include "kernelsweep/fleet/sweep_document.h"
#include "kernelsweep/report/document_format.h"
#include "temp_dir.h"
#include "text_lines.h"

namespace {

using testproc::contains;

// Each case runs the program against the platform from STANDIN_PLATFORM_VENDORS_DIR, with two
// pthread devices at the two listed PCI addresses and Slurm and GPU variables that assign device
// 1. The run must report only the device at 0000:04:00.0, write that card and its placement to the
// JSON, read back as one card, and merge to a report of one passing card.
TEST(CardIdentityProgram, SweepUnderAnAssignmentNamesTheAssignedCard) {
    struct Case {
        std::string what;
        std::string source;
        std::vector<std::string> options;
        std::size_t deviceLines;  // the device's lines that start "device " (its own and its verdict)
        std::string kindInMerge;  // the words of the merge's group line for this kind
    };
    const Case cases[] = {
        {"dataset sweep", sweeptest::sampleKernels(), {"-k", "Init1", "--start", "0", "--count", "64"}, 2,
         ", kernels Init1, "},
        {"search sweep", sweeptest::sampleSearchKernel(), {"--search", "--scenario", "across-2^32"}, 2,
         ", search kernels Search, "},
    };
    // Each case gets its own temporary folder, so one case's kernels.cl and sweep.json never meet
    // the other's.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testproc::TempDir folder;
        folder.write("kernels.cl", c.source);
        testproc::Launch launch;
        launch.argv = {KERNELSWEEP, "-d", "all", "--json", "sweep.json"};
        launch.argv.insert(launch.argv.end(), c.options.begin(), c.options.end());
        launch.workingDirectory = folder.path();
        // The PCI addresses are listed in device order, so the second address belongs to the
        // device that the GPU variables name.
        launch.env = {{"OCL_ICD_VENDORS", STANDIN_PLATFORM_VENDORS_DIR},
                      {"OCL_ICD_PLATFORM_SORT", "none"},
                      {"POCL_DEVICES", "pthread pthread"},
                      {"STANDIN_PCI_ADDRESSES", "0000:03:00.0,0000:04:00.0"},
                      {"SLURM_JOB_ID", "812"},
                      {"SLURM_ARRAY_JOB_ID", "810"},
                      {"SLURM_ARRAY_TASK_ID", "1"},
                      {"SLURM_JOB_GPUS", "1"},
                      {"GPU_DEVICE_ORDINAL", "1"},
                      {"ROCR_VISIBLE_DEVICES", "1"}};
        // A sweep is given up after 300 seconds.
        const testproc::Outcome sweep = testproc::runToEnd(launch, std::chrono::seconds(300));
        ASSERT_EQ(sweep.exitStatus, 0) << testproc::describe(sweep);
        // Two lines starting "device ", the device's own and its verdict, show that the other
        // device was not swept.
        EXPECT_EQ(testproc::linesStarting(sweep.out, "device ").size(), c.deviceLines)
            << "only the assigned device\n"
            << sweep.out;
        EXPECT_TRUE(contains(sweep.out, ", PCI 0000:04:00.0\n")) << sweep.out;
        EXPECT_TRUE(contains(sweep.out, ", Slurm job 812 (array job 810, task 1), GPUs assigned: 1\n")) << sweep.out;

        // The hash is compared with the keccak-256 of exactly the source written to kernels.cl,
        // and the array task id is kept as the string "1".
        const nlohmann::json json = nlohmann::json::parse(testproc::readFile(folder.file("sweep.json")));
        EXPECT_EQ(json["format_version"], kernelsweep::kSweepFormatVersion);
        EXPECT_EQ(json["source_keccak256"], kernelsweep::sourceKeccak256(c.source));
        EXPECT_EQ(json["slurm"]["array_task_id"], "1");
        ASSERT_EQ(json["devices"].size(), 1u);
        EXPECT_EQ(json["devices"][0]["pci_address"], "0000:04:00.0");
        EXPECT_EQ(json["devices"][0]["assigned_gpu"], "1");
        EXPECT_FALSE(json["devices"][0]["driver_version"].get<std::string>().empty());

        // The document's own reader must find one card with one run, and take the job id from
        // SLURM_JOB_ID (812), not the array job id (810).
        const kernelsweep::DocumentRead read = kernelsweep::readSweepDocument(folder.file("sweep.json"));
        ASSERT_TRUE(read.ok) << read.reason;
        ASSERT_EQ(read.document.cards.size(), 1u);
        const kernelsweep::CardIdentity& card = read.document.cards[0].identity;
        EXPECT_EQ(card.pciAddress, "0000:04:00.0");
        EXPECT_EQ(card.assignedGpu, "1");
        EXPECT_EQ(read.document.cards[0].runs.size(), 1u);
        EXPECT_EQ(read.document.placement.scheduler.jobId, "812");

        // The merge runs in the same folder with an empty environment, so the card and placement
        // it shows can only come from sweep.json.
        launch.argv = {KERNELSWEEP, "merge", "sweep.json"};
        launch.env = {};
        const testproc::Outcome merged = testproc::runToEnd(launch, std::chrono::seconds(60));
        EXPECT_EQ(merged.exitStatus, 0) << testproc::describe(merged);
        EXPECT_TRUE(contains(merged.out, c.kindInMerge)) << merged.out;
        EXPECT_EQ(testproc::lastOf(testproc::lines(merged.out)), "PASS: 1 card passed") << merged.out;
        // A card line starts with two spaces, the host read from the document and a space; exactly
        // one such line must name the card's address.
        const auto cardLines = testproc::linesStarting(merged.out, "  " + read.document.placement.host + " ");
        ASSERT_EQ(cardLines.size(), 1u) << merged.out;
        EXPECT_TRUE(contains(cardLines[0], " 0000:04:00.0 ")) << cardLines[0];
    }
}

// A source file that does not exist ends the sweep with status 2. The error document must still
// carry the verdict, the format version and the host name, hold null as the source hash, and read
// back as a valid document.
TEST(CardIdentityProgram, DocumentOfASweepThatStoppedEarlyStillNamesTheHost) {
    testproc::TempDir folder;
    testproc::Launch launch;
    launch.argv = {KERNELSWEEP, "-s", "missing.cl", "--json", "error.json"};
    launch.workingDirectory = folder.path();
    const testproc::Outcome sweep = testproc::runToEnd(launch, std::chrono::seconds(60));
    ASSERT_EQ(sweep.exitStatus, 2) << testproc::describe(sweep);
    const nlohmann::json json = nlohmann::json::parse(testproc::readFile(folder.file("error.json")));
    EXPECT_EQ(json["verdict"], "error");
    EXPECT_EQ(json["format_version"], kernelsweep::kSweepFormatVersion);
    EXPECT_TRUE(json["source_keccak256"].is_null()) << "no source was read";
    EXPECT_FALSE(json["host"]["name"].get<std::string>().empty());
    EXPECT_TRUE(kernelsweep::readSweepDocument(folder.file("error.json")).ok);
}

}  // namespace
