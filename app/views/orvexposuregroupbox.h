#pragma once
// One exposure of the open series in the exposure dock: its picture and its
// weight map as two clickable thumbnails, whether it takes part in the
// fusion (the box's own title check mark), its global fusion weight and its
// exposure value as two sliders, and a button that removes it.
//
// The box changes nothing itself: every user action leaves as a signal for
// the main window, which changes the exposure and fuses again. What it needs
// of the window (the open series, clearing the dock's selection marks, a
// forced fusion) it asks through its dock's hooks.

#include <QtWidgets/QGroupBox>

class CExposure;
class CExposureSeries;
class OrvExposureDockWidget;
class OrvExposureLabel;
class OrvSlider;
class QCheckBox;
class QLabel;
class QPushButton;
class QShowEvent;

using f32 = float;

class OrvExposureGroupBox : public QGroupBox
{
    Q_OBJECT

public:
    static constexpr int kMaximumWidth = 260;
    static constexpr int kSpacerHeight = 80;
    static constexpr int kDeleteButtonSize = 18;

    explicit OrvExposureGroupBox(QWidget *parent);
    ~OrvExposureGroupBox() override = default;

    // Shows the exposure (null: an empty, hidden box). With picturesOnly
    // only the two thumbnails of the given exposure are drawn again.
    void SetExposure(CExposure *exposure, bool picturesOnly);
    void SetLabelHighlights(bool picture, bool weightMap);
    // Empties the box once, so that its hidden synthetic check box is
    // reachable, and shows the spacer.
    void MakeSyntheticClickable();

    CExposure *GetExposure() const { return m_pExposure; }
    bool IsSelected() const { return m_bSelected; }
    void ClearSelected() { m_bSelected = false; }

    // The dock the box asks for the series and the window's services; set
    // by the dock that owns the box.
    OrvExposureDockWidget *m_pDock = nullptr;

    QLabel *m_pMasterLabel = nullptr;
    QCheckBox *m_pSyntheticCheckBox = nullptr;
    QPushButton *m_pDeleteButton = nullptr;
    OrvExposureLabel *m_pPictureLabel = nullptr;
    OrvExposureLabel *m_pWeightmapLabel = nullptr;
    OrvSlider *m_pGlobalWeightSlider = nullptr;
    OrvSlider *m_pExposureValueSlider = nullptr;
    QWidget *m_pSpacer = nullptr;

signals:
    void activateExposure(CExposure *pExposure, bool bActive);
    void syntheticExposure(CExposure *pExposure);
    void deleteExposure(CExposure *pExposure);
    void displayExposureColour(CExposure *pExposure);
    void displayExposureWeightmap(CExposure *pExposure);
    void globalWeightChanged(CExposure *pExposure, f32 fGlobalWeight);
    void synExposureValueChanged(CExposure *pExposure, f32 fExposureValue);

public slots:
    void activateClicked(bool checked);
    void syntheticClicked();
    void deleteClicked();
    void labelClicked();
    void upButtonClicked();
    void downButtonClicked();
    void sliderWeightValueChanged();
    void sliderSynExposureValueChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    CExposureSeries *series() const;
    void clearSelectedStates() const;
    // Exchanges exposures i and j of the series and fuses again.
    void exchange(int i, int j) const;
    void setPictures(CExposure *exposure);

    CExposure *m_pExposure = nullptr;
    bool m_bSelected = false;
    bool m_bStyled = false;
};
