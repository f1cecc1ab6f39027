#pragma once
// What the host passes a kernel, argument by argument, and a kernel's declared
// signature held against it before any launch. A kernel that takes another
// number of arguments, an argument of another size, or a pointer where the
// host passes a number (or the reverse) would read garbage or be refused by
// clSetKernelArg in the middle of a sweep; it is refused at once instead, in
// one line naming what it takes and what the host passes. A declared type that
// differs from the host's in sign only runs, and gets a warning naming the
// values it would misread. Types and address spaces are compared where the
// device reports them (a program built with -cl-kernel-arg-info); otherwise
// the count and each argument's size, as clSetKernelArg accepts it. No OpenCL
// here: the worker reads the figures, this decides.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kernelsweep {

enum class ArgumentSpace { global, constant, local, value };

// One argument as the host passes it.
struct ContractArgument {
    std::string name;
    ArgumentSpace space = ArgumentSpace::value;  // a buffer's address space, or value for a number
    std::vector<ArgumentSpace> alsoAccepted;     // other spaces a buffer may be declared in
    std::string type;                            // the number's type, or the buffer's element type
    // For a number: what a declaration of the same size but the other sign would misread.
    std::string misreadBySign;
    // For a buffer: whether its element type must be this one (the search's
    // pages and words), or any (the Cache read as uint or as whole uint16 Items).
    bool elementTypeFixed = false;
};

// A kind of kernel the host runs, and its arguments in order.
struct KernelContract {
    std::string name;
    std::vector<ContractArgument> arguments;
};

// The kinds of kernel the host runs, in the order of kernelContracts().
enum class ContractKind : std::uint32_t { datasetItems, search };

// Every contract the host runs kernels under; the dataset-item contract first.
const std::vector<KernelContract>& kernelContracts();

// The contract of one kind of kernel.
const KernelContract& kernelContract(ContractKind kind);

// The contract of kernels that derive dataset items (Init1, Init2 and the user's own).
const KernelContract& datasetItemContract();

// One declared argument as the device reports it.
struct DeclaredArgument {
    std::optional<std::string> type;  // CL_KERNEL_ARG_TYPE_NAME ("uint", "uint*"); empty when not reported
    ArgumentSpace space = ArgumentSpace::value;
    // Whether clSetKernelArg took the host's value for it: a number of the
    // contract's size, or a memory object for a buffer. Empty when not tried.
    std::optional<bool> takesHostSize;
    std::string name;  // the kernel's name for it, when reported
};

struct SignatureCheck {
    std::string refusal;                // one line, empty when the kernel takes the contract's arguments
    std::vector<std::string> warnings;  // one line per argument that differs in sign only
    bool typesCompared = false;         // false: by count and size only (the device reports no types)
};

// Holds a kernel's declared arguments (count = declared.size()) against the contract.
SignatureCheck checkSignature(const std::string& kernel, const KernelContract& contract,
                              const std::vector<DeclaredArgument>& declared);

// The size in bytes of an OpenCL C scalar or vector type name ("uint", "ulong",
// "uint4"); 0 for a name it does not know (a typedef, size_t, a struct).
unsigned openclTypeBytes(const std::string& type);

}  // namespace kernelsweep
