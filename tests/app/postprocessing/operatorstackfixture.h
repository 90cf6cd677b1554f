#pragma once
// A post-processing dock with the built-in operators and, when asked, one
// add-on document; presets made to fit its pages; its recompute requests
// counted; and the answer to the next question box.

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvslider.h"
#include "app/postprocessing/orvoperatorlists.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "model/postprocessing.h"
#include "model/ppdefinitions.h"
#include "tests/support/textureaddon.h"
#include "tests/support/messageboxes.h"
#include "tests/support/temporaryhome.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QMessageBox>

#include <gtest/gtest.h>

#include <memory>

class OperatorStack : public ::testing::Test
{
protected:
    using Dock = OrvPostProcessingDockWidget;

    static void SetUpTestSuite()
    {
        s_home = std::make_unique<CTemporaryHome>();
        ASSERT_TRUE(s_home->isValid());
    }
    static void TearDownTestSuite() { s_home.reset(); }

    void TearDown() override
    {
        m_dock.reset();
        Dock::SetAddonDefinitionSource({});
        PostProcessingSeams::RegisterPanel(nullptr);
        PostProcessingSeams::RegisterKernelCatalogue(nullptr);
    }

    // The dock with the built-in operators and, when given, the add-on
    // document of slot 0.
    void Build(const char *addon = nullptr)
    {
        if (addon) {
            ASSERT_TRUE(InstallAddonDocument(m_User.path() + QLatin1Char('/'), QByteArray(addon)));
        }
        testing::internal::CaptureStdout();
        m_dock = std::make_unique<Dock>(QStringLiteral("Expertenmodus"), nullptr);
        m_Output = QString::fromStdString(testing::internal::GetCapturedStdout());
        QObject::connect(m_dock.get(), &Dock::updateCurrentPostProcessing, [this] { ++m_iRecomputes; });
    }

    Dock &dock() { return *m_dock; }
    int Recomputes() const { return m_iRecomputes; }
    void ResetRecomputes() { m_iRecomputes = 0; }

    // The page (registry index) of a kernel.
    int Page(const char *kernel) const
    {
        const QString name = QString::fromLatin1(kernel);
        return m_dock->m_OperatorDefinitions.FindOperatorIndex(PostProcessingOperatorId(name), name);
    }

    // An operator as a preset holds it: the template with one group per
    // page element, in the order of the group kinds, at the page's defaults.
    SOperator MakeOperator(const char *kernel, bool active) const { return MakeOperatorFor(*m_dock, kernel, active); }
    static SOperator MakeOperatorFor(const Dock &dock, const char *kernel, bool active)
    {
        const QString name = QString::fromLatin1(kernel);
        const int index = dock.m_OperatorDefinitions.FindOperatorIndex(PostProcessingOperatorId(name), name);
        EXPECT_GE(index, 0) << kernel;
        SOperator op = dock.m_OperatorDefinitions.OperatorTemplates().at(index);
        op.bActive = active;
        const SOperatorDefinition &definition = dock.m_OperatorDefinitions.Definitions().at(index);
        const struct
        {
            EOperatorElementKind kind;
            EParameterType type;
        } order[] = {{eElementSlider, eSLIDER}, {eElementPosition, ePOS}, {eElementLine, eLINE},
                     {eElementSpline, eSPLINE}, {eElementColor, eCOLOR},  {eElementCombo, eCOMBO},
                     {eElementGeometry, eGEO}};
        for (const auto &o : order) {
            for (const SOperatorElement &element : definition.Elements[o.kind]) {
                SParameter group;
                group.eType = o.type;
                if (o.type == eSLIDER)
                    group.pfValues[0] = element.fDefault;
                if (o.type == eCOMBO)
                    group.pfValues[1] = 100.0f;
                op.Parameters.push_back(group);
            }
        }
        return op;
    }

    void Bind(CPostProcessing &preset)
    {
        m_dock->SetCurrentPostProcessing(&preset);
        preset.m_bParametersChanged = false;
        preset.m_bNoPresetChange = false;
        m_iRecomputes = 0;
    }

    // Answers the next question box with "Ja" or "Nein" and notes its title.
    void AnswerQuestion(bool yes, QString *title)
    {
        m_pQuestion = std::make_unique<TestMessageBoxes::CMessageBoxAnswerer>(
            [yes, title](QMessageBox *box) {
                if (title)
                    *title = box->windowTitle();
                TestMessageBoxes::ClickButton(box, yes ? QStringLiteral("Ja") : QStringLiteral("Nein"));
            },
            TestMessageBoxes::CMessageBoxAnswerer::eFirst);
    }

    static inline std::unique_ptr<CTemporaryHome> s_home;
    QTemporaryDir m_User;
    std::unique_ptr<Dock> m_dock;
    QString m_Output;
    int m_iRecomputes = 0;
    std::unique_ptr<TestMessageBoxes::CMessageBoxAnswerer> m_pQuestion;
};
