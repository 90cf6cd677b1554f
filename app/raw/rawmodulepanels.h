#pragma once
// The small panels of the RAW adjust window's right column: the group
// selector (which value groups the controls show, and which of them differ
// from their defaults), the view options (preview mode, smooth drawing,
// zoom) and the top panel with the histogram of the computed preview.

#include "app/frame/GUI_SectionFrame.h"
#include "helper/helper_buffers.h"
#include "app/raw/rawmodulelabel.h"

#include <QtCore/QSize>
#include <QtCore/QVarLengthArray>
#include <QtWidgets/QLabel>

class CRawModuleGroupButton;
class QButtonGroup;
class QPushButton;

namespace GUI {
class CSlider;
}

class CRawModuleSelector : public GUI::CSectionFrame
{
    Q_OBJECT

public:
    static constexpr int iPANEL_WIDTH = 380;

    explicit CRawModuleSelector(QWidget *parent = nullptr);

    void Init();
    void Update();
    void EnableSelectors();
    const QVarLengthArray<CRawModuleGroupButton *, 256> &Buttons() const { return m_Buttons; }

signals:
    void SigGroupSelected(int iGroup);

public slots:
    void OnSelection(int iGroup);

private:
    QButtonGroup *m_pButtonGroup = nullptr;
    QVarLengthArray<CRawModuleGroupButton *, 256> m_Buttons;
};

class CRawModuleOptions : public GUI::CSectionFrame
{
    Q_OBJECT

public:
    explicit CRawModuleOptions(QWidget *parent = nullptr);

    void Init();
    void Update();
    void UpdateControls();

    bool m_bPreviewMode = false;
    bool m_bSmoothTransform = false;
    QPushButton *m_pPreviewModeButton = nullptr;
    QPushButton *m_pSmoothTransformButton = nullptr;
    GUI::CSlider *m_pZoomSlider = nullptr;

signals:
    void SigResetZoom();
    void SigUpdate(quint32 uiUpdateFlags);

public slots:
    void OnPreviewModeEnable(bool bState);
    void OnSmoothTransformEnable(bool bState);
    void OnZoom();
};

class CRawModuleHistogramm : public QLabel
{
    Q_OBJECT

public:
    CRawModuleHistogramm(const QSize &size, QWidget *parent = nullptr);

    void Init();
    void Update(const SRawModuleImageParam &image);
    const QSize &Size() const { return m_Size; }

private:
    bool MakeRoom();
    void ShowBuffer();

    QSize m_Size{-1, -1};
    Helper::CGrowingBuffer<unsigned int> m_Buffer;
};

class CRawModuleTopControls : public GUI::CSectionFrame
{
    Q_OBJECT

public:
    explicit CRawModuleTopControls(QWidget *parent = nullptr);

    void Init();
    void UpdateHistogramm(const SRawModuleImageParam &image);
    CRawModuleHistogramm *Histogramm() const { return m_pHistogramm; }

signals:
    void SigUpdate(quint32 uiUpdateFlags);

private:
    CRawModuleHistogramm *m_pHistogramm = nullptr;
};
