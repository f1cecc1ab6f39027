#include "kernelsweep/isa/isa_page.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "kernelsweep/report/html_page.h"
#include "kernelsweep/version.h"

namespace kernelsweep {
namespace {

unsigned wavesAt(const std::vector<Step>& steps, unsigned vgprs) {
    unsigned waves = 0;
    for (const Step& step : steps)
        if (step.x <= vgprs) waves = step.y;
    return waves;
}

}  // namespace

std::vector<Step> vgprSteps(const amdgpu_isa::TargetLimits& target, amdgpu_isa::KernelUse use, unsigned localSize,
                            unsigned maxVgprs) {
    std::vector<Step> steps;
    for (unsigned vgprs = 1; vgprs <= maxVgprs; ++vgprs) {
        use.vgprs = vgprs;
        const unsigned waves = amdgpu_isa::computeOccupancy(target, use, localSize).wavesPerSimd;
        if (steps.empty() || steps.back().y != waves) steps.push_back(Step{vgprs, waves});
    }
    return steps;
}

std::string nextWaveText(const std::vector<Step>& steps, unsigned vgprs) {
    const unsigned now = wavesAt(steps, vgprs);
    // The steps rise towards fewer VGPRs: the last step below the kernel's count with more waves.
    unsigned threshold = 0;
    for (std::size_t i = 0; i + 1 < steps.size(); ++i)
        if (steps[i].y > now && steps[i + 1].x <= vgprs) threshold = steps[i + 1].x - 1;
    if (threshold == 0) return "no more waves from fewer VGPRs";
    const unsigned more = wavesAt(steps, threshold) - now;
    return (more == 1 ? std::string("one more wave") : std::to_string(more) + " more waves") + " at \u2264 " +
           std::to_string(threshold) + " VGPRs";
}

std::string isaPage(const nlohmann::json& rows, const std::string& source, const std::string& buildOptions,
                    bool failed) {
    std::string body = std::string("<h1 class=\"") + (failed ? "error" : "pass") + "\">kernelsweep " + kVersion +
                       " --isa" + (failed ? ": ERROR" : "") + "</h1>\n<pre class=\"setting\">" +
                       escapeMarkup(source + ", build options \"" + buildOptions + "\"") + "</pre>\n";
    if (failed)
        body += "<p>The report stopped with an error (see standard error); the rows below are those made.</p>\n";
    body +=
        "<p>Waves one SIMD keeps in flight against the VGPRs a kernel uses, its other resources (SGPRs, local "
        "memory, work-group size) as they are; the dashed line is the kernel's own count.</p>\n";
    for (const nlohmann::json& row : rows) {
        const std::string target = row.value("target", "");
        const std::string kernel = row.value("kernel", "");
        const unsigned vgprs = row.value("vgpr_count", 0u);
        body += "<section class=\"isa\" data-target=\"" + escapeMarkup(target) + "\" data-kernel=\"" +
                escapeMarkup(kernel) + "\">\n<h3>" + escapeMarkup(target + " " + kernel) + "</h3>\n";
        const std::optional<amdgpu_isa::TargetLimits> limits =
            amdgpu_isa::targetLimits(target, row.value("wavefront_size", 64u));
        if (!limits || row.at("waves_per_simd").is_null()) {
            body += "<p>No occupancy table for this target's generation.</p>\n</section>\n";
            continue;
        }
        amdgpu_isa::KernelUse use;
        use.sgprs = row.value("sgpr_count", 0u);
        use.ldsBytes = row.value("lds_bytes", std::uint64_t{0});
        use.maxFlatWorkgroupSize = row.value("max_flat_workgroup_size", 0u);
        if (row.contains("required_workgroup_size") && row.at("required_workgroup_size").is_number())
            use.requiredWorkgroupSize = row.at("required_workgroup_size").get<unsigned>();
        const unsigned localSize = row.value("local_size", 64u);
        const unsigned maxVgprs =
            std::max(limits->hasAgprs && std::string(limits->family) == "gfx90a" ? 512u : 256u, vgprs);
        const std::vector<Step> steps = vgprSteps(*limits, use, localSize, maxVgprs);
        const unsigned waves = row.value("waves_per_simd", 0u);
        const std::string mark = kernel + ": " + std::to_string(vgprs) + " VGPRs, " + std::to_string(waves) +
                                 " waves per SIMD; " + nextWaveText(steps, vgprs);
        body += "<p class=\"next-wave\">" + escapeMarkup(mark) + "</p>\n" +
                stepChartSvg(steps, maxVgprs, "VGPRs per work-item", "waves per SIMD", vgprs, mark) + "</section>\n";
    }
    return htmlDocument(std::string("kernelsweep --isa") + (failed ? ": ERROR" : ""), body);
}

}  // namespace kernelsweep
