#include "kernelsweep/amd_paths/amd_path_analysis.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "kernelsweep/amd_paths/amd_targets.h"
#include "kernelsweep/amd_paths/kernel_code.h"
#include "kernelsweep/amd_paths/prelude.h"
#include "kernelsweep/amd_paths/preprocessed_lines.h"
#include "kernelsweep/amd_paths/sub_group_rewrite.h"

namespace kernelsweep::amd_paths {
namespace {

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

bool isIdentifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// The compiler's first error: "file:line:column: error: text".
struct FirstError {
    std::string file;
    unsigned line = 0;
    std::string text;  // the whole line as the compiler wrote it
};

std::optional<FirstError> firstError(const std::string& log) {
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find(": error: ");
        if (at == std::string::npos && line.rfind("error: ", 0) != 0) continue;
        FirstError error;
        error.text = line;
        if (at != std::string::npos) {
            // file:line:column before the marker; the file name may hold colons.
            const std::string place = line.substr(0, at);
            const std::size_t column = place.rfind(':');
            const std::size_t row = column == std::string::npos ? std::string::npos : place.rfind(':', column - 1);
            if (row != std::string::npos) {
                error.file = place.substr(0, row);
                error.line = static_cast<unsigned>(std::strtoul(place.c_str() + row + 1, nullptr, 10));
            }
        }
        return error;
    }
    return std::nullopt;
}

const std::set<std::string>& mediaOpsNames() {
    static const std::set<std::string> names{"amd_pack",    "amd_unpack0",  "amd_unpack1",   "amd_unpack2",
                                             "amd_unpack3", "amd_bitalign", "amd_bytealign", "amd_lerp",
                                             "amd_sad",     "amd_sadhi",    "amd_sad4"};
    return names;
}

std::string joined(const std::vector<std::string>& parts, const std::string& between, const std::string& last) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += i + 1 == parts.size() ? last : between;
        text += parts[i];
    }
    return text;
}

// The two sides' compiler runs, each with the user's preprocessor options.
class Sides {
  public:
    Sides(const AmdPathRequest& request, const ClangRunner& clang) : request_(request), clang_(clang) {
        std::string clStd;
        const std::vector<std::string> options = words(request.buildOptions);
        for (std::size_t i = 0; i < options.size(); ++i) {
            const std::string& option = options[i];
            const bool takesValue = option == "-D" || option == "-U" || option == "-I";
            if (option.rfind("-cl-std=", 0) == 0) clStd = option;
            if (option.rfind("-D", 0) == 0 || option.rfind("-U", 0) == 0 || option.rfind("-I", 0) == 0) {
                preprocessorFlags_.push_back(option);
                if (takesValue && i + 1 < options.size()) preprocessorFlags_.push_back(options[++i]);
            }
        }
        if (clStd.empty()) clStd = deviceClStd();
        clStd_ = clStd;
        const std::size_t slash = request.sourcePath.rfind('/');
        directory_ = slash == std::string::npos ? "." : request.sourcePath.substr(0, slash == 0 ? 1 : slash);
        for (const std::string& extension : words(request.device.extensions))
            if (isIdentifier(extension)) extensions_.push_back(extension);
    }

    // The user's text under its own name, as the prelude's #line names it too.
    std::string userText() const { return "#line 1 \"" + request_.sourcePath + "\"\n" + request_.sourceText; }

    std::vector<std::string> amdArgs(const std::string& target) const {
        std::vector<std::string> args{
            "-x", "cl", clStd_, "-nogpulib", "-target", "amdgcn-amd-amdhsa", "-mcpu=" + target};
        return withUserFlags(args);
    }

    std::vector<std::string> checkArgs() const {
        std::vector<std::string> args{"-x", "cl", clStd_, "-target", "x86_64-unknown-linux-gnu"};
        std::string cl = "-cl-ext=-all";
        for (const std::string& extension : extensions_)
            cl += ",+" + extension;
        args.insert(args.end(), {"-Xclang", cl});
        // Extensions the compiler has no name for are still macros on the device.
        for (const std::string& extension : extensions_)
            args.push_back("-D" + extension + "=1");
        return withUserFlags(args);
    }

