/*
 * Drives a CRawModule window over exposures built in memory, with the host callbacks reading the
 * fixture's members each time they are called, so a test may change the series or the answers
 * after the window exists. MakeSeries supplies the series, RunShown runs the test body while Show
 * is in progress, and WaitIdle holds the body until the calculations have settled. What the window
 * reports ends up in m_Accepted, m_Questions and m_Messages. TearDown ends a running calculation
 * before it destroys the window and then the series the host hands out.
 */
#pragma once
// The RAW adjust window over a series of flat-coloured exposures, with a
// temporary home folder, questions answered by the test and the accepted
// adjustments recorded.

#include "app/raw/rawmodule.h"
#include "app/raw/rawmoduleexposure.h"
#include "app/raw/rawmoduleimage.h"
#include "app/raw/rawmodulelabel.h"
#include "engine/core/MP_calc_settings.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "tests/support/enginestart.h"
#include "tests/support/temporaryhome.h"
#include "tests/support/waitfor.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace rawmoduletest {

struct SColor
{
    uint16_t r, g, b;
};

// An exposure of width x height (preview half the size) in one colour.
inline CExposure *FlatExposure(int width, int height, SColor color, const QString &name, int previewWidth = 0,
                               int previewHeight = 0)
{
    // The caller owns the returned exposure; the result is null when the buffers cannot be
    // created.
    auto *e = new CExposure;
    e->m_iWidth = width;
    e->m_iHeight = height;
    // A preview size of 0 means half the full size but at least 1: a width of 1 gives 1 / 2 = 0,
    // raised to 1.
    e->m_iPreviewWidth = previewWidth > 0 ? previewWidth : std::max(width / 2, 1);
    e->m_iPreviewHeight = previewHeight > 0 ? previewHeight : std::max(height / 2, 1);
    if (!e->CreateBuffer()) {
        delete e;
        return nullptr;
    }
    auto fill = [&color](uint16_t *p, int w, int h) {
        for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
            p[3 * i] = color.r;
            p[3 * i + 1] = color.g;
            p[3 * i + 2] = color.b;
        }
    };
    fill(e->m_pusBuffer, width, height);
    fill(e->m_pusPreviewBuffer, e->m_iPreviewWidth, e->m_iPreviewHeight);
    e->m_sFileName = name;
    return e;
}

using TestWait::WaitFor;

class CRawModuleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        CRawModule::sSetQuestion([this](QWidget *, const QString &title, const QString &) {
            m_Questions.append(title);
            return m_bAnswerYes;
        });
        CRawModule::sSetMessage([this](QWidget *, const QString &, const QString &text) { m_Messages.append(text); });
        m_pWindow = std::make_unique<CRawModule>();
        CRawModule::SHost host;
        host.currentSeries = [this] { return m_pSeries.get(); };
        host.updateRAWAdjust = [this](MP_RAWADJUST_DATA values) { m_Accepted.push_back(values); };
        host.homePath = [this] { return m_Home.path(); };
        host.safetyQueries = [this] { return m_bSafetyQueries; };
        m_pWindow->SetHost(std::move(host));
    }
    void TearDown() override
    {
        CRawModuleLabel::sFinishRunningCalc();
        m_pWindow.reset();
        m_pSeries.reset();
        // These callbacks are static and capture this fixture, so they must be cleared before it
        // is destroyed.
        CRawModule::sSetQuestion(nullptr);
        CRawModule::sSetMessage(nullptr);
        MP_UI_SetBlockUserMode(0);
    }

    // A series of the exposures in the colours; the master is the one given.
    void MakeSeries(const std::vector<SColor> &colors, int master = 0, int width = 240, int height = 160)
    {
        m_pSeries = std::make_unique<CExposureSeries>(false);
        for (size_t i = 0; i < colors.size(); ++i) {
            CExposure *e = FlatExposure(width, height, colors[i], QStringLiteral("IMG_%1.dng").arg(i + 1));
            ASSERT_NE(e, nullptr);
            m_pSeries->AddExposure(e);
        }
        // The master has to be a valid index into colors, which rules out an empty list.
        m_pSeries->SetMaster(m_pSeries->m_vecExposures[master]);
    }

    // Runs Show with the body run once the window is visible; the body ends
    // the window (or the fixture closes it).
    void RunShown(const std::function<void()> &body)
    {
        // The timer is queued before Show is entered and fires once events are processed there; a
        // call placed after Show would come too late for the body.
        QTimer::singleShot(0, [this, body] {
            ASSERT_TRUE(WaitFor([this] { return m_pWindow->isVisible(); }));
            body();
            if (m_pWindow->isVisible())
                m_pWindow->CloseControlled();
        });
        m_pWindow->Show();
    }

    // Waits until no calculation runs and no label waits for one.
    bool WaitIdle()
    {
        return WaitFor([] { return CRawModuleLabel::g_pCalcThread == nullptr; }) &&
               WaitFor([this] { return !AnyPending(); });
    }
    bool AnyPending() const;

    // Declared first and therefore destroyed last, after the window and the series.
    CTemporaryHome m_Home;
    std::unique_ptr<CExposureSeries> m_pSeries;
    std::unique_ptr<CRawModule> m_pWindow;
    std::vector<MP_RAWADJUST_DATA> m_Accepted;
    QStringList m_Questions;
    QStringList m_Messages;
    bool m_bAnswerYes = true;
    bool m_bSafetyQueries = false;
};

inline bool CRawModuleFixture::AnyPending() const
{
    if (m_pWindow->Image()->NeedsCalc())
        return true;
    const CRawModuleExposureSeries *strip = m_pWindow->ExposureStrip();
    for (unsigned i = 0; i < strip->GetNumExposures(); ++i) {
        // A strip label with no visible part is not counted even if it still needs a calculation,
        // so WaitIdle does not wait for exposures scrolled out of view.
        const CRawModuleExposureLabel *label = strip->Exposure(int(i))->Label();
        if (label->NeedsCalc() && !label->visibleRegion().isEmpty())
            return true;
    }
    return false;
}

} // namespace rawmoduletest
