// A build made without AMD's code object manager: the report says what is
// missing and fails, whatever it is asked.

#include <gtest/gtest.h>

#include "report_capture.h"

namespace amdgpu_isa_test {
namespace {

TEST(IsaReportWithoutCodeObjectManager, SaysWhatIsMissingAndFails) {
    EXPECT_FALSE(amdgpu_isa::available());
    for (const std::vector<std::string>& targets : {std::vector<std::string>{"list"}, {"gfx900"}}) {
        amdgpu_isa::IsaRequest request;
        request.targets = targets;
        CapturedReport report = runReport(request);
        EXPECT_FALSE(report.reported);
        EXPECT_EQ(report.out, "");
        EXPECT_NE(report.err.find("--isa needs AMD's code object manager (Debian package libamd-comgr-dev)"),
                  std::string::npos)
            << report.err;
    }
}

}  // namespace
}  // namespace amdgpu_isa_test
