// A kernel's declared arguments against the dataset-item contract: refused in
// one line for another count, another size, a pointer where a number goes (or
// the reverse) or a buffer in another address space; a sign-only difference
// runs with a warning naming what it would misread; without reported types,
// by count and by what clSetKernelArg accepted.

#include "kernelsweep/limits/kernel_contract.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kernelsweep {
namespace {

// Short names for the two spaces that most of the sample's arguments use.
constexpr ArgumentSpace kGlobal = ArgumentSpace::global;
constexpr ArgumentSpace kValue = ArgumentSpace::value;

// Builds a typed argument; takesHostSize keeps DeclaredArgument's default.
DeclaredArgument typed(const char* type, ArgumentSpace space, const char* name) {
    DeclaredArgument argument;
    argument.type = type;
    argument.space = space;
    argument.name = name;
    return argument;
}

// The sample kernel's arguments, as PoCL reports them with -cl-kernel-arg-info.
std::vector<DeclaredArgument> sample() {
    // The five match the contract's names and order, checked in
    // TheTableHoldsTheDatasetItemContractFirst, so this list is taken with no refusal and no
    // warning.
    return {typed("uint*", kGlobal, "cache"), typed("uint*", kGlobal, "result"), typed("uint", kValue, "itemCount"),
            typed("uint", kValue, "itemsToDerive"), typed("uint", kValue, "startIndex")};
}

// Returns the sample with argument i replaced; at() throws std::out_of_range for an i past 4
// rather than writing out of bounds.
std::vector<DeclaredArgument> with(std::size_t i, DeclaredArgument argument) {
    std::vector<DeclaredArgument> arguments = sample();
    arguments.at(i) = std::move(argument);
    return arguments;
}

// Without reported types: what clSetKernelArg accepted of the host's values.
std::vector<DeclaredArgument> untyped(std::vector<bool> takes) {
    std::vector<DeclaredArgument> arguments;
    for (bool accepted : takes) {
        DeclaredArgument argument;
        argument.takesHostSize = accepted;
        arguments.push_back(argument);
    }
    return arguments;
}

// The host's whole signature, which the count, size and no-types refusals end with, so one line
// shows both sides.
const std::string kHostPasses =
    "; the host passes 5: global uint* cache, global uint* result, uint itemCount, uint itemsToDerive, uint startIndex";

TEST(KernelContract, RefusesWhatTheHostCannotPassInOneLine) {
    // Four drops startIndex and six adds an extra uint, giving one count mismatch on each side of
    // five.
    std::vector<DeclaredArgument> four = sample();
    four.pop_back();
    std::vector<DeclaredArgument> six = sample();
    six.push_back(typed("uint", kValue, "extra"));
    const struct {
        const char* what;
        std::vector<DeclaredArgument> declared;
        std::string refusal;
    } cases[] = {
        {"four arguments", four,
         "Init1 takes 4 arguments (global uint* cache, global uint* result, uint itemCount, uint itemsToDerive)" +
             kHostPasses},
        {"six arguments", six, "Init1 takes 6 arguments (global uint* cache"},
        {"four arguments, no types", untyped({true, true, true, true}), "Init1 takes 4 arguments" + kHostPasses},
        {"ulong startIndex", with(4, typed("ulong", kValue, "startIndex")),
         "; its argument 5 is ulong (8 bytes) where the host passes uint startIndex (4 bytes)" + kHostPasses},
        {"ushort itemCount", with(2, typed("unsigned short", kValue, "n")),
         "argument 3 is ushort (2 bytes) where the host passes uint itemCount (4 bytes)"},
        {"float itemsToDerive", with(3, typed("float", kValue, "count")),
         "argument 4 is float (4 bytes) where the host passes uint itemsToDerive (4 bytes)"},
        {"a pointer for startIndex", with(4, typed("uint*", kGlobal, "start")),
         "argument 5 is a pointer where the host passes a number (uint startIndex)"},
        {"a number for result", with(1, typed("uint", kValue, "result")),
         "argument 2 is a number where the host passes a buffer (result)"},
        {"result in local memory", with(1, typed("uint*", ArgumentSpace::local, "result")),
         "argument 2 points to local memory where the host passes a global buffer (result)"},
        {"no types: startIndex refuses 4 bytes", untyped({true, true, true, true, false}),
         "Init1's argument 5 (startIndex) refuses a 4-byte uint in clSetKernelArg" + kHostPasses},
        {"no types: the Cache refuses a buffer", untyped({false, true, true, true, true}),
         "Init1's argument 1 (cache) refuses a buffer in clSetKernelArg"},
        {"a typedef clSetKernelArg refused", with(4, [] {
             // A typedef the size table does not know (openclTypeBytes gives 0 for index_t), which
             // clSetKernelArg refused, so the refusal rests on that acceptance.
             DeclaredArgument argument = typed("index_t", kValue, "startIndex");
             argument.takesHostSize = false;
             return argument;
         }()),
         "argument 5 is index_t, which refuses the host's 4-byte uint (startIndex)"},
    };
    // SCOPED_TRACE labels any failure inside the loop with the case's name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SignatureCheck check = checkSignature("Init1", datasetItemContract(), c.declared);
        // Only a fragment is matched, so wording before or after it can change without breaking
        // the case.
        EXPECT_NE(check.refusal.find(c.refusal), std::string::npos) << check.refusal;
        // A refusal is a single line, and a refused signature carries no warnings beside it.
        EXPECT_EQ(check.refusal.find('\n'), std::string::npos);
        EXPECT_TRUE(check.warnings.empty());
    }
}

