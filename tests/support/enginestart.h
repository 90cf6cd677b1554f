#pragma once
// The engine started once for the whole test program: its tables (the
// exponential table the windowed operators read), operators and settings.
// Any number of sources of one program may include this header; the inline
// variable registers the environment once per program, also when the sources
// are compiled together in one unity batch.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"

#include <gtest/gtest.h>

namespace testsupport {

class CEngineStart : public ::testing::Environment
{
public:
    void SetUp() override { MP_UI_Init("", MP_UI_GetIdealThreadCount()); }
    void TearDown() override { MP_UI_Release(); }
};

inline ::testing::Environment *const g_engineStart = ::testing::AddGlobalTestEnvironment(new CEngineStart);

} // namespace testsupport
