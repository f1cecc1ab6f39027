#include "amdgpu_isa/comgr_metadata.h"

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "amdgpu_isa/comgr_handles.h"

namespace amdgpu_isa {

namespace {

std::optional<std::string> stringValue(amd_comgr_metadata_node_t node) {
    amd_comgr_metadata_kind_t kind;
    if (amd_comgr_get_metadata_kind(node, &kind) != AMD_COMGR_STATUS_SUCCESS ||
        kind != AMD_COMGR_METADATA_KIND_STRING) {
        return std::nullopt;
    }
    std::size_t size = 0;
    if (amd_comgr_get_metadata_string(node, &size, nullptr) != AMD_COMGR_STATUS_SUCCESS) return std::nullopt;
    std::string text(size, '\0');
    if (size != 0 && amd_comgr_get_metadata_string(node, &size, &text[0]) != AMD_COMGR_STATUS_SUCCESS) {
        return std::nullopt;
    }
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

enum class Lookup { Found, Absent, Malformed };

Lookup lookupString(amd_comgr_metadata_node_t map, const char* key, std::string& value) {
    ComgrMetadata node;
    if (amd_comgr_metadata_lookup(map, key, node.receive()) != AMD_COMGR_STATUS_SUCCESS) return Lookup::Absent;
    std::optional<std::string> text = stringValue(node.get());
    if (!text) return Lookup::Malformed;
    value = *text;
    return Lookup::Found;
}

Lookup lookupNumber(amd_comgr_metadata_node_t map, const char* key, std::uint64_t& value) {
    std::string text;
    Lookup found = lookupString(map, key, text);
    if (found != Lookup::Found) return found;
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return Lookup::Malformed;
    errno = 0;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0 ? Lookup::Found : Lookup::Malformed;
}

// .reqd_workgroup_size: a list of three sizes, when the kernel declares one.
std::string readRequiredSize(amd_comgr_metadata_node_t map, KernelResources& kernel) {
    ComgrMetadata list;
    if (amd_comgr_metadata_lookup(map, ".reqd_workgroup_size", list.receive()) != AMD_COMGR_STATUS_SUCCESS) return {};
    const std::string problem = kernel.name + ": .reqd_workgroup_size is not a list of three sizes";
    amd_comgr_metadata_kind_t kind;
    std::size_t count = 0;
    if (amd_comgr_get_metadata_kind(list.get(), &kind) != AMD_COMGR_STATUS_SUCCESS ||
        kind != AMD_COMGR_METADATA_KIND_LIST ||
        amd_comgr_get_metadata_list_size(list.get(), &count) != AMD_COMGR_STATUS_SUCCESS || count != 3) {
        return problem;
    }
    std::uint64_t product = 1;
    for (std::size_t i = 0; i < count; ++i) {
        ComgrMetadata element;
        if (amd_comgr_index_list_metadata(list.get(), i, element.receive()) != AMD_COMGR_STATUS_SUCCESS) return problem;
        std::optional<std::string> text = stringValue(element.get());
        if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos) return problem;
        product *= std::strtoull(text->c_str(), nullptr, 10);
    }
    kernel.requiredWorkgroupSize = static_cast<unsigned>(product);
    return {};
}

// Reads one kernel's entry; an empty string when it is complete, else what is wrong.
std::string readKernel(amd_comgr_metadata_node_t map, KernelResources& kernel) {
    if (lookupString(map, ".name", kernel.name) != Lookup::Found) return "a kernel without .name";
    struct Field {
        const char* key;
        bool required;
        std::uint64_t value = 0;
        bool present = false;
    };
    Field fields[] = {{".wavefront_size", true},
                      {".vgpr_count", true},
                      {".sgpr_count", true},
                      {".private_segment_fixed_size", true},
                      {".group_segment_fixed_size", true},
                      {".vgpr_spill_count", false},
                      {".sgpr_spill_count", false},
                      {".agpr_count", false},
                      {".max_flat_workgroup_size", false}};
    for (Field& field : fields) {
        Lookup found = lookupNumber(map, field.key, field.value);
        if (found == Lookup::Malformed) return kernel.name + ": " + field.key + " is not a number";
        if (found == Lookup::Absent && field.required) return kernel.name + ": no " + field.key;
        field.present = found == Lookup::Found;
    }
    kernel.wavefrontSize = static_cast<unsigned>(fields[0].value);
    kernel.vgprCount = static_cast<unsigned>(fields[1].value);
    kernel.sgprCount = static_cast<unsigned>(fields[2].value);
    kernel.scratchBytes = fields[3].value;
    kernel.ldsBytes = fields[4].value;
    kernel.vgprSpillCount = static_cast<unsigned>(fields[5].value);
    kernel.sgprSpillCount = static_cast<unsigned>(fields[6].value);
    if (fields[7].present) kernel.agprCount = static_cast<unsigned>(fields[7].value);
    kernel.maxFlatWorkgroupSize = static_cast<unsigned>(fields[8].value);
    return readRequiredSize(map, kernel);
}

}  // namespace

MetadataOutcome readKernelResources(const std::vector<char>& codeObject) {
    MetadataOutcome outcome;
    ComgrData data;
    amd_comgr_status_t status = amd_comgr_create_data(AMD_COMGR_DATA_KIND_EXECUTABLE, data.receive());
    if (status == AMD_COMGR_STATUS_SUCCESS)
        status = amd_comgr_set_data(data.get(), codeObject.size(), codeObject.data());
    ComgrMetadata root;
    if (status == AMD_COMGR_STATUS_SUCCESS) status = amd_comgr_get_data_metadata(data.get(), root.receive());
    if (status != AMD_COMGR_STATUS_SUCCESS) {
        outcome.error = comgrError("reading the code object's metadata", status);
        return outcome;
    }
    ComgrMetadata kernels;
    amd_comgr_metadata_kind_t kind;
    std::size_t count = 0;
    if (amd_comgr_metadata_lookup(root.get(), "amdhsa.kernels", kernels.receive()) != AMD_COMGR_STATUS_SUCCESS ||
        amd_comgr_get_metadata_kind(kernels.get(), &kind) != AMD_COMGR_STATUS_SUCCESS ||
        kind != AMD_COMGR_METADATA_KIND_LIST ||
        amd_comgr_get_metadata_list_size(kernels.get(), &count) != AMD_COMGR_STATUS_SUCCESS) {
        outcome.error = "the code object's metadata has no amdhsa.kernels list";
        return outcome;
    }
    for (std::size_t i = 0; i < count; ++i) {
        ComgrMetadata entry;
        if (amd_comgr_index_list_metadata(kernels.get(), i, entry.receive()) != AMD_COMGR_STATUS_SUCCESS) {
            outcome.error = "amdhsa.kernels: entry " + std::to_string(i) + " unreadable";
            return outcome;
        }
        KernelResources kernel;
        std::string problem = readKernel(entry.get(), kernel);
        if (!problem.empty()) {
            outcome.error = "amdhsa.kernels: " + problem;
            return outcome;
        }
        outcome.kernels.push_back(kernel);
    }
    outcome.read = true;
    return outcome;
}

}  // namespace amdgpu_isa