    // The lines the run keeps, or nothing with error set.
    std::optional<KeptLines> kept(std::vector<std::string> args, const std::string& text,
                                  std::string* output = nullptr) {
        args.insert(args.begin(), "-E");
        args.push_back("-");
        const ToolRun run = clang_.run(args, text);
        if (!run.started) {
            error_ = run.err;
            return std::nullopt;
        }
        if (run.status != 0) {
            const auto first = firstError(run.err);
            error_ = first ? first->text : run.err.substr(0, run.err.find('\n'));
            return std::nullopt;
        }
        if (output) *output = run.out;
        return keptLines(run.out);
    }

    std::map<std::string, std::string> macros(std::vector<std::string> args) {
        args.insert(args.begin(), {"-E", "-dM"});
        args.push_back("-");
        std::map<std::string, std::string> found;
        const ToolRun run = clang_.run(args, userText());
        std::istringstream in(run.out);
        for (std::string line; std::getline(in, line);) {
            std::istringstream parts(line);
            std::string define, name, value;
            parts >> define >> name;
            std::getline(parts >> std::ws, value);
            if (define == "#define" && name.find('(') == std::string::npos) found[name] = value;
        }
        return found;
    }

    // The check device's compile of text (its code generation included, where
    // inline assembly for another processor fails): the first error, if any.
    std::optional<FirstError> compileError(const std::string& text) {
        std::vector<std::string> args = checkArgs();
        for (const std::string& option : words(request_.buildOptions))
            if (std::find(args.begin(), args.end(), option) == args.end()) args.push_back(option);
        // The device compiles for its own processor; vectors wider than this
        // compiler's default x86 target then warn of an ABI the device never uses.
        args.insert(args.end(),
                    {"-Xclang", "-finclude-default-header", "-Wno-psabi", "-O0", "-c", "-o", "/dev/null", "-"});
        const ToolRun run = clang_.run(args, text);
        if (!run.started) return FirstError{"", 0, run.err};
        if (run.status == 0) return std::nullopt;
        const auto first = firstError(run.err);
        return first ? *first : FirstError{"", 0, run.err.substr(0, run.err.find('\n'))};
    }

    // The check device's compile of text as LLVM IR, every function kept
    // apart (inline ones too); empty when it fails.
    std::string codeOf(const std::string& text) const {
        std::vector<std::string> args = checkArgs();
        args.insert(args.end(), {"-Xclang", "-finclude-default-header", "-Wno-psabi", "-O1", "-Xclang",
                                 "-disable-llvm-passes", "-emit-llvm", "-S", "-o", "-", "-"});
        const ToolRun run = clang_.run(args, text);
        return run.started && run.status == 0 ? run.out : "";
    }

    // clang's syntax tree of the user's text (on standard input) as the
    // target compiles it, as JSON; empty when clang could not be run.
    std::string syntaxTree(const std::string& target) const {
        std::vector<std::string> args = amdArgs(target);
        args.insert(args.end(), {"-Xclang", "-finclude-default-header", "-fsyntax-only", "-Xclang", "-ast-dump=json",
                                 "-"});
        const ToolRun run = clang_.run(args, request_.sourceText);
        return run.started ? run.out : "";
    }

    const std::string& error() const { return error_; }

  private:
    std::string deviceClStd() const {
        // "OpenCL C 1.2 pocl" -> -cl-std=CL1.2; a device that names none compiles OpenCL C 1.2.
        const std::vector<std::string> parts = words(request_.device.openclCVersion);
        if (parts.size() >= 3 && parts[0] == "OpenCL" && parts[1] == "C") return "-cl-std=CL" + parts[2];
        return "-cl-std=CL1.2";
    }

    std::vector<std::string> withUserFlags(std::vector<std::string> args) const {
        args.insert(args.end(), preprocessorFlags_.begin(), preprocessorFlags_.end());
        args.push_back("-I" + directory_);
        return args;
    }

    const AmdPathRequest& request_;
    const ClangRunner& clang_;
    std::vector<std::string> preprocessorFlags_;
    std::vector<std::string> extensions_;
    std::string clStd_;
    std::string directory_;
    std::string error_;
};

bool contains(const KeptLines& lines, const std::string& file, unsigned line) {
    const auto found = lines.find(file);
    return found != lines.end() && found->second.count(line) > 0;
}

