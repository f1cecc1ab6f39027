// The build log as the user sees it: the implementation's copy of the source
// named by the user's file name, everything else as the compiler wrote it.

#include <gtest/gtest.h>

#include <string>

#include "opencl_host/build_log_names.h"

namespace {

struct LogCase {
    const char* name;
    const char* log;
    const char* expected;  // with the source named "my.cl"
};

class BuildLogNames : public ::testing::TestWithParam<LogCase> {};

TEST_P(BuildLogNames, ShowTheUsersFileName) {
    EXPECT_EQ(opencl_host::withSourceName(GetParam().log, "my.cl"), GetParam().expected);
}

const LogCase kLogCases[] = {
    {"PoclMessage", "error: /root/.cache/pocl/kcache/tempfile_L9IjyY.cl:1:47: use of undeclared identifier 'b'\n",
     "error: my.cl:1:47: use of undeclared identifier 'b'\n"},
    {"MessageAtTheStartOfALine", "/tmp/kcache/tempfile_4RNMfW.cl:3:1: warning: x\n", "my.cl:3:1: warning: x\n"},
    {"BareName", "tempfile_abc123.cl:9:2: error: y", "my.cl:9:2: error: y"},
    {"SeveralLines",
     "/k/tempfile_a1.cl:2:3: error: a\n  int x = y;\n/k/tempfile_a1.cl:5:1: note: b\n1 error generated.\n",
     "my.cl:2:3: error: a\n  int x = y;\nmy.cl:5:1: note: b\n1 error generated.\n"},
    {"QuotedPath", "In file '/k/tempfile_Zz9.cl':", "In file 'my.cl':"},
    // Not the implementation's copy: left as they are.
    {"OtherFile", "error: /usr/include/foo.h:1:2: bad\n", "error: /usr/include/foo.h:1:2: bad\n"},
    {"NotAClFile", "tempfile_abc.c:1:1: x", "tempfile_abc.c:1:1: x"},
    {"PrefixInsideAName", "/k/mytempfile_abc.cl:1:1: x", "/k/mytempfile_abc.cl:1:1: x"},
    {"PrefixAlone", "tempfile_.cl:1:1: x", "tempfile_.cl:1:1: x"},
    {"EmptyLog", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Logs, BuildLogNames, ::testing::ValuesIn(kLogCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
