#pragma once
// The one place where the OpenCL C++ bindings are configured: OpenCL 1.2 calls
// only (clCreateCommandQueue rather than the 2.0 form), no exceptions, and
// program sources as (text pointer, length) pairs so that a source text reaches
// the compiler whole, NUL bytes included, without a copy.

#define CL_HPP_TARGET_OPENCL_VERSION 120
#define CL_HPP_MINIMUM_OPENCL_VERSION 120
#define CL_HPP_ENABLE_PROGRAM_CONSTRUCTION_FROM_ARRAY_COMPATIBILITY
#undef CL_HPP_ENABLE_EXCEPTIONS

#include <CL/opencl.hpp>
