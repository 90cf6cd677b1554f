// A stand-in OpenCL library for the loader's tests: every function the
// engine binds, answering without any platform. Built twice: complete, and
// with OPENCLSTUB_WITHOUT_FLUSH without clFlush.

#ifndef CL_TARGET_OPENCL_VERSION
#define CL_TARGET_OPENCL_VERSION 120
#endif
#include <CL/cl.h>

// What clGetPlatformIDs of this library reports as the platform count, so a
// test can tell that a call reached it.
#define OPENCLSTUB_PLATFORM_COUNT 7u

// Of the functions defined here this one alone returns success. It fills in the count and leaves
// the id array untouched, so a caller that made room for ids must not read them. CL/cl.h has
// already declared these functions with C linkage; a definition keeps its plain, unmangled name
// only while its parameter types match that declaration exactly.
CL_API_ENTRY cl_int CL_API_CALL clGetPlatformIDs(cl_uint, cl_platform_id *, cl_uint *num_platforms)
{
    // The count pointer is optional in OpenCL, so a null one is skipped and the call still
    // succeeds.
    if (num_platforms)
        *num_platforms = OPENCLSTUB_PLATFORM_COUNT;
    return CL_SUCCESS;
}

// Fails before touching the value buffer or the size, so the caller's variables keep whatever they
// held. The other query functions below do the same.
CL_API_ENTRY cl_int CL_API_CALL clGetPlatformInfo(cl_platform_id, cl_platform_info, size_t, void *, size_t *)
{
    return CL_INVALID_PLATFORM;
}

CL_API_ENTRY cl_int CL_API_CALL clGetDeviceIDs(cl_platform_id, cl_device_type, cl_uint, cl_device_id *,
                                               cl_uint *)
{
    return CL_INVALID_PLATFORM;
}

CL_API_ENTRY cl_int CL_API_CALL clGetDeviceInfo(cl_device_id, cl_device_info, size_t, void *, size_t *)
{
    return CL_INVALID_DEVICE;
}

// The functions that create objects share this pattern: the result is null and the reason goes out
// through errcode_ret. No handle is ever made, so there is nothing to release.
CL_API_ENTRY cl_context CL_API_CALL clCreateContext(const cl_context_properties *, cl_uint,
                                                    const cl_device_id *,
                                                    void(CL_CALLBACK *)(const char *, const void *, size_t, void *),
                                                    void *, cl_int *errcode_ret)
{
    // Callers may pass null for the error code, and then the null result is the sole sign of
    // failure.
    if (errcode_ret)
        *errcode_ret = CL_INVALID_DEVICE;
    return nullptr;
}

CL_API_ENTRY cl_int CL_API_CALL clReleaseContext(cl_context)
{
    return CL_INVALID_CONTEXT;
}

CL_API_ENTRY cl_program CL_API_CALL clCreateProgramWithSource(cl_context, cl_uint, const char **, const size_t *,
                                                              cl_int *errcode_ret)
{
    if (errcode_ret)
        *errcode_ret = CL_INVALID_CONTEXT;
    return nullptr;
}

// Returns without calling the notify callback, so code that waits for that callback would wait
// forever.
CL_API_ENTRY cl_int CL_API_CALL clBuildProgram(cl_program, cl_uint, const cl_device_id *, const char *,
                                               void(CL_CALLBACK *)(cl_program, void *), void *)
{
    return CL_INVALID_PROGRAM;
}

CL_API_ENTRY cl_int CL_API_CALL clGetProgramBuildInfo(cl_program, cl_device_id, cl_program_build_info, size_t,
                                                      void *, size_t *)
{
    return CL_INVALID_PROGRAM;
}

CL_API_ENTRY cl_int CL_API_CALL clReleaseProgram(cl_program)
{
    return CL_INVALID_PROGRAM;
}

CL_API_ENTRY cl_command_queue CL_API_CALL clCreateCommandQueue(cl_context, cl_device_id,
                                                               cl_command_queue_properties, cl_int *errcode_ret)
{
    if (errcode_ret)
        *errcode_ret = CL_INVALID_CONTEXT;
    return nullptr;
}

CL_API_ENTRY cl_int CL_API_CALL clReleaseCommandQueue(cl_command_queue)
{
    return CL_INVALID_COMMAND_QUEUE;
}

// Neither the source data nor the event is touched: the memory is not read and no event is
// written, so the caller has none to wait on or release.
CL_API_ENTRY cl_int CL_API_CALL clEnqueueWriteBuffer(cl_command_queue, cl_mem, cl_bool, size_t, size_t,
                                                     const void *, cl_uint, const cl_event *, cl_event *)
{
    return CL_INVALID_COMMAND_QUEUE;
}

CL_API_ENTRY cl_int CL_API_CALL clEnqueueReadBuffer(cl_command_queue, cl_mem, cl_bool, size_t, size_t, void *,
                                                    cl_uint, const cl_event *, cl_event *)
{
    return CL_INVALID_COMMAND_QUEUE;
}

CL_API_ENTRY cl_mem CL_API_CALL clCreateBuffer(cl_context, cl_mem_flags, size_t, void *, cl_int *errcode_ret)
{
    if (errcode_ret)
        *errcode_ret = CL_INVALID_CONTEXT;
    return nullptr;
}

CL_API_ENTRY cl_int CL_API_CALL clReleaseMemObject(cl_mem)
{
    return CL_INVALID_MEM_OBJECT;
}

CL_API_ENTRY cl_kernel CL_API_CALL clCreateKernel(cl_program, const char *, cl_int *errcode_ret)
{
    if (errcode_ret)
        *errcode_ret = CL_INVALID_PROGRAM;
    return nullptr;
}

CL_API_ENTRY cl_int CL_API_CALL clSetKernelArg(cl_kernel, cl_uint, size_t, const void *)
{
    return CL_INVALID_KERNEL;
}

CL_API_ENTRY cl_int CL_API_CALL clEnqueueNDRangeKernel(cl_command_queue, cl_kernel, cl_uint, const size_t *,
                                                       const size_t *, const size_t *, cl_uint, const cl_event *,
                                                       cl_event *)
{
    return CL_INVALID_COMMAND_QUEUE;
}

CL_API_ENTRY cl_int CL_API_CALL clReleaseKernel(cl_kernel)
{
    return CL_INVALID_KERNEL;
}

#ifndef OPENCLSTUB_WITHOUT_FLUSH
// With OPENCLSTUB_WITHOUT_FLUSH defined the symbol does not exist at all, so looking it up by name
// fails, while the functions around it stay available in both builds.
CL_API_ENTRY cl_int CL_API_CALL clFlush(cl_command_queue)
{
    return CL_INVALID_COMMAND_QUEUE;
}
#endif

CL_API_ENTRY cl_int CL_API_CALL clFinish(cl_command_queue)
{
    return CL_INVALID_COMMAND_QUEUE;
}
