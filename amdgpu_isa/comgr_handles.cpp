#include "amdgpu_isa/comgr_handles.h"

namespace amdgpu_isa {

std::string comgrError(const char* what, amd_comgr_status_t status) {
    const char* text = nullptr;
    if (amd_comgr_status_string(status, &text) != AMD_COMGR_STATUS_SUCCESS || text == nullptr) text = "unknown status";
    return std::string(what) + ": " + text;
}

ComgrData::~ComgrData() {
    if (held()) amd_comgr_release_data(handle_);
}

ComgrDataSet::ComgrDataSet() {
    if (amd_comgr_create_data_set(&handle_) != AMD_COMGR_STATUS_SUCCESS) handle_.handle = 0;
}

ComgrDataSet::~ComgrDataSet() {
    if (held()) amd_comgr_destroy_data_set(handle_);
}

ComgrActionInfo::ComgrActionInfo() {
    if (amd_comgr_create_action_info(&handle_) != AMD_COMGR_STATUS_SUCCESS) handle_.handle = 0;
}

ComgrActionInfo::~ComgrActionInfo() {
    if (held()) amd_comgr_destroy_action_info(handle_);
}

ComgrMetadata::~ComgrMetadata() {
    if (handle_.handle != 0) amd_comgr_destroy_metadata(handle_);
}

}  // namespace amdgpu_isa
