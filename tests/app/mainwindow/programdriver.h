#pragma once
// Pieces of the drivers that run the real program (RunAcutix) through its
// event loop: its home folder, its argument vector, and the slider a
// photographer moves.

#include "app/frame/orvslider.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "tests/support/gui_input.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QtGlobal>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QSlider>

#include <algorithm>
#include <vector>

// The program's own home folder (HOME, and the settings folder in it) for a
// driver's process, and the offscreen platform unless one is asked for.
inline void UseOwnHome(const QString &home)
{
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// argv for RunAcutix: the program's name and its arguments (local 8-bit).
class CProgramArguments
{
public:
    explicit CProgramArguments(const QByteArray &program, const QStringList &arguments = {})
    {
        m_Storage.push_back(program);
        for (const QString &argument : arguments)
            m_Storage.push_back(argument.toLocal8Bit());
        for (QByteArray &argument : m_Storage)
            m_Pointers.push_back(argument.data());
        m_Pointers.push_back(nullptr);
        m_iCount = static_cast<int>(m_Storage.size());
    }
    int &Count() { return m_iCount; }
    char **Vector() { return m_Pointers.data(); }

private:
    std::vector<QByteArray> m_Storage;
    std::vector<char *> m_Pointers;
    int m_iCount = 0;
};

// The brightness of the sharpening panel: a change the project keeps and the
// picture shows. Null without the dock.
inline OrvSlider *SharpenBrightnessSlider(OrvMainWindow &window)
{
    return window.m_pPostProcessingDockWidget ? window.m_pPostProcessingDockWidget->m_pSharpenGeneralBrightnessSlider
                                              : nullptr;
}

// Drags a slider's handle by an eighth of its groove, towards the side with
// more room, as a photographer tries a setting. False when it did not move.
inline bool DragSlider(OrvSlider *slider)
{
    const int before = slider->GetValueInt();
    QSlider *groove = slider->InnerSlider();
    const QPoint from = TestInput::HandleCentre(*groove);
    const int step = std::max(8, groove->width() / 8) * (before * 2 < slider->minimum() + slider->maximum() ? 1 : -1);
    TestInput::SendMouse(groove, QEvent::MouseButtonPress, from);
    TestInput::SendMouse(groove, QEvent::MouseMove, from + QPoint(step / 2, 0));
    TestInput::SendMouse(groove, QEvent::MouseMove, from + QPoint(step, 0));
    TestInput::SendMouse(groove, QEvent::MouseButtonRelease, from + QPoint(step, 0));
    return slider->GetValueInt() != before;
}
