#include "kernelsweep/limits/kernel_contract.h"

#include <algorithm>

namespace kernelsweep {
namespace {

const char* spaceWord(ArgumentSpace space) {
    switch (space) {
        case ArgumentSpace::global:
            return "global ";
        case ArgumentSpace::constant:
            return "constant ";
        case ArgumentSpace::local:
            return "local ";
        case ArgumentSpace::value:
            break;
    }
    return "";
}

// "uint" for "unsigned int", qualifiers and spaces dropped; the pointer's star kept.
std::string normalType(std::string type) {
    for (const char* qualifier : {"const ", "volatile ", "restrict ", "__global ", "global "}) {
        for (std::size_t at = type.find(qualifier); at != std::string::npos; at = type.find(qualifier))
            type.erase(at, std::string(qualifier).size());
    }
    while (!type.empty() && (type.back() == ' ' || type.back() == '\0'))
        type.pop_back();
    const std::pair<const char*, const char*> spellings[] = {{"unsigned char", "uchar"},
                                                             {"unsigned short", "ushort"},
                                                             {"unsigned int", "uint"},
                                                             {"unsigned long", "ulong"},
                                                             {"signed ", ""}};
    for (const auto& [long_, short_] : spellings)
        if (const std::size_t at = type.find(long_); at != std::string::npos)
            type.replace(at, std::string(long_).size(), short_);
    type.erase(std::remove(type.begin(), type.end(), ' '), type.end());
    return type;
}

// "4-byte", "8-byte": the size of a contract's number.
std::string byteText(const std::string& type) {
    return std::to_string(openclTypeBytes(type)) + "-byte";
}

bool isPointer(const std::string& type) {
    return !type.empty() && type.back() == '*';
}

// The type of the other sign and the same size ("int" for "uint"), or empty.
std::string otherSign(const std::string& type) {
    for (const char* base : {"char", "short", "int", "long"}) {
        if (type == base) return std::string("u") + base;
        if (type == std::string("u") + base) return base;
    }
    return {};
}

std::string hostList(const KernelContract& contract) {
    std::string list;
    for (const ContractArgument& argument : contract.arguments)
        list += (list.empty() ? "" : ", ") + std::string(spaceWord(argument.space)) + argument.type +
                (argument.space == ArgumentSpace::value ? " " : "* ") + argument.name;
    return std::to_string(contract.arguments.size()) + ": " + list;
}

std::string declaredList(const std::vector<DeclaredArgument>& declared) {
    std::string list;
    for (std::size_t i = 0; i < declared.size(); ++i) {
        const DeclaredArgument& argument = declared[i];
        std::string text = std::string(spaceWord(argument.space)) + normalType(argument.type.value_or("?"));
        text += " " + (argument.name.empty() ? "argument " + std::to_string(i + 1) : argument.name);
        list += (list.empty() ? "" : ", ") + text;
    }
    return "(" + list + ")";
}

}  // namespace

unsigned openclTypeBytes(const std::string& type) {
    const std::pair<const char*, unsigned> scalars[] = {{"uchar", 1}, {"char", 1},  {"ushort", 2}, {"short", 2},
                                                        {"half", 2},  {"uint", 4},  {"int", 4},    {"float", 4},
                                                        {"ulong", 8}, {"long", 8},  {"double", 8}};
    const std::string name = normalType(type);
    for (const auto& [scalar, bytes] : scalars) {
        const std::string base = scalar;
        if (name.rfind(base, 0) != 0) continue;
        const std::string width = name.substr(base.size());
        if (width.empty()) return bytes;
        for (const unsigned lanes : {2u, 3u, 4u, 8u, 16u})
            if (width == std::to_string(lanes)) return bytes * (lanes == 3 ? 4 : lanes);
        return 0;
    }
    return 0;
}

const std::vector<KernelContract>& kernelContracts() {
    static const std::vector<KernelContract> contracts = {
        {"dataset items",
         {{"cache", ArgumentSpace::global, {ArgumentSpace::constant}, "uint", ""},
          {"result", ArgumentSpace::global, {}, "uint", ""},
          {"itemCount", ArgumentSpace::value, {}, "uint", "an itemCount of 2^31 Items or more (no epoch's Cache has so many)"},
          {"itemsToDerive", ArgumentSpace::value, {}, "uint", "a launch of 2^31 items or more"},
          {"startIndex", ArgumentSpace::value, {}, "uint",
           "startIndex from 2^31 on (dataset items 2147483648..4294967295)"}}},
        {"search",
         {{"dataset", ArgumentSpace::global, {}, "uint16", "", true},
          {"datasetPages", ArgumentSpace::value, {}, "uint", "a dataset of 2^31 pages or more (256 GiB)"},
          {"header", ArgumentSpace::constant, {}, "uint", "", true},
          {"startNonce", ArgumentSpace::value, {}, "ulong", "nonces from 2^63 on"},
          {"target", ArgumentSpace::value, {}, "ulong", "a target of 2^63 or more"},
          {"found", ArgumentSpace::global, {}, "uint", "", true},
          {"capacity", ArgumentSpace::value, {}, "uint", "a capacity of 2^31 entries or more"}}},
    };
    return contracts;
}

const KernelContract& kernelContract(ContractKind kind) {
    return kernelContracts().at(static_cast<std::size_t>(kind));
}

const KernelContract& datasetItemContract() {
    return kernelContract(ContractKind::datasetItems);
}

SignatureCheck checkSignature(const std::string& kernel, const KernelContract& contract,
                              const std::vector<DeclaredArgument>& declared) {
    SignatureCheck check;
    check.typesCompared = std::all_of(declared.begin(), declared.end(),
                                      [](const DeclaredArgument& argument) { return argument.type.has_value(); });
    const std::string passes = "; the host passes " + hostList(contract);
    if (declared.size() != contract.arguments.size()) {
        check.refusal = kernel + " takes " + std::to_string(declared.size()) +
                        (declared.size() == 1 ? " argument" : " arguments") +
                        (check.typesCompared && !declared.empty() ? " " + declaredList(declared) : "") + passes;
        return check;
    }
    const auto refuse = [&](std::size_t i, const std::string& why) {
        check.refusal = (check.typesCompared ? kernel + " takes " + declaredList(declared) + "; its argument "
                                             : kernel + "'s argument ") +
                        std::to_string(i + 1) + " " + why + passes;
    };
    for (std::size_t i = 0; i < declared.size(); ++i) {
        const ContractArgument& want = contract.arguments[i];
        const DeclaredArgument& got = declared[i];
        const bool wantsBuffer = want.space != ArgumentSpace::value;
        if (!got.type) {
            if (got.takesHostSize == false) {
                refuse(i, std::string("(") + want.name + ") refuses " +
                              (wantsBuffer ? "a buffer" : (byteText(want.type)[0] == '8' ? "an " : "a ") + byteText(want.type) + " " + want.type) +
                              " in clSetKernelArg");
                return check;
            }
            continue;
        }
        const std::string type = normalType(*got.type);
        if (wantsBuffer) {
            const bool spaceAccepted = got.space == want.space || std::find(want.alsoAccepted.begin(), want.alsoAccepted.end(),
                                                                            got.space) != want.alsoAccepted.end();
            if (!isPointer(type)) {
                refuse(i, "is a number where the host passes a buffer (" + want.name + ")");
                return check;
            }
            if (!spaceAccepted) {
                refuse(i, std::string("points to ") + spaceWord(got.space) + "memory where the host passes a " +
                              spaceWord(want.space) + "buffer (" + want.name + ")");
                return check;
            }
            if (want.elementTypeFixed && type != want.type + "*") {
                refuse(i, "is " + type + " where the host passes " + want.type + "* " + want.name);
                return check;
            }
            continue;
        }
        if (isPointer(type)) {
            refuse(i, "is a pointer where the host passes a number (" + want.type + " " + want.name + ")");
            return check;
        }
        const unsigned bytes = openclTypeBytes(type);
        if (bytes == 0) {
            // A typedef or another name the table does not know: its size as clSetKernelArg saw it.
            if (got.takesHostSize == false) {
                refuse(i, "is " + type + ", which refuses the host's " + byteText(want.type) + " " + want.type + " (" +
                              want.name + ")");
                return check;
            }
            continue;
        }
        if (bytes != openclTypeBytes(want.type) || (type != want.type && type != otherSign(want.type))) {
            refuse(i, "is " + type + " (" + std::to_string(bytes) + " bytes) where the host passes " + want.type + " " +
                          want.name + " (" + std::to_string(openclTypeBytes(want.type)) + " bytes)");
            return check;
        }
        if (type != want.type) {
            const std::string name = got.name.empty() ? want.name : got.name;
            check.warnings.push_back(kernel + " declares " + name + " (argument " + std::to_string(i + 1) + ") as " +
                                     type + ", the host passes " + want.type + ": it would misread " +
                                     want.misreadBySign + " as negative");
        }
    }
    return check;
}

}  // namespace kernelsweep
