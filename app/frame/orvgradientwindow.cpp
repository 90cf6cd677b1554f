/*
 * Offers the gradient presets as a grid of icon buttons and remembers which one was clicked. A
 * click stores the button's index in m_iChosenPreset and closes the window, while the close button
 * closes it without storing anything. Each show resets the index to -1, so a choice has to be read
 * before the window is shown again.
 */
#include "app/frame/orvgradientwindow.h"

#include "app/frame/guistyle.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QPushButton>

#include <algorithm>

OrvGradientWindow::OrvGradientWindow(QWidget *parent) : OrvInfoDialog(parent)
{
    GUI::InitFrameResources();
    setWindowTitle(tr("Select a Gradient Preset"));

    auto *layout = new QVBoxLayout;
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_pMainLayout->addLayout(layout);

    const QString tooltip = GUI::RichToolTip(tr("Tooltip GradientButtonPreset auswählen"));
    QHBoxLayout *row = nullptr;
    for (int i = 0; i < kPresets; ++i) {
        // Index 0 satisfies this too, so row is set before the first button is added.
        if (i % kPresetsPerRow == 0) {
            row = new QHBoxLayout;
            layout->addLayout(row);
        }
        auto *button = new QPushButton;
        button->setFixedSize(72, 72);
        button->setToolTip(tooltip);
        // Two digits, counted from one: index 0 gives "Gradient01" and index 9 gives "Gradient10".
        const QString icon = QStringLiteral("Gradient%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        button->setIcon(GUI::ThemeIcon(icon));
        // The presets' large pictures, not the 16-pixel ones of menus.
        button->setIconSize(QSize(32, 32));
        connect(button, &QPushButton::clicked, this, &OrvGradientWindow::gradientButtonClicked);
        row->addWidget(button, 0, Qt::AlignRight | Qt::AlignBottom);
        m_apPresetButtons[size_t(i)] = button;
    }

    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    m_pCloseButton = new QPushButton(tr("Schließen"));
    m_pCloseButton->setFixedSize(136, 34);
    m_pCloseButton->setToolTip(GUI::RichToolTip(tr("Fenster schließen")));
    buttons->addWidget(m_pCloseButton, 0, Qt::AlignRight | Qt::AlignBottom);
    connect(m_pCloseButton, &QPushButton::clicked, this, &OrvGradientWindow::confirmClicked);
}

QPushButton *OrvGradientWindow::PresetButton(int index) const
{
    return index >= 0 && index < kPresets ? m_apPresetButtons[size_t(index)] : nullptr;
}

void OrvGradientWindow::CloseControlled()
{
    reject();
}

void OrvGradientWindow::gradientButtonClicked()
{
    // The button's position in the array is the preset's index. A direct call has no sender, finds
    // nothing and leaves the window open.
    const auto found = std::find(m_apPresetButtons.begin(), m_apPresetButtons.end(), sender());
    if (found == m_apPresetButtons.end())
        return;
    m_iChosenPreset = int(found - m_apPresetButtons.begin());
    // Closing a visible dialog ends in reject, so its result is the same with or without a choice;
    // only m_iChosenPreset tells them apart.
    close();
}

void OrvGradientWindow::confirmClicked()
{
    close();
}

void OrvGradientWindow::done(int result)
{
    QDialog::done(result);
}

void OrvGradientWindow::showEvent(QShowEvent *event)
{
    // Clears the choice of the previous show, so that closing without a click leaves -1.
    m_iChosenPreset = -1;
    QDialog::showEvent(event);
}
