#pragma once
// The program's own reference bookkeeping, read from the calls it made rather
// than from the layer's counts: a reference is taken by a successful create
// and by every retain call, and given back by every release call, whatever the
// layer answered. A refused retain or release is then still counted as made,
// so the tally shows whether the program kept its side of the books.

#include <map>
#include <string>
#include <vector>

#include "test_equipment/fake_opencl/fake_opencl.h"

namespace faults {

// References each object is left with; objects by name ("context#1").
std::map<std::string, int> referencesLeft(const std::vector<fakecl::Call>& calls);

// The objects in the order of their last release call, each by its part in the
// run: a kernel by its name, a buffer by its size, anything else by its kind.
std::vector<std::string> finalReleaseOrder(const std::vector<fakecl::Call>& calls);

// Calls whose object argument was null, unknown or destroyed: "clFinish #2",
// followed by any argument that named an unknown or destroyed object.
std::vector<std::string> callsOnBadHandles(const std::vector<fakecl::Call>& calls);

}  // namespace faults