TEST(KernelContract, TakesTheContractsArgumentsAndWarnsOfASignOnlyDifference) {
    // A constant-space uint16 pointer, which differs in both space and element type from the
    // sample's global uint*, yet the case expects no refusal.
    DeclaredArgument constantCache = typed("const uint16*", ArgumentSpace::constant, "cache");
    DeclaredArgument typedefStart = typed("index_t", kValue, "startIndex");
    // The same typedef as the refused case, but here clSetKernelArg took the host's 4 bytes, so
    // the argument is taken.
    typedefStart.takesHostSize = true;
    std::vector<DeclaredArgument> allInt = sample();
    // Indices 2 to 4 are the three number arguments; their names are kept so that each warning
    // names its own argument, in argument order.
    for (std::size_t i = 2; i < 5; ++i)
        allInt[i] = typed("int", kValue, allInt[i].name.c_str());
    const struct {
        const char* what;
        std::vector<DeclaredArgument> declared;
        bool typesCompared;
        std::vector<std::string> warnings;  // each in one warning, in order
    } cases[] = {
        {"the sample's", sample(), true, {}},
        {"unsigned int spelt out", with(2, typed("unsigned int", kValue, "itemCount")), true, {}},
        {"the Cache as constant uint16 (whole Items)", with(0, constantCache), true, {}},
        // Types reported, one of them a name the table does not know: its size as clSetKernelArg took it.
        {"a typedef of the right size", with(4, typedefStart), true, {}},
        {"no types, every host value accepted", untyped({true, true, true, true, true}), false, {}},
        {"int startIndex", with(4, typed("int", kValue, "start")), true,
         {"Init1 declares start (argument 5) as int, the host passes uint: it would misread startIndex from 2^31 "
          "on (dataset items 2147483648..4294967295) as negative"}},
        {"every number int", allInt, true,
         {"declares itemCount (argument 3) as int", "declares itemsToDerive (argument 4) as int",
          "declares startIndex (argument 5) as int"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same dataset-item contract as the refusals, so only the declared arguments differ
        // between cases.
        const SignatureCheck check = checkSignature("Init1", datasetItemContract(), c.declared);
        EXPECT_EQ(check.refusal, "");
        // typesCompared is false only in the untyped case here.
        EXPECT_EQ(check.typesCompared, c.typesCompared);
        // The ASSERT stops a case with the wrong number of warnings before the loop indexes past
        // check.warnings.
        ASSERT_EQ(check.warnings.size(), c.warnings.size());
        for (std::size_t i = 0; i < c.warnings.size(); ++i)
            EXPECT_NE(check.warnings[i].find(c.warnings[i]), std::string::npos) << check.warnings[i];
    }
}

TEST(KernelContract, TypeSizesOfOpenClScalarsAndVectors) {
    const std::pair<const char*, unsigned> sizes[] = {
        {"uint", 4},   {"unsigned int", 4}, {"int", 4},    {"ulong", 8},  {"char", 1},     {"ushort", 2},
        {"uint4", 16}, {"uint3", 16},       {"uint16", 64}, {"float2", 8}, {"size_t", 0},   {"index_t", 0},
        {"uint5", 0},  {"const uint", 4},
    };
    for (const auto& [type, bytes] : sizes)
        EXPECT_EQ(openclTypeBytes(type), bytes) << type;
}

// The search contract from the same table: its pages and found words have
// fixed element types, its nonces and target are 8-byte numbers.
TEST(KernelContract, SearchKernelsAreHeldAgainstTheSearchContract) {
    // Builds the seven search arguments with argument i replaced; an index past the end, such as
    // 99, leaves the list unchanged.
    const auto search = [](std::size_t i, DeclaredArgument argument) {
        std::vector<DeclaredArgument> arguments = {
            typed("uint16*", kGlobal, "dataset"),          typed("uint", kValue, "datasetPages"),
            typed("uint*", ArgumentSpace::constant, "header"), typed("ulong", kValue, "startNonce"),
            typed("ulong", kValue, "target"),              typed("uint*", kGlobal, "found"),
            typed("uint", kValue, "capacity")};
        if (i < arguments.size()) arguments[i] = std::move(argument);
        return arguments;
    };
    const std::string passes = "; the host passes 7: global uint16* dataset, uint datasetPages, constant uint* header, "
                               "ulong startNonce, ulong target, global uint* found, uint capacity";
    const struct {
        const char* what;
        std::vector<DeclaredArgument> declared;
        std::string refusal;  // empty: taken
        std::string warning;  // empty: none
    } cases[] = {
        {"the sample's", search(99, {}), "", ""},
        {"unsigned long spelt out", search(3, typed("unsigned long", kValue, "startNonce")), "", ""},
        {"uint startNonce", search(3, typed("uint", kValue, "startNonce")),
         "argument 4 is uint (4 bytes) where the host passes ulong startNonce (8 bytes)" + passes, ""},
        {"the dataset as uint words", search(0, typed("uint*", kGlobal, "dataset")),
         "argument 1 is uint* where the host passes uint16* dataset" + passes, ""},
        {"the header in global memory", search(2, typed("uint*", kGlobal, "header")),
         "argument 3 points to global memory where the host passes a constant buffer (header)", ""},
        {"no types: the target refuses 8 bytes", untyped({true, true, true, true, false, true, true}),
         "Search's argument 5 (target) refuses an 8-byte ulong in clSetKernelArg" + passes, ""},
        {"long target", search(4, typed("long", kValue, "target")), "",
         "Search declares target (argument 5) as long, the host passes ulong: it would misread a target of 2^63 or "
         "more as negative"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The name Search appears in the messages, and the contract is the table's search entry.
        const SignatureCheck check = checkSignature("Search", kernelContract(ContractKind::search), c.declared);
        // An empty expected refusal means the signature must be taken; otherwise the refusal must
        // contain the fragment.
        if (c.refusal.empty()) {
            EXPECT_EQ(check.refusal, "");
        } else {
            EXPECT_NE(check.refusal.find(c.refusal), std::string::npos) << check.refusal;
        }
        // At most one warning is expected here, and it is compared whole rather than by fragment.
        ASSERT_EQ(check.warnings.size(), c.warning.empty() ? 0u : 1u);
        if (!c.warning.empty()) {
            EXPECT_EQ(check.warnings[0], c.warning);
        }
    }
}

TEST(KernelContract, TheTableHoldsTheDatasetItemContractFirst) {
    ASSERT_FALSE(kernelContracts().empty());
    // The addresses are compared, so the table's first entry must be the very object
    // datasetItemContract returns, not a copy.
    EXPECT_EQ(&kernelContracts().front(), &datasetItemContract());
    std::vector<std::string> names;
    for (const ContractArgument& argument : datasetItemContract().arguments)
        names.push_back(argument.name);
    // The contract's argument names, in the order the host passes them.
    EXPECT_EQ(names, (std::vector<std::string>{"cache", "result", "itemCount", "itemsToDerive", "startIndex"}));
}

}  // namespace
}  // namespace kernelsweep
