/*
 * Holds the process's one table of OpenCL addresses, the names to look them up by, and the test
 * that none is missing.
 */
#include "engine/core/openclentrypoints.h"

// Same order as the members. A name too many fails to compile, but one too few leaves a null entry
// at the end.
const char *const OpenCLEntryPoints::Names[OpenCLEntryPoints::Count] = {
    "clGetPlatformIDs",
    "clGetPlatformInfo",
    "clGetDeviceIDs",
    "clGetDeviceInfo",
    "clCreateContext",
    "clReleaseContext",
    "clCreateProgramWithSource",
    "clBuildProgram",
    "clGetProgramBuildInfo",
    "clReleaseProgram",
    "clCreateCommandQueue",
    "clReleaseCommandQueue",
    "clEnqueueWriteBuffer",
    "clEnqueueReadBuffer",
    "clCreateBuffer",
    "clReleaseMemObject",
    "clCreateKernel",
    "clSetKernelArg",
    "clEnqueueNDRangeKernel",
    "clReleaseKernel",
    "clFlush",
    "clFinish",
};

bool OpenCLEntryPoints::allBound() const
{
    // Written out by hand: a member added without a test here could stay null while this returns
    // true.
    return clGetPlatformIDs && clGetPlatformInfo && clGetDeviceIDs && clGetDeviceInfo && clCreateContext &&
           clReleaseContext && clCreateProgramWithSource && clBuildProgram && clGetProgramBuildInfo &&
           clReleaseProgram && clCreateCommandQueue && clReleaseCommandQueue && clEnqueueWriteBuffer &&
           clEnqueueReadBuffer && clCreateBuffer && clReleaseMemObject && clCreateKernel && clSetKernelArg &&
           clEnqueueNDRangeKernel && clReleaseKernel && clFlush && clFinish;
}

OpenCLEntryPoints &openclEntryPoints()
{
    // Shared by all callers; its members start null.
    static OpenCLEntryPoints table;
    return table;
}
