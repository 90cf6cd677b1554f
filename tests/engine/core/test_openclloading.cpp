/*
 * Loads OpenCL libraries by name at run time and compares three results of the load: the returned
 * flag, the lines printed and the table of bound function addresses. The loading tests go through
 * the fixture's load(), which sets the library name, captures standard output around
 * LoadOpenCL_DLL and hands back the printed lines. The expected lines are rebuilt from the table
 * itself, so names, addresses and report must agree entry by entry. Library name and table are
 * shared by the whole process, and the fixture resets both after a test. The rule behind the
 * failure tests is that a load binds the complete table or leaves it empty.
 */
#include "engine/core/openclentrypoints.h"
#include "engine/core/openclmanager.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// What clGetPlatformIDs of the stand-in library reports as platform count.
constexpr cl_uint kStubPlatformCount = 7;

// Only decides whether the last test runs. The load there uses the bare default name, so the
// dynamic linker does its own search. On a system with another directory layout the test is
// skipped.
const char kSystemOpenCL[] = "/usr/lib/x86_64-linux-gnu/libOpenCL.so.1";

// "a\nb\n" and "a\nb" both give two lines: after a final line break, start equals the size and the
// loop ends without adding an empty entry. The tests compare exact line counts, so an extra empty
// line would fail them.
std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start)); // an unterminated last line
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The report line of checkFuncPtr for one address.
std::string reportLine(const char *name, const void *address)
{
    // The text that %p produces is up to the C library, also for null, so the expected line is
    // formatted with the same conversion instead of a written-out address.
    char pointer[64];
    std::snprintf(pointer, sizeof(pointer), "%p", address);
    return std::string(address ? "SUCCESS" : "ERROR") + " checkFuncPtr: " + name + " " + pointer;
}

// The table's addresses in lookup order.
std::vector<const void *> addresses(const OpenCLEntryPoints &t)
{
    // The order must stay that of OpenCLEntryPoints::Names, because the tests use one index for
    // both lists. An entry put in another place would compare a function's address with another
    // function's report line.
    return {
        reinterpret_cast<const void *>(t.clGetPlatformIDs),
        reinterpret_cast<const void *>(t.clGetPlatformInfo),
        reinterpret_cast<const void *>(t.clGetDeviceIDs),
        reinterpret_cast<const void *>(t.clGetDeviceInfo),
        reinterpret_cast<const void *>(t.clCreateContext),
        reinterpret_cast<const void *>(t.clReleaseContext),
        reinterpret_cast<const void *>(t.clCreateProgramWithSource),
        reinterpret_cast<const void *>(t.clBuildProgram),
        reinterpret_cast<const void *>(t.clGetProgramBuildInfo),
        reinterpret_cast<const void *>(t.clReleaseProgram),
        reinterpret_cast<const void *>(t.clCreateCommandQueue),
        reinterpret_cast<const void *>(t.clReleaseCommandQueue),
        reinterpret_cast<const void *>(t.clEnqueueWriteBuffer),
        reinterpret_cast<const void *>(t.clEnqueueReadBuffer),
        reinterpret_cast<const void *>(t.clCreateBuffer),
        reinterpret_cast<const void *>(t.clReleaseMemObject),
        reinterpret_cast<const void *>(t.clCreateKernel),
        reinterpret_cast<const void *>(t.clSetKernelArg),
        reinterpret_cast<const void *>(t.clEnqueueNDRangeKernel),
        reinterpret_cast<const void *>(t.clReleaseKernel),
        reinterpret_cast<const void *>(t.clFlush),
        reinterpret_cast<const void *>(t.clFinish),
    };
}

// Gives the table a non-null entry of the right type before a load that fails. Its address is what
// matters: if it is still there afterwards, the load did not clear the table.
cl_int CL_API_CALL staleFinish(cl_command_queue)
{
    return CL_SUCCESS;
}

// Looks at the addresses one by one. A false allBound() would not be enough, since it also fits a
// table that is half filled.
bool tableIsEmpty()
{
    for (const void *address : addresses(openclEntryPoints())) {
        if (address)
            return false;
    }
    return true;
}

class OpenCLLoading : public ::testing::Test
{
protected:
    // The null name brings back the default name. Without the two resets the next test in this
    // process would start with the library name and the function addresses of this one.
    void TearDown() override
    {
        OpenCLManager::setOpenCLLibraryName(QString());
        openclEntryPoints() = OpenCLEntryPoints();
    }