bool anyLineIn(const KeptLines& lines, const std::string& file, unsigned first, unsigned last) {
    const auto found = lines.find(file);
    if (found == lines.end()) return false;
    const auto at = found->second.lower_bound(first);
    return at != found->second.end() && *at <= last;
}

KeptLines unionOf(const KeptLines& a, const KeptLines& b) {
    KeptLines all = a;
    for (const auto& [file, lines] : b)
        all[file].insert(lines.begin(), lines.end());
    return all;
}

}  // namespace

CheckDeviceView portableCheckDevice() {
    return {"OpenCL C 1.2 pocl",
            "cl_khr_byte_addressable_store cl_khr_global_int32_base_atomics cl_khr_global_int32_extended_atomics "
            "cl_khr_local_int32_base_atomics cl_khr_local_int32_extended_atomics cl_khr_3d_image_writes cl_khr_fp16 "
            "cl_khr_int64_base_atomics cl_khr_int64_extended_atomics cl_khr_fp64"};
}

CheckDeviceView simulatorCheckDevice() {
    return {"OpenCL C 1.2 (Oclgrind 21.10)",
            "cl_khr_spir cl_khr_3d_image_writes cl_khr_global_int32_base_atomics cl_khr_global_int32_extended_atomics "
            "cl_khr_local_int32_base_atomics cl_khr_local_int32_extended_atomics cl_khr_int64_base_atomics "
            "cl_khr_int64_extended_atomics cl_khr_byte_addressable_store cl_khr_fp64"};
}

unsigned AmdPaths::linesNotRunHere() const {
    unsigned lines = 0;
    for (const NotRunRange& range : notRunHere)
        lines += range.last - range.first + 1;
    return lines;
}

std::string describeRange(const NotRunRange& range) {
    std::string text = range.file + ":" + std::to_string(range.first);
    if (range.last != range.first) text += "-" + std::to_string(range.last);
    text += ", " + range.condition + " (compiled for " + joined(range.targets, ", ", " and ") +
            (range.targets.size() < range.targetsCompared ? " only" : "") + ")";
    if (!range.reason.empty()) text += ": " + range.reason;
    return text;
}

