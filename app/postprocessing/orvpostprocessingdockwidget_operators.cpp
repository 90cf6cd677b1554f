// The operator stack logic of the post-processing dock: the chosen rows,
// their check boxes and pages kept in step with the current preset's
// operators, and the slider playback.
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpostprocessingdockwidget_operatorstack.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_SpinBox.h"
#include "app/frame/guistyle.h"
#include "helper/options.h"
#include "app/frame/orvcollapsible.h"
#include "app/frame/orvdialogs.h"
#include "app/frame/orvslider.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvoperatorlists.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "app/views/orvimagepreview.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "model/exposureseries.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace
{
using OperatorStack::RowChecked;
} // namespace

// ---- the chosen rows ----------------------------------------------------------------------

int OrvPostProcessingDockWidget::PageOfRow(int row) const
{
    // Rejects bad rows before the cast below, which would turn -1 into a huge unsigned index.
    if (row < 0 || !m_pChosenFilterList || row >= m_pChosenFilterList->count())
        return -1;
    const int page = FindOperatorListItemIdxByRow(static_cast<unsigned int>(row));
    // A lookup result of -1 passes through unchanged, so callers need to test for a negative page
    // only. A valid page indexes m_ParameterSets, and the playback uses it for the operator
    // definitions too.
    return page < m_ParameterSets.size() ? page : -1;
}

// Counts k down over the groups of the wanted kind. With groups combo, slider, slider and k = 1
// for sliders, the first slider group lowers k to 0 and the second one, index 2, is returned.
int OrvPostProcessingDockWidget::GroupOfWidget(const SOperator &op, uint32_t eType, int k)
{
    // A preset may carry its groups in any mix of kinds: widget k of a kind
    // edits the k-th group of that kind, and a group beyond the engine's
    // record never reaches a run, so no widget edits it.
    const int groups = std::min(op.ParameterCount(), static_cast<int>(SOperator::kMaxRecordGroups));
    for (int g = 0; g < groups; ++g) {
        if (op.Parameters[static_cast<size_t>(g)].eType != eType)
            continue;
        if (k == 0)
            return g;
        --k;
    }
    // The preset has no such group; callers then leave the widget or the operator as it is.
    return -1;
}

