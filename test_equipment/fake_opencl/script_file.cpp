#include "test_equipment/fake_opencl/script_file.h"

#include <fstream>
#include <sstream>

#include "test_equipment/fake_opencl/escaping.h"

namespace fakecl {

namespace {

const char* effectWord(LaunchEffect::Kind kind) {
    switch (kind) {
        case LaunchEffect::Kind::Nothing:
            return "nothing";
        case LaunchEffect::Kind::Fill:
            return "fill";
        case LaunchEffect::Kind::Sequence:
            return "sequence";
        case LaunchEffect::Kind::Crash:
            return "crash";
    }
    return "?";
}

bool effectKind(const std::string& word, LaunchEffect::Kind& kind) {
    for (const auto candidate : {LaunchEffect::Kind::Nothing, LaunchEffect::Kind::Fill, LaunchEffect::Kind::Sequence,
                                 LaunchEffect::Kind::Crash}) {
        if (word == effectWord(candidate)) {
            kind = candidate;
            return true;
        }
    }
    return false;
}

const char* qualifierWord(cl_kernel_arg_address_qualifier qualifier) {
    return qualifier == CL_KERNEL_ARG_ADDRESS_CONSTANT ? "constant" : "global";
}

bool qualifierFromWord(const std::string& word, cl_kernel_arg_address_qualifier& qualifier) {
    if (word != "constant" && word != "global") return false;
    qualifier = word == "constant" ? CL_KERNEL_ARG_ADDRESS_CONSTANT : CL_KERNEL_ARG_ADDRESS_GLOBAL;
    return true;
}

// The rest of the line after the fields already read, without its first blank.
std::string restOfLine(std::istringstream& fields) {
    std::string rest;
    std::getline(fields, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    return unescapeField(rest);
}

}  // namespace

std::string formatScript(const Script& script) {
    std::ostringstream text;
    for (const ScriptedPlatform& platform : script.platforms) {
        text << "platform " << platform.gpuCount << ' ' << platform.cpuCount << ' ' << escapeField(platform.name)
             << '\n';
    }
    for (const FailRule& rule : script.failures) {
        text << "fail " << rule.function << ' ' << rule.occurrence << ' ' << rule.status << '\n';
    }
    text << "build-log " << escapeField(script.buildLog) << '\n';
    if (script.finishMilliseconds != 0) text << "finish-wait " << script.finishMilliseconds << '\n';
    for (const ScriptedKernel& kernel : script.kernels) {
        text << "kernel " << escapeField(kernel.name) << ' ' << effectWord(kernel.effect.kind) << ' ' << std::hex
             << kernel.effect.value << std::dec << '\n';
        const KernelFigures& f = kernel.figures;
        text << "figures " << escapeField(kernel.name) << ' ' << f.privateBytes << ' ' << f.localBytes << ' '
             << f.workGroupSize << ' ' << qualifierWord(f.cacheQualifier) << '\n';
    }
    text << "device-limits " << script.localMemBytes << ' ' << script.constantBytes << '\n';
    if (script.argInfoNeedsOption) text << "arg-info-needs-option\n";
    return text.str();
}

bool parseScript(const std::string& text, Script& script, std::string& error) {
    script.platforms.clear();
    script.kernels.clear();
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string directive;
        fields >> directive;
        bool understood = false;
        if (directive == "platform") {
            ScriptedPlatform platform;
            understood = static_cast<bool>(fields >> platform.gpuCount >> platform.cpuCount);
            platform.name = restOfLine(fields);
            script.platforms.push_back(platform);
        } else if (directive == "fail") {
            FailRule rule;
            understood = static_cast<bool>(fields >> rule.function >> rule.occurrence >> rule.status);
            script.failures.push_back(rule);
        } else if (directive == "build-log") {
            script.buildLog = restOfLine(fields);
            understood = true;
        } else if (directive == "finish-wait") {
            understood = static_cast<bool>(fields >> script.finishMilliseconds);
        } else if (directive == "kernel") {
            ScriptedKernel kernel;
            std::string name, effect;
            understood = static_cast<bool>(fields >> name >> effect >> std::hex >> kernel.effect.value) &&
                         effectKind(effect, kernel.effect.kind);
            kernel.name = unescapeField(name);
            script.kernels.push_back(kernel);
        } else if (directive == "figures") {
            std::string name, qualifier;
            KernelFigures figures;
            understood = static_cast<bool>(fields >> name >> figures.privateBytes >> figures.localBytes >>
                                           figures.workGroupSize >> qualifier) &&
                         qualifierFromWord(qualifier, figures.cacheQualifier);
            for (ScriptedKernel& kernel : script.kernels)
                if (kernel.name == unescapeField(name)) kernel.figures = figures;
        } else if (directive == "device-limits") {
            understood = static_cast<bool>(fields >> script.localMemBytes >> script.constantBytes);
        } else if (directive == "arg-info-needs-option") {
            script.argInfoNeedsOption = true;
            understood = true;
        }
        if (!understood) {
            error = "script line " + std::to_string(lineNumber) + " not understood: " + line;
            return false;
        }
    }
    return true;
}

bool readScriptFile(const std::string& path, Script& script, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read script file " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return parseScript(text.str(), script, error);
}

}  // namespace fakecl