    // LoadOpenCL_DLL of the library `fileName`, its printed lines in *lines.
    static bool load(const QString &fileName, std::vector<std::string> *lines)
    {
        // LoadOpenCL_DLL takes no argument and uses the name stored beforehand, so this call has
        // to come first.
        OpenCLManager::setOpenCLLibraryName(fileName);
        // GoogleTest allows one capture of standard output at a time, so load() must not be called
        // while a test has its own capture open.
        testing::internal::CaptureStdout();
        const bool result = OpenCLManager::getInstance()->LoadOpenCL_DLL();
        *lines = splitLines(testing::internal::GetCapturedStdout());
        return result;
    }
};

// The first check holds only if no earlier test has left its own name behind. The last two lines
// show that a null name means the default, which TearDown relies on.
TEST_F(OpenCLLoading, LibraryNameSeam)
{
    EXPECT_EQ(OpenCLManager::openclLibraryName(), QStringLiteral("libOpenCL.so.1"));
    OpenCLManager::setOpenCLLibraryName(QStringLiteral("/opt/other/libOpenCL.so"));
    EXPECT_EQ(OpenCLManager::openclLibraryName(), QStringLiteral("/opt/other/libOpenCL.so"));
    OpenCLManager::setOpenCLLibraryName(QString());
    EXPECT_EQ(OpenCLManager::openclLibraryName(), QStringLiteral("libOpenCL.so.1"));
}

TEST_F(OpenCLLoading, LookupOrder)
{
    // The order is part of the behaviour: the lookup ends at the first missing function, so it
    // decides which lines are printed before the load gives up.
    const char *const expected[] = {
        "clGetPlatformIDs",     "clGetPlatformInfo",     "clGetDeviceIDs",        "clGetDeviceInfo",
        "clCreateContext",      "clReleaseContext",      "clCreateProgramWithSource", "clBuildProgram",
        "clGetProgramBuildInfo", "clReleaseProgram",     "clCreateCommandQueue",  "clReleaseCommandQueue",
        "clEnqueueWriteBuffer", "clEnqueueReadBuffer",   "clCreateBuffer",        "clReleaseMemObject",
        "clCreateKernel",       "clSetKernelArg",        "clEnqueueNDRangeKernel", "clReleaseKernel",
        "clFlush",              "clFinish",
    };
    // Must end the test on a mismatch, as the loop below indexes expected with the table's count.
    ASSERT_EQ(std::size(expected), OpenCLEntryPoints::Count);
    for (std::size_t i = 0; i < OpenCLEntryPoints::Count; ++i)
        EXPECT_STREQ(OpenCLEntryPoints::Names[i], expected[i]) << i;
}

TEST_F(OpenCLLoading, LibraryThatCannotBeLoadedLeavesTheCpuRoad)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file with the library's name that is no library.
    const QString notALibrary = dir.filePath(QStringLiteral("libOpenCL.so.1"));
    {
        // The inner block closes the file, which writes its buffered text to disk before the
        // library loader opens it.
        QFile file(notALibrary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a shared object\n");
    }
    const QString cases[] = {
        QStringLiteral("libAcutixMissingOpenCL.so.1"),          // not on the library path
        dir.filePath(QStringLiteral("missing/libOpenCL.so.1")), // a path to nothing
        notALibrary,
    };
    for (const QString &name : cases) {
        // Planted again for each name, because the failed load before has emptied the table and
        // the check for an empty table would then prove nothing.
        openclEntryPoints().clFinish = &staleFinish; // left from an earlier load
        std::vector<std::string> lines;
        EXPECT_FALSE(load(name, &lines)) << name.toStdString();
        // Ends the test when the count differs, so that lines[0] below exists.
        ASSERT_EQ(lines.size(), 1u) << name.toStdString();
        EXPECT_EQ(lines[0], name.toStdString() + " could not be loaded");
        EXPECT_TRUE(tableIsEmpty()) << name.toStdString();
        EXPECT_FALSE(openclEntryPoints().allBound());
    }
}

