#pragma once
// Picks one of the 56 gradient presets, the theme icons "Gradient01" to
// "Gradient56", from a grid of picture buttons.

#include "app/frame/orvdialogs.h"

#include <array>

class QPushButton;

class OrvGradientWindow : public OrvInfoDialog
{
    Q_OBJECT

public:
    static constexpr int kPresets = 56;
    static constexpr int kPresetsPerRow = 8;

    explicit OrvGradientWindow(QWidget *parent = nullptr);

    // The preset clicked since the window was last shown, 0..55; -1 none.
    int ChosenPreset() const { return m_iChosenPreset; }
    QPushButton *PresetButton(int index) const;
    // Closes the window by rejecting it (a new project starts).
    void CloseControlled();

public slots:
    void gradientButtonClicked();
    void confirmClicked();
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    int m_iChosenPreset = -1;
    std::array<QPushButton *, kPresets> m_apPresetButtons{};
    QPushButton *m_pCloseButton = nullptr;
};
