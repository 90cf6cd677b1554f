#pragma once
// The exposure strip of the RAW adjust window: one entry per real exposure of
// the open series, each with its file name, an adjusted thumbnail and the
// mark "Masterbild" on the master. A click selects the exposure the large
// preview shows. Thumbnails are computed on the window's one calculation
// thread, only for entries that can be seen. Hidden with a single entry.

#include "app/raw/rawmodulelabel.h"

#include <QtCore/QVarLengthArray>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QScrollArea>

class CRawModuleExposure;
class QLabel;
class QSignalMapper;
class QVBoxLayout;

class CRawModuleExposureLabel : public CRawModuleLabel
{
    Q_OBJECT

public:
    explicit CRawModuleExposureLabel(CRawModuleExposure *exposure);
    ~CRawModuleExposureLabel() override;

    void Init();
    void Exit();
    void Update(bool bForce, const SRawModuleData &data);
    // The 4-pixel selection frame in the style's select colour; nothing when
    // that does not read as a hexadecimal number.
    void DrawSelectedFrame(QPainter &painter) const;

    static Helper::CGrowingBuffer<unsigned short> g_usImageBuffer;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    Helper::CGrowingBuffer<unsigned short> *GetCalcBuffer() override { return &g_usImageBuffer; }
    void SpecialUpdate(const SRawModuleImageParam &) override {}

private:
    CRawModuleExposure *m_pExposure = nullptr;
};

class CRawModuleExposure : public QGroupBox
{
    Q_OBJECT

public:
    explicit CRawModuleExposure(QWidget *strip);
    ~CRawModuleExposure() override;

    void Init();
    void Exit();
    void SetMaster(bool bMaster) { m_bMaster = bMaster; }
    bool IsMaster() const { return m_bMaster; }
    void SetSourceIdx(unsigned int uiSourceIdx) { m_uiSourceIdx = uiSourceIdx; }
    unsigned int GetSourceIdx() const { return m_uiSourceIdx; }
    void Select(bool bSelected) { m_bSelected = bSelected; }
    bool IsSelected() const { return m_bSelected; }
    bool NeedsCalc() const;
    void Update(bool bForce, const SRawModuleData &data);
    void UpdateTitle();
    CRawModuleExposureLabel *Label() const { return m_pLabel; }
    QLabel *MasterLabel() const { return m_pMasterLabel; }

signals:
    void SigClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_bSelected = false;
    bool m_bMaster = false;
    unsigned int m_uiSourceIdx = ~0u;
    CRawModuleExposureLabel *m_pLabel = nullptr;
    QLabel *m_pMasterLabel = nullptr;
};

class CRawModuleExposureSeries : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int iSTRIP_WIDTH = 222;

    explicit CRawModuleExposureSeries(QWidget *parent = nullptr);
    ~CRawModuleExposureSeries() override;

    void Init();
    void Exit();
    void DeselectAll();
    unsigned int GetNumExposures() const { return unsigned(m_Exposures.size()); }
    unsigned int GetNumNeedsCalc() const;
    int GetSelectedExposureIdx() const;
    void SelectExposure(int iIdx);
    unsigned int GetSelectedExposureSourceIdx() const;
    void Update(bool bForce, const SRawModuleData &data);
    void AdjustScrollAera();
    CRawModuleExposure *Exposure(int i) const { return m_Exposures.value(i, nullptr); }

signals:
    void SigUpdate(quint32 uiUpdateFlags);

public slots:
    void OnExposureClicked(int iIdx);
    void OnSliderValueChanged(int iValue);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QVBoxLayout *m_pLayout = nullptr;
    QSignalMapper *m_pSignalMapper = nullptr;
    QVarLengthArray<CRawModuleExposure *, 256> m_Exposures;
};
