#pragma once
// Closes the RAW adjust window with "Schließen" once it shows and its first
// calculations are done, for tests that run the main window's RAW adjust
// entry for what it does around the window.

#include "app/raw/rawmodule.h"
#include "app/raw/rawmodulelabel.h"

#include <QtCore/QTimer>
#include <QtWidgets/QPushButton>

class CRawModuleCloser
{
public:
    CRawModuleCloser()
    {
        m_Timer.setInterval(10);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            CRawModule *module = g_pRawModule;
            if (!module || !module->isVisible() || CRawModuleLabel::g_pCalcThread || module->AreControlsDisabled())
                return;
            ++m_iClosed;
            module->CloseButton()->click();
        });
        m_Timer.start();
    }

    int Closed() const { return m_iClosed; }

private:
    QTimer m_Timer;
    int m_iClosed = 0;
};