AmdPaths analyzeAmdPaths(const AmdPathRequest& request, const ClangRunner& clang) {
    AmdPaths paths;
    Sides sides(request, clang);
    const std::string user = sides.userText();

    std::vector<KeptLines> amdKept;
    const std::vector<std::string>& targets = request.targets;
    for (const std::string& target : targets) {
        auto kept = sides.kept(sides.amdArgs(target), user);
        if (!kept) {
            paths.notCompared = "the source does not preprocess for " + target + ": " + sides.error();
            return paths;
        }
        amdKept.push_back(*kept);
    }
    const auto plain = sides.kept(sides.checkArgs(), user);
    if (!plain) {
        paths.notCompared = "the source does not preprocess for the check device: " + sides.error();
        return paths;
    }
    paths.compared = true;
    bool amdOnly = false;
    for (const KeptLines& kept : amdKept)
        amdOnly = amdOnly || !linesOnlyIn(kept, *plain).empty();
    // Sub-group calls, whether or not under AMD's macros: the check devices
    // have no sub-groups, so the emulation runs them, on the source rewritten
    // so that each call reaches its kernel's scratch.
    SubGroupRewrite subGroups;
    if (request.allowedFeatures & kSubGroups) {
        std::vector<std::string> trees;
        for (const std::string& target : targets)
            trees.push_back(sides.syntaxTree(target));
        subGroups = rewriteForSubGroups(request.sourceText, trees);
    }
    if (!amdOnly && !subGroups.usesSubGroups) return paths;
    const bool rewritten = subGroups.usesSubGroups && subGroups.unreachable.empty() && subGroups.notUniform.empty();
    const std::string& source = rewritten ? subGroups.text : request.sourceText;

    // The prelude is made for the first target; the lines the second target's
    // macros would choose instead stay listed, for that target alone.
    const AmdTarget preludeTarget = amdTargets().front();
    const auto preludeText = [&](unsigned features) {
        return withPrelude(makePrelude(preludeTarget, features, request.sourcePath), source);
    };
    const auto checkWith = [&](unsigned features) -> KeptLines {
        if (features == 0) return *plain;
        auto kept = sides.kept(sides.checkArgs(), preludeText(features));
        return kept ? *kept : *plain;
    };

    // Feature by feature: a failed build leaves out the feature whose lines hold its first error.
    struct Dropped {
        Feature feature;
        std::string reason;
        KeptLines lines;
    };
    std::vector<Dropped> dropped;
    unsigned features = kAllFeatures & request.allowedFeatures;
    if (!subGroups.usesSubGroups) features &= ~kSubGroups;
    if (!subGroups.unreachable.empty() || !subGroups.notUniform.empty()) {
        // Calls the rewrite cannot reach, or that part of a work-group may
        // skip (the emulation would wait for the rest at its barriers), stay
        // as written, with the lines only the feature keeps.
        const std::string reason =
            subGroups.notUniform.empty()
                ? "out of the rewrite's reach: " + subGroups.unreachable
                : "sub-group calls not uniform over the work-group (" + subGroups.notUniform + ")";
        dropped.push_back({kSubGroups, reason,
                           linesOnlyIn(checkWith(features), checkWith(features & ~kSubGroups))});
        features &= ~kSubGroups;
    }
    const Feature macroFeatures[] = {kTargetIdentity, kMediaOpsFeature, kMediaOps2Feature, kSubGroups};
    while (features != 0) {
        const auto error = sides.compileError(preludeText(features));
        if (!error) break;
        const KeptLines with = checkWith(features);
        bool placed = false;
        for (const Feature feature : macroFeatures) {
            if (!(features & feature)) continue;
            const KeptLines lines = linesOnlyIn(with, checkWith(features & ~feature));
            if (!contains(lines, error->file, error->line)) continue;
            dropped.push_back({feature, error->text, lines});
            features &= ~feature;
            placed = true;
            break;
        }
        if (!placed) {
            dropped.push_back({kBuiltins, error->text, linesOnlyIn(with, *plain)});
            features = 0;
        }
    }
    for (const Dropped& left : dropped)
        paths.fallbacks.push_back(std::string(featureName(left.feature)) + " not emulated: " + left.reason);

    std::string finalText;
    KeptLines checkFinal = *plain;
    if (features != 0) {
        auto kept = sides.kept(sides.checkArgs(), preludeText(features), &finalText);
        if (kept) checkFinal = *kept;
    }
    std::set<std::string> called = emulationsCalled(finalText);
    if (called.empty() && linesOnlyIn(checkFinal, *plain).empty()) features = 0;
    paths.features = features;
    if (features & kSubGroups) {
        paths.rewrittenSource = source;
        paths.subGroupKernels = subGroups.kernels;
    }

    // The second target's macros, for the kernels whose code they change.
    std::string secondRefused;  // why the check device cannot build with them
    if (features != 0 && !request.kernels.empty() && amdTargets().size() > 1) {
        const TargetFacts& second = targetFacts(amdTargets()[1]);
        const std::string secondText =
            withPrelude(makePrelude(second.target, features, request.sourcePath), source);
        std::string secondFinal;
        const auto secondKept = sides.kept(sides.checkArgs(), secondText, &secondFinal);
        const auto error = sides.compileError(secondText);
        if (error || !secondKept) {
            secondRefused = error ? error->text : "the source does not preprocess with them";
            paths.fallbacks.push_back(second.name + "'s macros not run: " + secondRefused);
        } else if (linesOnlyIn(*secondKept, checkFinal).empty() && linesOnlyIn(checkFinal, *secondKept).empty() &&
                   secondFinal == finalText) {
            // The same text after preprocessing: the same code.
        } else {
            const auto firstCode = kernelCode(sides.codeOf(preludeText(features)), request.kernels);
            const auto secondCode = kernelCode(sides.codeOf(secondText), request.kernels);
            for (const std::string& kernel : request.kernels) {
                const auto a = firstCode.find(kernel), b = secondCode.find(kernel);
                // A kernel that neither build shows stays with the first set; one
                // that only one build shows differs.
                if (a == firstCode.end() && b == secondCode.end()) continue;
                if (a == firstCode.end() || b == secondCode.end() || a->second != b->second)
                    paths.secondTargetKernels.push_back(kernel);
            }
            if (!paths.secondTargetKernels.empty()) {
                checkFinal = unionOf(checkFinal, *secondKept);
                const std::set<std::string> more = emulationsCalled(secondFinal);
                called.insert(more.begin(), more.end());
            }
        }
    }
    std::vector<std::string> media, media2, builtins, subGroupCalls;
    for (const std::string& name : called)
        (isSubGroupBuiltin(name)               ? subGroupCalls
         : name.rfind("__builtin_", 0) == 0    ? builtins
         : mediaOpsNames().count(name) ? media : media2)
            .push_back(name);
    if (!media.empty())
        paths.emulated.push_back(std::string(kMediaOps) + " emulated (" + joined(media, ", ", ", ") + ")");
    if (!media2.empty())
        paths.emulated.push_back(std::string(kMediaOps2) + " emulated (" + joined(media2, ", ", ", ") + ")");
    if (!builtins.empty()) paths.emulated.push_back("AMD built-ins emulated (" + joined(builtins, ", ", ", ") + ")");
    if (!subGroupCalls.empty())
        paths.emulated.push_back("sub-groups emulated (" + joined(subGroupCalls, ", ", ", ") + ")");

    // Ranges: AMD-only lines with the same targets, joined across lines no side keeps.
    KeptLines anySide = checkFinal;
    std::map<std::string, std::map<unsigned, unsigned>> onlyAmd;  // file -> line -> mask of targets
    for (std::size_t t = 0; t < targets.size(); ++t) {
        anySide = unionOf(anySide, amdKept[t]);
        for (const auto& [file, lines] : linesOnlyIn(amdKept[t], checkFinal))
            for (const unsigned line : lines)
                onlyAmd[file][line] |= 1u << t;
    }
    std::vector<std::map<std::string, std::string>> amdMacros;
    const auto checkMacros = sides.macros(sides.checkArgs());
    std::map<std::pair<std::size_t, std::string>, KeptLines> withoutMacro;
    for (const auto& [file, lines] : onlyAmd) {
        auto at = lines.begin();
        while (at != lines.end()) {
            NotRunRange range;
            range.file = file;
            range.targetsCompared = targets.size();
            range.first = range.last = at->first;
            const unsigned mask = at->second;
            for (++at; at != lines.end() && at->second == mask; ++at) {
                bool bridged = true;
                for (unsigned line = range.last + 1; line < at->first && bridged; ++line)
                    bridged = !contains(anySide, file, line);
                if (!bridged) break;
                range.last = at->first;
            }
            std::size_t probe = targets.size();
            for (std::size_t t = 0; t < targets.size(); ++t)
                if (mask & (1u << t)) {
                    range.targets.push_back(targets[t]);
                    if (probe == targets.size()) probe = t;
                }
            // The condition: each macro AMD's compiler defines, and the device
            // does not define alike, whose removal alone hides the range.
            if (amdMacros.empty())
                for (const std::string& target : targets)
                    amdMacros.push_back(sides.macros(sides.amdArgs(target)));
            std::vector<std::string> hiding;
            for (const auto& [name, value] : amdMacros[probe]) {
                const auto device = checkMacros.find(name);
                if (device != checkMacros.end() && device->second == value) continue;
                auto found = withoutMacro.find({probe, name});
                if (found == withoutMacro.end()) {
                    std::vector<std::string> args = sides.amdArgs(targets[probe]);
                    args.push_back("-U" + name);
                    const auto kept = sides.kept(args, user);
                    found = withoutMacro.emplace(std::make_pair(probe, name), kept ? *kept : amdKept[probe]).first;
                }
                if (!anyLineIn(linesOnlyIn(found->second, checkFinal), file, range.first, range.last) &&
                    anyLineIn(amdKept[probe], file, range.first, range.last))
                    hiding.push_back(value == "1" || value.empty() ? name : name + "=" + value);
            }
            range.condition = hiding.empty() ? "under macros only AMD's compiler defines"
                                             : "under " + joined(hiding, " and ", " and ");
            for (const Dropped& left : dropped)
                if (anyLineIn(left.lines, file, range.first, range.last)) range.reason = "not emulated, " + left.reason;
            const std::string& firstTarget = targetFacts(amdTargets().front()).name;
            if (range.reason.empty() && !secondRefused.empty() &&
                std::find(range.targets.begin(), range.targets.end(), firstTarget) == range.targets.end())
                range.reason = "not run, " + secondRefused;
            paths.notRunHere.push_back(range);
        }
    }
    return paths;
}

}  // namespace kernelsweep::amd_paths
