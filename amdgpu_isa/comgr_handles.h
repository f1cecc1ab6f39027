#pragma once
// Owners for the code object manager's handles, each released once when it goes.

#include <amd_comgr.h>

#include <string>

namespace amdgpu_isa {

// "<what>: <the code object manager's status text>".
std::string comgrError(const char* what, amd_comgr_status_t status);

class ComgrData {
  public:
    ComgrData() = default;
    ~ComgrData();
    ComgrData(const ComgrData&) = delete;
    ComgrData& operator=(const ComgrData&) = delete;
    // Where a function that creates a data object writes its handle.
    amd_comgr_data_t* receive() { return &handle_; }
    amd_comgr_data_t get() const { return handle_; }
    bool held() const { return handle_.handle != 0; }

  private:
    amd_comgr_data_t handle_{0};
};

class ComgrDataSet {
  public:
    ComgrDataSet();
    ~ComgrDataSet();
    ComgrDataSet(const ComgrDataSet&) = delete;
    ComgrDataSet& operator=(const ComgrDataSet&) = delete;
    amd_comgr_data_set_t get() const { return handle_; }
    bool held() const { return handle_.handle != 0; }

  private:
    amd_comgr_data_set_t handle_{0};
};

class ComgrActionInfo {
  public:
    ComgrActionInfo();
    ~ComgrActionInfo();
    ComgrActionInfo(const ComgrActionInfo&) = delete;
    ComgrActionInfo& operator=(const ComgrActionInfo&) = delete;
    amd_comgr_action_info_t get() const { return handle_; }
    bool held() const { return handle_.handle != 0; }

  private:
    amd_comgr_action_info_t handle_{0};
};

class ComgrMetadata {
  public:
    ComgrMetadata() = default;
    ~ComgrMetadata();
    ComgrMetadata(const ComgrMetadata&) = delete;
    ComgrMetadata& operator=(const ComgrMetadata&) = delete;
    amd_comgr_metadata_node_t* receive() { return &handle_; }
    amd_comgr_metadata_node_t get() const { return handle_; }

  private:
    amd_comgr_metadata_node_t handle_{0};
};

}  // namespace amdgpu_isa