TEST_F(OpenCLLoading, LibraryWithoutFlushStopsThere)
{
    const std::string name = ACUTIX_OPENCLSTUB_NOFLUSH;
    std::vector<std::string> lines;
    EXPECT_FALSE(load(QString::fromStdString(name), &lines));

    // "loaded", the twenty functions before clFlush, clFlush; nothing for clFinish.
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[0], name + " loaded");
    int successes = 0;
    int errors = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string prefix = std::string("checkFuncPtr: ") + OpenCLEntryPoints::Names[i - 1] + " ";
        // rfind with position 0 asks whether the line starts with the text. "SUCCESS " has 8
        // characters, so the size condition demands at least one more character, the address,
        // after the prefix.
        if (lines[i].rfind("SUCCESS " + prefix, 0) == 0 && lines[i].size() > prefix.size() + 8)
            ++successes;
        else if (lines[i].rfind("ERROR " + prefix, 0) == 0)
            ++errors;
    }
    EXPECT_EQ(successes, 20);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(lines[21], reportLine("clFlush", nullptr));

    // A partly bound library is not used.
    EXPECT_FALSE(openclEntryPoints().allBound());
    // The twenty addresses found before clFlush must be gone as well.
    EXPECT_TRUE(tableIsEmpty());
}

TEST_F(OpenCLLoading, CompleteLibraryBindsAllEntryPoints)
{
    const std::string name = ACUTIX_OPENCLSTUB_FULL;
    std::vector<std::string> lines;
    EXPECT_TRUE(load(QString::fromStdString(name), &lines));

    // A reference to the global table, which the load above has just filled.
    const OpenCLEntryPoints &table = openclEntryPoints();
    EXPECT_TRUE(table.allBound());
    const std::vector<const void *> bound = addresses(table);
    ASSERT_EQ(lines.size(), 1 + OpenCLEntryPoints::Count);
    EXPECT_EQ(lines[0], name + " loaded");
    for (std::size_t i = 0; i < OpenCLEntryPoints::Count; ++i) {
        EXPECT_NE(bound[i], nullptr) << OpenCLEntryPoints::Names[i];
        EXPECT_EQ(lines[i + 1], reportLine(OpenCLEntryPoints::Names[i], bound[i]));
    }

    // The table calls into the loaded library.
    cl_uint platforms = 0;
    // With zero entries and a null list the OpenCL call reports just the number of platforms, so
    // no real platform is needed to see that the call arrives in the library.
    EXPECT_EQ(table.clGetPlatformIDs(0, nullptr, &platforms), CL_SUCCESS);
    EXPECT_EQ(platforms, kStubPlatformCount);
    EXPECT_EQ(table.clFinish(nullptr), CL_INVALID_COMMAND_QUEUE);
}

// Two kinds of failure follow a good load: a library that opens but lacks a function, and one that
// does not open. The good load in between is needed, as the first failure has already emptied the
// table.
TEST_F(OpenCLLoading, FailedReloadForgetsTheBoundTable)
{
    std::vector<std::string> lines;
    ASSERT_TRUE(load(QStringLiteral(ACUTIX_OPENCLSTUB_FULL), &lines));
    EXPECT_FALSE(load(QStringLiteral(ACUTIX_OPENCLSTUB_NOFLUSH), &lines));
    EXPECT_TRUE(tableIsEmpty());
    ASSERT_TRUE(load(QStringLiteral(ACUTIX_OPENCLSTUB_FULL), &lines));
    EXPECT_FALSE(load(QStringLiteral("libAcutixMissingOpenCL.so.1"), &lines));
    EXPECT_TRUE(tableIsEmpty());
}

TEST_F(OpenCLLoading, SystemLibraryBindsAllEntryPoints)
{
    if (!QFileInfo::exists(QString::fromLatin1(kSystemOpenCL)))
        GTEST_SKIP() << kSystemOpenCL << " is not installed";

    std::vector<std::string> lines;
    // A null name selects the default, so the report names "libOpenCL.so.1" and not the full path
    // checked above.
    EXPECT_TRUE(load(QString(), &lines)); // the default name
    const OpenCLEntryPoints &table = openclEntryPoints();
    EXPECT_TRUE(table.allBound());
    const std::vector<const void *> bound = addresses(table);
    ASSERT_EQ(lines.size(), 1 + OpenCLEntryPoints::Count);
    EXPECT_EQ(lines[0], "libOpenCL.so.1 loaded");
    for (std::size_t i = 0; i < OpenCLEntryPoints::Count; ++i)
        EXPECT_EQ(lines[i + 1], reportLine(OpenCLEntryPoints::Names[i], bound[i]));
}

} // namespace
