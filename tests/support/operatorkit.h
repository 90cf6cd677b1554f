#pragma once
// The operator test kit: one table of the registered sharpening and noise
// operators with their neutral settings and traits, the pictures the property
// tests run on, and the road every operator test takes (the OpenCL manager,
// which completes the record as the application does).

#include "engine/core/MP_params.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

struct SOperatorEntry
{
    const char *kernel;                // kernel name of the dispatcher
    const char *group;                 // the test executable that checks it
    void (*neutral)(MP_Params *p);     // settings that leave every picture as it is (tolerance below)
    void (*active)(MP_Params *p);      // typical settings that change a textured picture
    int identityTolerance;             // largest channel difference the neutral settings may leave
    bool inPlace;                      // source and destination may be the same picture
    bool panoramaWraps;                // columns wrap in panorama mode (rows do not)
    int layerRow;                      // the row with the layer method and opacity
};

// Names the entry in test output.
inline void PrintTo(const SOperatorEntry &entry, std::ostream *os) { *os << entry.kernel; }

// Every operator entry the kit knows, in registry order.
const std::vector<SOperatorEntry> &OperatorEntries();
// The entries of one group.
std::vector<SOperatorEntry> OperatorEntries(const std::string &group);

// A record as the application fills it before its own rows: everything 0,
// loopstep 1, Rec. 601 weights, full preview scale, layer row at normal 100 %.
void SetOperatorDefaults(MP_Params *p, int layerRow);

// Runs the kernel through OpenCLManager::executeKernel (progress off).
int RunOperator(const char *kernel, const CPicture &src, CPicture &dst, MP_Params &p);
int RunOperatorInPlace(const char *kernel, CPicture &picture, MP_Params &p);

// Fixtures. All are seeded and deterministic.
CPicture FlatPicture(int w, int h, uint16_t r, uint16_t g, uint16_t b);
CPicture RampPicture(int w, int h);
CPicture CheckerPicture(int w, int h);
CPicture NoisePicture(int w, int h, unsigned seed);
CPicture PhotoLikePicture(int w, int h); // smooth shading, an edge and noise

// The picture rolled right by k columns (wrapping).
CPicture RollColumns(const CPicture &picture, int k);
// Largest channel difference of two pictures of one size.
int MaxDifference(const CPicture &a, const CPicture &b);

// Restores everything process-wide an operator test may change: thread
// count, progress state, panorama mode, cancel request, allocation refusal.
class COperatorStateGuard
{
public:
    COperatorStateGuard();
    ~COperatorStateGuard();
    COperatorStateGuard(const COperatorStateGuard &) = delete;
    COperatorStateGuard &operator=(const COperatorStateGuard &) = delete;

private:
    CEngineStateGuard m_engine;
    int m_panorama;
    int m_cancel;
};

// The frame of an operator test: the engine's operators registered once, the
// engine state restored and its scratch buffer freed after each test, and the
// parameter record the test fills.
class COperatorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void TearDown() override;
    // Runs the kernel on src into a new picture and expects success.
    CPicture run(const char *kernel, const CPicture &src);

    MP_Params m_params;
    COperatorStateGuard m_state;
};

} // namespace testsupport