// One slot for four buttons, told apart by sender(). It rewrites the check marks first, then
// copies them to m_ActiveStates and to the preset, and recomputes once at the end.
void OrvPostProcessingDockWidget::choosenFilterButtonClicked()
{
    if (!m_pChosenFilterList)
        return;
    QObject *button = sender();
    _QListWidget *list = m_pChosenFilterList;
    {
        // Each setData() would make the list emit itemChanged; with its signals blocked, a long
        // list does not start a recomputation per row.
        const QSignalBlocker blocker(list);
        const int rows = list->count();
        if (button == m_pChosenAllActiveButton || button == m_pChosenAllInactiveButton) {
            const Qt::CheckState state = button == m_pChosenAllActiveButton ? Qt::Checked : Qt::Unchecked;
            for (int i = 0; i < rows; ++i)
                list->item(i)->setData(Qt::CheckStateRole, state);
        } else if (button == m_pChosenUpToThisButton) {
            // Finds the lowest selected row. With five rows and row 2 selected, rows 0 to 2 are
            // checked and 3 and 4 unchecked; with no selection, last stays 0 and the first row
            // alone is checked.
            int last = 0;
            for (int i = 0; i < rows; ++i)
                if (list->item(i)->isSelected())
                    last = i;
            for (int i = 0; i < rows; ++i)
                list->item(i)->setData(Qt::CheckStateRole, i <= last ? Qt::Checked : Qt::Unchecked);
        } else if (button == m_pChosenOnlyThisButton) {
            // Goes by the selection, so several selected rows all stay active, and an empty
            // selection turns every row off.
            for (int i = 0; i < rows; ++i)
                list->item(i)->setData(Qt::CheckStateRole, list->item(i)->isSelected() ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Rebuilt from the list because its signals were blocked and operatorItemChanged() could not
    // keep the copy up to date.
    m_ActiveStates.clear();
    for (int i = 0; i < list->count(); ++i)
        m_ActiveStates.append(RowChecked(list->item(i)));
    // Bounded by both sizes, as the list and the preset may differ in length.
    if (m_pPostProcessing)
        for (int i = 0; i < m_ActiveStates.size() && i < m_pPostProcessing->m_Operators.size(); ++i)
            m_pPostProcessing->m_Operators[i].bActive = m_ActiveStates[i];
    UpdatePostProcessing(true, false);
    updateListHeader();
}

// Handles a change to one row. The signal also comes for changes other than the check mark, so the
// new state is compared with the one stored in m_ActiveStates and a recomputation follows only if
// they differ.
void OrvPostProcessingDockWidget::operatorItemChanged(QListWidgetItem *item)
{
    if (!m_pChosenFilterList || !item)
        return;
    const int row = m_pChosenFilterList->row(item);
    // The list answers -1 for an item it does not hold.
    if (row < 0)
        return;
    const bool checked = RowChecked(item);
    if (m_pPostProcessing && row < m_pPostProcessing->m_Operators.size())
        m_pPostProcessing->m_Operators[row].bActive = checked;
    // Missing entries are filled with the opposite of the new state, so a row not known before
    // counts as changed and is computed: with two entries stored and row 2 checked, false is added
    // and differs from true.
    while (m_ActiveStates.size() <= row)
        m_ActiveStates.append(!checked);
    if (m_ActiveStates[row] != checked)
        UpdatePostProcessing(true, false);
    m_ActiveStates[row] = checked;
    updateListHeader();
}

// Shows the parameter page of a row and loads the operator's values from the preset into the
// page's widgets. Values flow from preset to widget here, so signals are blocked where a widget
// could report the loading as an edit.
void OrvPostProcessingDockWidget::selectOperator(int row)
{
    if (row < 0 || !m_pChosenFilterList)
        return;
    _QListWidget *list = m_pChosenFilterList;
    const bool expert = m_pExpertModeButton && m_pExpertModeButton->isChecked();
    if (list->count() > 0 && row < list->count()) {
        const int page = PageOfRow(row);
        if (page >= 0 && m_pParameterStack)
            m_pParameterStack->setCurrentIndex(page);
        if (expert && m_pParameterStack)
            m_pParameterStack->show();
        {
            // Setting the current row would otherwise be announced as a new selection while this
            // one is still being handled.
            const QSignalBlocker blocker(list);
            list->setCurrentRow(row);
        }
        // Without a page, a preset or an operator at this row there is nothing to load, and the
        // widgets keep what they show.
        if (page >= 0 && m_pPostProcessing && row < m_pPostProcessing->m_Operators.size()) {
            const SOperator &op = m_pPostProcessing->m_Operators[row];
            const SParameterSet &set = m_ParameterSets[page];
            // Returns a pointer into the operator's own values, or null when the preset has no
            // k-th group of that kind; each use below tests it and skips the widget.
            auto values = [&op](uint32_t type, int k) -> const float * {
                const int g = GroupOfWidget(op, type, k);
                return g < 0 ? nullptr : op.Parameters[static_cast<size_t>(g)].pfValues;
            };
            for (int k = 0; k < set.Sliders.size(); ++k)
                if (const float *v = values(eSLIDER, k))
                    set.Sliders[k]->SetResetToValueF(v[0]);
            // The picker kinds differ in their number of points alone, so one loop serves them
            // all. Points are stored as x and y pairs: a line's second point sits in values 2 and
            // 3, and 128 geometry points take up values 0 to 255.
            const struct
            {
                const QVarLengthArray<OrvPositionPicker *, 256> *pickers;
                uint32_t type;
                unsigned points;
            } pointPickers[] = {
                {&set.PositionPickers, ePOS, 1}, {&set.LinePickers, eLINE, 2},
                {&set.SplinePickers, eSPLINE, 6}, {&set.GeometryPickers, eGEO, 128}};
            for (const auto &kind : pointPickers) {
                for (int k = 0; k < kind.pickers->size(); ++k) {
                    const float *v = values(kind.type, k);
                    if (!v)
                        continue;
                    OrvPositionPicker *picker = (*kind.pickers)[k];
                    for (unsigned i = 0; i < kind.points; ++i)
                        picker->SetPos(v[2 * i], v[2 * i + 1], i);
                    picker->UpdateDisplay();
                    // The combo box is refreshed after all six points are in place, so it works
                    // from the complete curve.
                    if (kind.type == eSPLINE)
                        picker->RefreshComboBox();
                }
            }
            for (int k = 0; k < set.ColorPickers.size(); ++k) {
                if (const float *v = values(eCOLOR, k)) {
                    // The colour is read from values 2 to 4 of the group, not from its start.
                    set.ColorPickers[k]->SetColor(v[2], v[3], v[4]);
                    set.ColorPickers[k]->UpdateDisplay();
                }
            }
            // A mode and its opacity share one group, value 0 and value 1, so an index counts only
            // when both widgets exist.
            for (int k = 0; k < set.ComboBoxes.size() && k < set.OpacitySpinBoxes.size(); ++k) {
                const float *v = values(eCOMBO, k);
                if (!v)
                    continue;
                GUI::CComboBox *combo = set.ComboBoxes[k];
                // Converting a float that does not fit into an int is undefined in C++, hence the
                // test for finite values and the clamp before the cast: 2.0 gives mode 2, 1e9
                // gives 1000, and a NaN gives 0.
                const int mode = std::isfinite(v[0]) ? static_cast<int>(std::clamp(v[0], -1.0f, 1000.0f)) : 0;
                {
                    const QSignalBlocker comboBlocker(combo);
                    // Steps the box through its entries and stops at the one whose stored data
                    // equals the mode. Signals are blocked because the entries passed on the way
                    // are not choices of the user.
                    for (int i = 0; i < combo->count(); ++i) {
                        combo->setCurrentIndex(i);
                        const QVariant data = combo->itemData(i, Qt::UserRole);
                        if (data.isValid() && data.toInt() == mode)
                            break;
                    }
                }
                combo->update();
                QDoubleSpinBox *opacity = set.OpacitySpinBoxes[k];
                {
                    const QSignalBlocker spinBlocker(opacity);
                    opacity->setValue(static_cast<double>(v[1]));
                }
                opacity->update();
            }
        }
    }
    // An empty list has no operator to edit, so expert mode hides the parameter pages.
    if (list->count() == 0 && expert && m_pParameterStack)
        m_pParameterStack->hide();
    m_ActiveStates.clear();
    for (int i = 0; i < list->count(); ++i)
        m_ActiveStates.append(RowChecked(list->item(i)));
    Resize();
}

// Serves whichever list sent the signal: the item's id is looked up among the templates, and the
// tooltip is set on the list as a whole, replacing that of the item entered before.
void OrvPostProcessingDockWidget::listItemEntered(QListWidgetItem *item)
{
    auto *list = qobject_cast<QListWidget *>(sender());
    if (!list || !item)
        return;
    const int index = FindOperatorListItemIdx(item->data(Qt::UserRole).toUInt());
    const QVector<SOperator> &templates = m_OperatorDefinitions.OperatorTemplates();
    if (index < 0 || index >= templates.size())
        return;
    // Kept in a named QByteArray because translate() takes a raw pointer, which has to stay valid
    // during the call.
    const QByteArray id = (QStringLiteral("tooltip ") + templates[index].strKernel).toUtf8();
    list->setToolTip(GUI::RichToolTip(QCoreApplication::translate(COperatorDefinitions::kTranslationContext, id.constData())));
}

// Puts the preset's operators into the order the list now shows. Entry i of OldIndexList is the
// row that item i had before the move: with operators A, B, C and indices 2, 0, 1 the preset
// becomes C, A, B.
void OrvPostProcessingDockWidget::operatorOrderChanged()
{
    if (!m_pPostProcessing || !m_pChosenFilterList)
        return;
    // The old order is needed as a copy, since the preset's own list is emptied and refilled
    // below.
    const QVector<SOperator> before = m_pPostProcessing->m_Operators;
    const int rows = m_pChosenFilterList->count();
    const auto &oldIndex = _QListWidget::OldIndexList;
    // The list and the preset must describe the same operators; a reorder
    // that does not fit them leaves the preset as it is.
    if (rows != before.size() || oldIndex.size() != rows)
        return;
    // All indices are checked before the preset is touched, so a bad one cannot leave it half
    // rebuilt.
    for (int i = 0; i < rows; ++i)
        if (oldIndex[i] >= static_cast<unsigned int>(rows))
            return;
    m_pPostProcessing->m_Operators.clear();
    for (int i = 0; i < rows; ++i)
        m_pPostProcessing->m_Operators.append(before[static_cast<int>(oldIndex[i])]);
    m_ActiveStates.clear();
    for (int i = 0; i < rows; ++i)
        m_ActiveStates.append(RowChecked(m_pChosenFilterList->item(i)));
    // Moving an unchecked operator leaves the order of the active ones as it was, so the picture
    // needs no new computation.
    const QListWidgetItem *current = m_pChosenFilterList->currentItem();
    if (current && current->data(Qt::CheckStateRole).toInt() != Qt::Unchecked)
        UpdatePostProcessing(true, false);
}

// Asks first if the safety prompts are on; any answer but yes keeps the list. clearOperatorList()
// itself does not ask.
void OrvPostProcessingDockWidget::removeAllOperators()
{
    if (OrvOptionsWindow::SafetyPromptsWanted()) {
        OrvMessageBox box(this, QMessageBox::Question, tr("Alle Operatoren entfernen"),
                          tr("Sollen alle Operatoren aus der Liste entfernt werden?"), tr("Ja"), tr("Nein"));
        box.setStyleSheet(QStringLiteral("QPushButton{min-width:50px; min-height: 20px}"));
        box.exec();
        if (!box.YesClicked())
            return;
    }
    clearOperatorList();
}

void OrvPostProcessingDockWidget::clearOperatorList()
{
    if (!m_pChosenFilterList)
        return;
    const bool expert = m_pExpertModeButton && m_pExpertModeButton->isChecked();
    // Runs from the last row to the first, so the rows still to be removed keep their indices and
    // list and preset stay in step.
    for (int n = m_pChosenFilterList->count() - 1; n >= 0; --n) {
        // takeItem() gives up ownership of the item, so it has to be deleted here.
        delete m_pChosenFilterList->takeItem(n);
        if (m_pPostProcessing && n < m_pPostProcessing->m_Operators.size())
            m_pPostProcessing->m_Operators.removeAt(n);
        if (expert && m_pParameterStack)
            m_pParameterStack->setVisible(m_pChosenFilterList->count() > 0);
    }
    // Placed after the loop, so one recomputation covers the whole removal.
    UpdatePostProcessing(true, false);
    m_ActiveStates.clear();
    updateListHeader();
}

// ---- slider playback ----------------------------------------------------------------------

void OrvPostProcessingDockWidget::sliderButtonPressed()
{
    // Playback runs in preview mode only. Outside it the user is asked; no ends the slot, and yes
    // toggles the preview button before going on.
    const COptions *options = COptions::getInstancePtr();
    if (!options || !options->m_bUsePreviewBuffers) {
        OrvMessageBox box(this, QMessageBox::Question, tr("Titel Echtzeit-Wiedergabe"),
                          tr("Message Echtzeit-Wiedergabe nur im Preview Mode"), tr("Ja"), tr("Nein"));
        box.setStyleSheet(QStringLiteral("QPushButton{min-width:50px; min-height: 20px}"));
        box.exec();
        if (!box.YesClicked())
            return;
        if (g_pOrvImagePreview && g_pOrvImagePreview->m_pPreviewModeButton)
            g_pOrvImagePreview->m_pPreviewModeButton->toggle();
    }
    IPostProcessingHost *host = PostProcessingSeams::Host();
    if (host)
        host->HandleStatistic(QStringLiteral("m_iAnimModeUsed"), 1.0);

    // Both engine settings are read before they are changed, and the lambda keeps copies, so every
    // way out from here can put the originals back.
    const float sampleRate = MP_UI_GetKernelSampleRate();
    const float exponent = MP_UI_GetKernelExponent();
    auto restoreEngine = [sampleRate, exponent] {
        MP_UI_SetKernelSampleRate(sampleRate);
        MP_UI_SetKernelExponent(exponent);
    };
    MP_UI_SetKernelSampleRate(0.45f);
    // Raises the exponent to at least 3.5: 2.0 becomes 3.5, while 5.0 stays as it is.
    if (exponent < 3.5f)
        MP_UI_SetKernelExponent(3.5f);

    if (host)
        host->RunStarted();
    QCoreApplication::processEvents();
    MP_UI_SetAnimMode(1);
    // Cleared after the waiting events have run, so a key pressed before the start does not end
    // the playback at once. The loop below polls this flag and the animation mode.
    MP_UI_SetKeyPressedMode(0);

    // The sending button's position names the slider it plays.
    const int row = m_pChosenFilterList ? m_pChosenFilterList->currentRow() : -1;
    const int page = PageOfRow(row);
    int m = -1;
    if (page >= 0)
        for (int k = 0; k < m_ParameterSets[page].TextureButtons.size(); ++k)
            if (m_ParameterSets[page].TextureButtons[k] == sender())
                m = k;
    // A negative m covers the case of no page as well, and being tested first it keeps
    // m_ParameterSets from being indexed with -1.
    if (m < 0 || m >= m_ParameterSets[page].Sliders.size()) {
        MP_UI_SetAnimMode(0);
        restoreEngine();
        return;
    }
    OrvSlider *slider = m_ParameterSets[page].Sliders[m];
    const QVector<SOperatorDefinition> &definitions = m_OperatorDefinitions.Definitions();
    const QVector<SOperatorElement> &sliderElements = definitions[page].Elements[eElementSlider];
    const QString unit = m < sliderElements.size() ? sliderElements[m].strUnit : QString();

    // Remembered so that a playback that runs to its end can put the slider back.
    const float start = slider->GetValueF();
    float phase = start;
    double frameSkip = 0.0;
    // 1500 rounds of 1/750 add 2 to the phase, one full sweep up and down. From 0.4 the slider
    // reaches 1 after 450 rounds, 0 after 1200 and 0.4 again at the end.
    constexpr int kRounds = 1500;
    for (int i = 0; i < kRounds; ++i) {
        QCoreApplication::processEvents();
        // Three things end the playback: the rounds are used up, a key was pressed, or the
        // animation mode was switched off while events were processed.
        const bool last = i == kRounds - 1 || MP_UI_GetKeyPressedMode() != 0 || MP_UI_GetAnimMode() == 0;
        // A triangle sweep from the start over 0 to 1 and back.
        phase += 1.0f / 750.0f;
        // Folds the growing phase back into the slider's range: 1.3 gives 0.7 and 2.3 gives 0.3.
        const float value = phase <= 1.0f ? phase : phase <= 2.0f ? 2.0f - phase : phase <= 3.0f ? phase - 2.0f : phase;
        slider->SetValueF(value);
        if (last) {
            // The engine gets its settings back before the last picture is computed below, so the
            // one that remains on show uses the normal values.
            restoreEngine();
            MP_UI_SetAnimMode(0);
            // After a key press the slider keeps the value it had reached, so a key picks that
            // setting; otherwise it returns to the start.
            if (MP_UI_GetKeyPressedMode() == 0)
                slider->SetValueF(start);
            QCoreApplication::processEvents();
        }
        // Slow pictures are balanced by leaving some out while the slider moves on. If one took
        // 10, the next two rounds reduce that to 6.5 and 3.0 without computing, and the third
        // computes again. The last round is always computed.
        if (frameSkip < 3.5 || last) {
            const double frameStart = MP_UI_GetActualTime();
            // Tested in each round because the events processed at its top may have changed the
            // preset or its operators.
            if (m_pPostProcessing && row < m_pPostProcessing->m_Operators.size()) {
                SOperator &op = m_pPostProcessing->m_Operators[row];
                const int g = GroupOfWidget(op, eSLIDER, m);
                // The value is written into the operator itself, which is where the recomputation
                // takes it from.
                if (g >= 0)
                    op.Parameters[static_cast<size_t>(g)].pfValues[0] = slider->GetValueF();
                // For an unchecked row the value is still stored, but the picture does not depend
                // on it and is not recomputed.
                if (RowChecked(m_pChosenFilterList->item(row)))
                    UpdatePostProcessing(true, true);
            }
            frameSkip = MP_UI_CalcTimeDifference(frameStart);
            MP_UI_SetAnimModeFrameTime(static_cast<float>(frameSkip));
            if (g_pOrvImagePreview) {
                // Turns the fraction into the number on the slider's scale: with a range of 10 to
                // 100, 0.5 is shown as 55.
                const int shown = static_cast<int>(static_cast<float>(slider->minimum()) +
                                                   static_cast<float>(slider->maximum() - slider->minimum()) *
                                                       slider->GetValueF());
                g_pOrvImagePreview->SetDisplayText(slider->GetName() + QLatin1Char(' ') + QString::number(shown) + unit);
            }
        } else {
            frameSkip -= 3.5;
        }
        if (last)
            break;
    }
    restoreEngine();
}
