#pragma once
// A whole post-processing dock per test, in a temporary home folder, bound to
// a preset so that its recompute requests can be counted.

#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "model/postprocessing.h"
#include "tests/support/temporaryhome.h"

#include <gtest/gtest.h>

#include <memory>

class PPDockTest : public ::testing::Test
{
protected:
    using Dock = OrvPostProcessingDockWidget;

    static void SetUpTestSuite()
    {
        s_home = std::make_unique<CTemporaryHome>();
        ASSERT_TRUE(s_home->isValid());
    }
    static void TearDownTestSuite() { s_home.reset(); }

    void SetUp() override
    {
        m_dock = std::make_unique<Dock>(QStringLiteral("Nachbearbeitung"), nullptr);
        ASSERT_NE(m_dock->m_pSharpenPresetComboBox, nullptr) << "the sharpening area is built";
        m_dock->SetCurrentPostProcessing(&m_preset);
        QObject::connect(m_dock.get(), &Dock::updateCurrentPostProcessing, [this] { ++m_iRecomputes; });
    }
    void TearDown() override { m_dock.reset(); }

    Dock &dock() { return *m_dock; }
    int Recomputes() const { return m_iRecomputes; }

    static inline std::unique_ptr<CTemporaryHome> s_home;
    CPostProcessing m_preset;
    std::unique_ptr<Dock> m_dock;
    int m_iRecomputes = 0;
};
