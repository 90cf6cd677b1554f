#pragma once
// The labelled slider of the local-editing and RAW windows: a name, a text at
// the low end and one at the high end of the scale, an optional value box
// with a unit, and the application's slider underneath.
//
// The control holds one committed integer value. Whatever moves it (the
// handle, a key, the value box, a caller) ends in CommitValue, which snaps the
// value to the grating and puts it silently into the slider and the value
// box, so the two never disagree. The owner hears two things: the value
// changed (SigValueChanged) and an adjustment is complete
// (SigControlFinished, once per adjustment that changed the value, never
// while the handle is held), so a cheap preview can follow the drag while
// the expensive work waits for the release.

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtWidgets/QAbstractSlider>
#include <QtWidgets/QWidget>

class QEvent;

namespace GUI {

class COpacityLabel;
class COpacitySlider;
class CSpinBoxExt;

class CSlider : public QWidget
{
    Q_OBJECT

public:
    static constexpr int iMIN_STEP = 1;
    static constexpr int iMAX_STEP = 1000;

    // Name "Name", texts "Weak" and "Strong", range 0..100, no value box.
    explicit CSlider(QWidget *pParent = nullptr);
    // Range 0..100, no value box.
    CSlider(QWidget *pParent, const QString &strName, const QString &strWeak, const QString &strStrong);
    // With a value box showing the unit behind it; a width above 0 fixes the
    // box's width.
    CSlider(QWidget *pParent, const QString &strName, const QString &strWeak, const QString &strStrong,
            const QString &strUnit, int iMin, int iMax, int iValueBoxWidth);
    ~CSlider() override = default;

    // Commits the value, then reports the change and the completed
    // adjustment, both suppressed by the silent flag.
    void SetValue(int iValue, bool bSilent = false);
    int GetValue() const { return m_iValue; }
    // The value as a fraction 0..1 of the range.
    void SetValueFloat(float fValue, bool bSilent = false);
    float GetValueFloat() const;
    // Snaps to the grating, clamps into the range and sets the slider and the
    // value box silently; reports nothing.
    void CommitValue(int iValue);
    // The point min + k x grating inside the range nearest to the value (the
    // value itself without a grating).
    int ApplyGrating(int iValue) const;

    int GetMinimum() const { return m_iMin; }
    int GetMaximum() const { return m_iMax; }

    // Passed on to the slider, which alone shows the modified marking.
    void SetNeutralValue(int iValue);
    void SetNeutralValueFloat(float fValue);
    void SetNeutralValueEnabled(bool bEnabled);
    bool HasNeutralValue() const;
    void SetResetValue(int iValue);
    void SetResetValueFloat(float fValue);
    void SetQuantisationEnabled(bool bEnabled);
    void SetModifiedColor(const QColor &color);
    // The groove's gradient stop list ("stop:0 #3f3f3f, stop:1 #bfbfbf").
    void SetStyleSheet(const QString &strStops);
    void TriggerAction(QAbstractSlider::SliderAction action);

    // The single step that suits the range: coarser steps for wider ranges.
    int CalcSingleStep() const;
    // 0 or less picks the automatic step. Clears the grating, since a fixed
    // step and a grating would pull the value to different points.
    void SetSingleStep(int iStep);
    // Values snap to min + k x grating (1 = no grating); the single step
    // becomes the automatic step rounded to the grating, at least one grating.
    void SetGrating(int iGrating);
    int GetGrating() const { return m_iGrating; }
    int GetSingleStep() const;

    void SetEnabled(bool bEnabled);
    // True while the slider or the value box is usable.
    bool IsEnabled() const;
    // Fades the labels and the slider; a control with a value box always
    // stays opaque.
    void SetOpacity(float fOpacity);
    // Report value changes already while the handle is dragged.
    void SetSmoothUpdate(bool bSmoothUpdate);
    bool IsSmoothUpdate() const { return m_bSmoothUpdate; }

    void EmitSigValueChanged(bool bSilent);
    void EmitSigControlFinished(bool bSilent);

    // The parts, for the windows that arrange or style them further.
    COpacitySlider *GetSlider() const { return m_pSlider; }
    CSpinBoxExt *GetValueBox() const { return m_pValueBox; }

signals:
    void SigValueChanged();
    void SigControlFinished();

public slots:
    void SingleStepMinus();
    void SingleStepPlus();
    void SliderUpdated();
    void SpinBoxUpdated();

protected:
    bool event(QEvent *pEvent) override;

private:
    void Construct(const QString &strName, const QString &strWeak, const QString &strStrong, const QString &strUnit,
                   int iMin, int iMax, bool bValueBox, int iValueBoxWidth);

    int m_iMin = 0;
    int m_iMax = 100;
    int m_iGrating = 1;
    int m_iValue = 50;
    int m_iLastReportedValue = 50;
    bool m_bValueBox = false;
    bool m_bSmoothUpdate = false;
    bool m_bChangedSinceFinish = false;
    COpacitySlider *m_pSlider = nullptr;
    CSpinBoxExt *m_pValueBox = nullptr;
    COpacityLabel *m_pWeakLabel = nullptr;
    COpacityLabel *m_pNameLabel = nullptr;
    COpacityLabel *m_pStrongLabel = nullptr;
    COpacityLabel *m_pUnitLabel = nullptr;
};

} // namespace GUI
