// Kernels compiled through the code object manager, their figures checked
// against Debian's clang-15 and llvm-link-15 with AMD's device libraries
// compiling the same source for the same target in the same stages (see
// clang_reference.cpp), and the waves per SIMD against the occupancy the
// compiler's backend prints. Each case compiles its source once per tool.

#include <gtest/gtest.h>

#include <ostream>

#include "clang_reference.h"
#include "report_capture.h"

namespace amdgpu_isa_test {
namespace {

struct CompiledCase {
    const char* source;  // path of the OpenCL C source
    const char* target;
};

std::ostream& operator<<(std::ostream& os, const CompiledCase& c) {
    return os << c.source << " on " << c.target;
}

// The report's JSON key, the row's key and the metadata key of one figure.
struct Figure {
    const char* json;
    const char* row;
    const char* metadata;
};

const Figure kFigures[] = {
    {"wavefront_size", "wave", ".wavefront_size"},
    {"vgpr_count", "vgpr", ".vgpr_count"},
    {"sgpr_count", "sgpr", ".sgpr_count"},
    {"scratch_bytes", "scratch", ".private_segment_fixed_size"},
    {"lds_bytes", "lds", ".group_segment_fixed_size"},
    {"vgpr_spill_count", "vgpr_spill", ".vgpr_spill_count"},
    {"sgpr_spill_count", "sgpr_spill", ".sgpr_spill_count"},
    {"max_flat_workgroup_size", nullptr, ".max_flat_workgroup_size"},
};

class CompiledKernels : public ::testing::TestWithParam<CompiledCase> {};

TEST_P(CompiledKernels, FiguresMatchTheReferenceCompiler) {
    const CompiledCase& c = GetParam();
    if (!referenceCompilerAvailable())
        GTEST_SKIP() << "clang-15, llvm-link-15 or AMD's device libraries were not found at configure time";

    amdgpu_isa::IsaRequest request;
    request.sourcePath = c.source;
    request.targets = {c.target};
    CapturedReport report = runReport(request);
    ASSERT_TRUE(report.reported) << report.err;

    ClangReference reference = compileWithClang(fileText(c.source), c.target);
    ASSERT_TRUE(reference.compiled) << reference.problem;

    const nlohmann::json& rows = report.json.at("isa");
    ASSERT_EQ(rows.size(), reference.kernels.size()) << report.out;
    const std::vector<std::string> lines = linesOf(report.out);

    for (const auto& [name, expected] : reference.kernels) {
        SCOPED_TRACE(name);
        auto row =
            std::find_if(rows.begin(), rows.end(), [&](const nlohmann::json& r) { return r.at("kernel") == name; });
        ASSERT_NE(row, rows.end());
        EXPECT_EQ(row->at("target"), c.target);
        auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.rfind(std::string(c.target) + " " + name + " ", 0) == 0;
        });
        ASSERT_NE(line, lines.end()) << report.out;
        std::map<std::string, std::string> fields = rowFields(*line);

        for (const Figure& figure : kFigures) {
            SCOPED_TRACE(figure.metadata);
            auto value = expected.fields.find(figure.metadata);
            ASSERT_NE(value, expected.fields.end());
            EXPECT_EQ(row->at(figure.json).get<std::uint64_t>(), std::stoull(value->second));
            if (figure.row != nullptr) {
                EXPECT_EQ(fields[figure.row], value->second);
            }
        }

        // Accumulation registers: reported exactly where the target has them.
        auto agprs = expected.fields.find(".agpr_count");
        if (agprs != expected.fields.end()) {
            EXPECT_EQ(row->at("agpr_count").get<unsigned>(), std::stoul(agprs->second));
            EXPECT_EQ(fields["agpr"], agprs->second);
        } else {
            EXPECT_TRUE(row->at("agpr_count").is_null());
            EXPECT_EQ(fields.count("agpr"), 0u);
        }

        ASSERT_TRUE(expected.occupancy.has_value());
        EXPECT_EQ(row->at("waves_per_simd").get<unsigned>(), *expected.occupancy);
        EXPECT_EQ(fields["waves_per_simd"], std::to_string(*expected.occupancy));

        // Scratch and spills, as the reference compiler sees them, are flagged
        // on the line after the row and on standard error; nothing else is.
        const bool spillsOrScratch = expected.fields.at(".private_segment_fixed_size") != "0" ||
                                     expected.fields.at(".vgpr_spill_count") != "0" ||
                                     expected.fields.at(".sgpr_spill_count") != "0";
        const std::string warning = "WARNING: " + std::string(c.target) + " " + name + " ";
        const bool warnedAfterRow = line + 1 != lines.end() && (line + 1)->rfind(warning, 0) == 0;
        EXPECT_EQ(warnedAfterRow, spillsOrScratch) << report.out;
        EXPECT_EQ(report.err.find(warning) != std::string::npos, spillsOrScratch) << report.err;
    }
}

INSTANTIATE_TEST_SUITE_P(SampleKernels, CompiledKernels,
                         ::testing::Values(CompiledCase{SAMPLE_KERNELS_SOURCE, "gfx900"},
                                           CompiledCase{SAMPLE_KERNELS_SOURCE, "gfx1030"}));
INSTANTIATE_TEST_SUITE_P(LocalMemoryAndScratch, CompiledKernels,
                         ::testing::Values(CompiledCase{TEST_KERNELS_DIR "/local_and_scratch.cl", "gfx900"},
                                           CompiledCase{TEST_KERNELS_DIR "/local_and_scratch.cl", "gfx1030"}));
INSTANTIATE_TEST_SUITE_P(ScalarRegisters, CompiledKernels,
                         ::testing::Values(CompiledCase{TEST_KERNELS_DIR "/uniform_arguments.cl", "gfx900"},
                                           CompiledCase{TEST_KERNELS_DIR "/uniform_arguments.cl", "gfx1030"}));
INSTANTIATE_TEST_SUITE_P(AccumulationRegisters, CompiledKernels,
                         ::testing::Values(CompiledCase{TEST_KERNELS_DIR "/matrix_accumulate.cl", "gfx908"},
                                           CompiledCase{TEST_KERNELS_DIR "/matrix_accumulate.cl", "gfx90a"}));

}  // namespace
}  // namespace amdgpu_isa_test
