// The values of the operator pages: edits carried into the current preset's
// parameter groups, the blend modes of the layer rows with the row icons,
// resetting and appending rows, binding a preset, and the page buttons (the
// blend-mode browser, the geometry clipboard and the texture choice).

#include "app/postprocessing/orvpostprocessingdockwidget.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_SpinBox.h"
#include "app/frame/guistyle.h"
#include "helper/options.h"
#include "app/frame/orvalgorithmbrowser.h"
#include "app/frame/orvdialogs.h"
#include "app/frame/orvslider.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvoperatorlists.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "app/postprocessing/postprocessingdockhost.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QIcon>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace
{
// The blend modes in combo order: a null text separates two groups.
struct SBlendMode
{
    // Stored as the combo item's user data and kept in the operator's first value. The -1 of a
    // separator entry is not read, because its text is null.
    int number;
    const char *text;
};
// The numbers do not follow the row order, and separators take up rows of their own:
// "Durchschnitt" is row 3 with number 4, row 4 is a separator, and "Multiplizieren" is row 5 with
// number 3. Go from row to number through the item data. The first entry has to stay the neutral
// one, because resetOperator selects row 0.
constexpr SBlendMode kBlendModes[] = {
    {0, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Normal")},
    {1, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Aufhellen")},
    {2, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Abdunkeln")},
    {4, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Durchschnitt")},
    {-1, nullptr},
    {3, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Multiplizieren")},
    {5, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Länge")},
    {6, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Doppelte Stärke")},
    {26, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Kubisch")},
    {27, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Euklidisch")},
    {30, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Überblenden")},
    {-1, nullptr},
    {7, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Differenz")},
    {8, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Negation")},
    {10, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Ausschluss")},
    {31, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Invers Addieren")},
    {-1, nullptr},
    {9, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Negativ Multiplizieren")},
    {12, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Weiches Licht")},
    {13, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Hartes Licht")},
    {18, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Lineares Licht")},
    {19, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Strahlendes Licht")},
    {20, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Lichtpunkt")},
    {-1, nullptr},
    {14, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Farbig abwedeln")},
    {15, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Farbig nachbelichten")},
    {16, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Linear abwedeln")},
    {17, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Linear nachbelichten")},
    {-1, nullptr},
    {22, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Reflektieren")},
    {23, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Leuchten")},
    {28, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Farbe expandieren")},
    {29, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Farbe komprimieren")},
    {21, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Harte Mischung")},
    {-1, nullptr},
    {11, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Quadratische Division")},
    {24, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Phoenix")},
    {25, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Division")},
    {-1, nullptr},
    {32, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Schatten dominieren")},
    {33, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Mitteltöne dominieren")},
    {34, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Lichter dominieren")},
    {35, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Graustufen dominieren")},
    {36, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Farben dominieren")},
    {-1, nullptr},
    {37, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Rotkanal")},
    {38, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Grünkanal")},
    {39, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode Blaukanal")},
    {-1, nullptr},
    {40, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode kein Rotkanal")},
    {41, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode kein Grünkanal")},
    {42, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blendmode kein Blaukanal")},
};

// A missing row counts as unchecked, so callers can pass item(row) without testing it first.
bool ChosenRowChecked(const QListWidgetItem *item)
{
    return item && item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

// Finds a signal's sender among the widgets of one kind by comparing addresses. The position it
// returns is the k that GroupOfWidget takes to find the matching parameter group; -1 means the
// widget is of another kind or belongs to another page.
template <typename T>
int IndexIn(const QVarLengthArray<T *, 256> &array, const QObject *widget)
{
    for (int k = 0; k < array.size(); ++k)
        if (array[k] == widget)
            return k;
    return -1;
}

// Blocks in a modal dialog until it is closed, then reports whether Yes was clicked.
bool AskDockQuestion(QWidget *parent, const QString &title, const QString &text)
{
    OrvMessageBox box(parent, QMessageBox::Question, title, text, OrvPostProcessingDockWidget::tr("Ja"),
                      OrvPostProcessingDockWidget::tr("Nein"));
    box.setStyleSheet(QStringLiteral("QPushButton{min-width:50px; min-height: 20px}"));
    box.exec();
    return box.YesClicked();
}

// Without an options instance the answer is false, the same as for full-size results.
bool UsesPreviewBuffers()
{
    const COptions *options = COptions::getInstancePtr();
    return options && options->m_bUsePreviewBuffers;
}
} // namespace

// ---- the layer rows -------------------------------------------------------------------------

void OrvPostProcessingDockWidget::FillLayerEffectComboBox(GUI::CComboBox *comboBox)
{
    if (!comboBox)
        return;
    // The user data carries the mode number that parameterValueChanged reads back with
    // currentData. tr() finds the texts because the table marks them with this class's name as
    // translation context.
    for (const SBlendMode &mode : kBlendModes) {
        if (!mode.text)
            comboBox->insertSeparator(comboBox->count());
        else
            comboBox->addItem(QIcon(), tr(mode.text), mode.number);
    }
}

QString OrvPostProcessingDockWidget::LayerIconName(int index)
{
    // Even indices give the normal icon and odd ones the lighten icon; 2 and 3 add the selective
    // mark. A negative index gives an empty name, which setOperatorLayerIcon turns into an empty
    // icon, and anything above 3 gives the impossible icon.
    switch (index) {
    case 0:
        return QStringLiteral("Layer_00_normal");
    case 1:
        return QStringLiteral("Layer_01_lighten");
    case 2:
        return QStringLiteral("Layer_00_normal+selective");
    case 3:
        return QStringLiteral("Layer_01_lighten+selective");
    default:
        return index < 0 ? QString() : QStringLiteral("Layer_xx_impossible");
    }
}

void OrvPostProcessingDockWidget::setOperatorLayerIcon(QListWidgetItem *item, int index)
{
    if (!item)
        return;
    // Runs parallel to the names for indices 0 to 3 in LayerIconName, so both have to change
    // together. Index 3, for example, pairs "Layer_01_lighten+selective" with "aktiv".
    static const char *const words[] = {"normal", "aktiv", "normal", "aktiv"};
    const QString name = LayerIconName(index);
    const QString word = index < 0    ? QString()
                         : index <= 3 ? QString::fromLatin1(words[index])
                                      : QStringLiteral("nicht verfügbar");
    item->setData(Qt::DecorationRole, name.isEmpty() ? QIcon() : QIcon::fromTheme(name, QIcon()));
    // The row's user data is the operator id. An id that matches no template leaves the kernel
    // name empty, and the tooltip then has no operator-specific part in its key.
    const int operatorIndex = FindOperatorListItemIdx(item->data(Qt::UserRole).toUInt());
    const QVector<SOperator> &templates = m_OperatorDefinitions.OperatorTemplates();
    const QString kernel = operatorIndex >= 0 && operatorIndex < templates.size()
                               ? templates[operatorIndex].strKernel
                               : QString();
    // The translation key is put together at run time from the kernel name, so a renamed kernel
    // needs a renamed key. Where no translation exists, translate() returns the key itself and the
    // tooltip shows it. The byte array is a named local so that constData() stays valid during the
    // call.
    const QByteArray id = (QStringLiteral("tooltip ") + kernel).toUtf8();
    item->setData(Qt::ToolTipRole,
                  GUI::RichToolTip(tr("Layer Effekt: ") + word + QStringLiteral("<br/><br/>") +
                                   QCoreApplication::translate(COperatorDefinitions::kTranslationContext,
                                                               id.constData())));
}

void OrvPostProcessingDockWidget::updateAllLayerIcons()
{
    if (!m_pChosenFilterList)
        return;
    // Setting an icon or tooltip makes the list emit itemChanged, the same signal a click on a
    // check box gives. Blocking it keeps a mere redraw from looking like a user's edit; the view
    // still repaints, since the model's own signals are not blocked.
    const QSignalBlocker blocker(m_pChosenFilterList);
    // Relies on row i of the list standing for operator i of the preset.
    for (int i = 0; i < m_pChosenFilterList->count(); ++i)
        if (m_pPostProcessing)
            setOperatorLayerIcon(m_pChosenFilterList->item(i), m_pPostProcessing->GetLayerIconIndex(i));
}

// ---- edits -------------------------------------------------------------------------------

void OrvPostProcessingDockWidget::parameterValueChanged()
{
    // Identifies the edited widget by sender(), looks up its parameter group in the operator of
    // the current row, and copies the widget's values there. It tries sliders first, then the
    // point, line, spline and colour pickers, then the layer rows, and geometries last. A widget
    // found in none of them, or one without a group, ends the method with nothing stored or
    // recomputed.
    if (!m_pChosenFilterList || m_pChosenFilterList->count() == 0 || !m_pPostProcessing)
        return;
    const int row = m_pChosenFilterList->currentRow();
    // A row whose operator has no page gives a negative page. The second test guards the moment
    // when the list is longer than the preset's operators.
    const int page = PageOfRow(row);
    if (page < 0 || row >= m_pPostProcessing->m_Operators.size())
        return;
    const SParameterSet &set = m_ParameterSets[page];
    SOperator &op = m_pPostProcessing->m_Operators[row];
    // Null when the method is called directly and not from a signal, so such a call has no effect.
    const QObject *widget = sender();
    if (!widget)
        return;
    // The values of an unchecked row are still stored, but they neither mark the preset as changed
    // nor start a recomputation.
    const bool checked = ChosenRowChecked(m_pChosenFilterList->item(row));

    bool changed = false;
    bool layerRow = false;
    int k = -1;
    if ((k = IndexIn(set.Sliders, widget)) >= 0) {
        const int g = GroupOfWidget(op, eSLIDER, k);
        if (g < 0)
            return;
        float *values = op.Parameters[static_cast<size_t>(g)].pfValues;
        const float value = set.Sliders[k]->GetValueF();
        // Smaller differences count as rounding noise and do not mark the preset as changed. The
        // value is stored either way, and it has to be compared before it is overwritten.
        changed = std::fabs(value - values[0]) >= 0.0002f;
        values[0] = value;
    } else {
        // Pickers, in the order of their group kinds.
        const struct
        {
            const QVarLengthArray<OrvPositionPicker *, 256> *pickers;
            uint32_t type;
            // How many leading values decide whether the preset counts as changed: x and y for a
            // point, two points for a line, six points for a spline, and for a colour two values
            // followed by the three colour values.
            int compared;
        } kinds[] = {{&set.PositionPickers, ePOS, 2},   {&set.LinePickers, eLINE, 4},
                     {&set.SplinePickers, eSPLINE, 12}, {&set.ColorPickers, eCOLOR, 5}};
        bool found = false;
        for (const auto &kind : kinds) {
            if ((k = IndexIn(*kind.pickers, widget)) < 0)
                continue;
            found = true;
            const int g = GroupOfWidget(op, kind.type, k);
            if (g < 0)
                return;
            // The picker fills a separate array so that the old values are still there to compare
            // against.
            float fresh[SParameter::kValueCount];
            (*kind.pickers)[k]->GetValues(fresh);
            float *values = op.Parameters[static_cast<size_t>(g)].pfValues;
            for (int i = 0; i < kind.compared; ++i)
                changed = changed || fresh[i] != values[i];
            // The whole array is copied, beyond the compared part too, so the operator holds what
            // the picker reported even where a difference does not count as a change.
            std::copy(fresh, fresh + SParameter::kValueCount, values);
            break;
        }
        if (!found) {
            // A layer row consists of a combo box and an opacity box at the same index, sharing
            // one parameter group. Whichever of the two sent the signal gives the same k.
            k = IndexIn(set.ComboBoxes, widget);
            if (k < 0)
                k = IndexIn(set.OpacitySpinBoxes, widget);
            if (k >= 0 && k < set.ComboBoxes.size() && k < set.OpacitySpinBoxes.size()) {
                found = true;
                const int g = GroupOfWidget(op, eCOMBO, k);
                if (g < 0)
                    return;
                GUI::CComboBox *combo = set.ComboBoxes[k];
                // Both values are read again whichever widget was edited. Choosing "Durchschnitt"
                // with the opacity at 80 stores 4 and 80: the mode number, not the combo row 3,
                // and the opacity as the box shows it.
                const float mode = static_cast<float>(combo->currentData(Qt::UserRole).toInt());
                const float opacity = static_cast<float>(set.OpacitySpinBoxes[k]->value());
                float *values = op.Parameters[static_cast<size_t>(g)].pfValues;
                changed = std::fabs(mode - values[0]) >= 0.002f || std::fabs(opacity - values[1]) >= 0.001f;
                values[0] = mode;
                values[1] = opacity;
                layerRow = true;
            }
        }
        if (!found) {
            // The last kind tried, so a sender that is not found here belongs to no parameter
            // widget of this page.
            if ((k = IndexIn(set.GeometryPickers, widget)) < 0)
                return;
            const int g = GroupOfWidget(op, eGEO, k);
            if (g < 0)
                return;
            float fresh[SParameter::kValueCount];
            set.GeometryPickers[k]->GetValues(fresh);
            float *values = op.Parameters[static_cast<size_t>(g)].pfValues;
            // All values are compared, because the shapes fill the entire array.
            for (int i = 0; i < SParameter::kValueCount; ++i)
                changed = changed || fresh[i] != values[i];
            std::copy(fresh, fresh + SParameter::kValueCount, values);
        }
    }
    // Set before the recomputation below, so that the preset is already marked when
    // UpdatePostProcessing runs.
    if (changed && checked)
        m_pPostProcessing->m_bParametersChanged = true;
    // A blend mode can change the icon of its row. This also happens for unchecked rows, and it
    // covers the full list rather than the edited row alone.
    if (layerRow)
        updateAllLayerIcons();
    // Does not depend on the changed flag: an edit within the tolerances still recomputes the
    // result.
    if (checked)
        UpdatePostProcessing(false, false);
}

void OrvPostProcessingDockWidget::opactiySpinBoxValueChanged()
{
    // In calculating mode 1 a value change from this box is not carried into the operator.
    if (MP_UI_GetIsCalculatingMode() == 1)
        return;
    // sender() still names the spin box here, because the call happens inside the slot that its
    // signal started. Calling this later, for example from a timer, would lose the sender and with
    // it the edit.
    parameterValueChanged();
}

// Writes the defaults straight into the operator's parameter groups and brings the widgets in line
// with them, so the result is computed once at the end and not once per widget.
void OrvPostProcessingDockWidget::resetOperator(QListWidgetItem *item)
{
    if (!item || !m_pChosenFilterList || !m_pPostProcessing)
        return;
    const int row = m_pChosenFilterList->row(item);
    const int page = PageOfRow(row);
    if (page < 0 || row >= m_pPostProcessing->m_Operators.size())
        return;
    const SParameterSet &set = m_ParameterSets[page];
    SOperator &op = m_pPostProcessing->m_Operators[row];
    // Gives the value array behind the k-th widget of a kind, or null where the operator has no
    // such group. The loops below then skip that widget and leave it as it is.
    auto values = [&op](uint32_t type, int k) -> float * {
        const int g = GroupOfWidget(op, type, k);
        return g < 0 ? nullptr : op.Parameters[static_cast<size_t>(g)].pfValues;
    };

    for (int k = 0; k < set.Sliders.size(); ++k) {
        if (float *v = values(eSLIDER, k)) {
            v[0] = set.Sliders[k]->GetCenterValueF();
            set.Sliders[k]->SetResetToValueF(v[0]);
        }
    }
    const struct
    {
        const QVarLengthArray<OrvPositionPicker *, 256> *pickers;
        uint32_t type;
        // How many points are passed to the picker one by one. Point i sits at v[2i] and v[2i +
        // 1], so the second point of a line comes from v[2] and v[3], and the 128 geometry points
        // cover v[0] to v[255].
        unsigned points;
    } kinds[] = {{&set.PositionPickers, ePOS, 1},
                 {&set.LinePickers, eLINE, 2},
                 {&set.SplinePickers, eSPLINE, 6},
                 {&set.ColorPickers, eCOLOR, 0},
                 {&set.GeometryPickers, eGEO, 128}};
    for (const auto &kind : kinds) {
        for (int k = 0; k < kind.pickers->size(); ++k) {
            float *v = values(kind.type, k);
            if (!v)
                continue;
            OrvPositionPicker *picker = (*kind.pickers)[k];
            // Fills the operator's own array, so the parameter is already reset when the picker is
            // redrawn from the same numbers.
            picker->GetDefaultValues(v);
            // The three values after the first pair are the colour, which SetPos does not cover.
            if (kind.type == eCOLOR)
                picker->SetColor(v[2], v[3], v[4]);
            for (unsigned i = 0; i < kind.points; ++i)
                picker->SetPos(v[2 * i], v[2 * i + 1], i);
            if (kind.type == eSPLINE)
                picker->RefreshComboBox();
            // Comes after all points and colours are set, so the picker is drawn once with the
            // complete defaults.
            picker->UpdateDisplay();
        }
    }
    for (int k = 0; k < set.ComboBoxes.size() && k < set.OpacitySpinBoxes.size(); ++k) {
        float *v = values(eCOMBO, k);
        if (!v)
            continue;
        GUI::CComboBox *combo = set.ComboBoxes[k];
        QDoubleSpinBox *opacity = set.OpacitySpinBoxes[k];
        {
            // Without the blockers each of the two calls would send its change signal, and a slot
            // would see the new mode together with the old opacity.
            const QSignalBlocker comboBlocker(combo);
            const QSignalBlocker spinBlocker(opacity);
            combo->setCurrentIndex(0);
            opacity->setValue(100.0);
        }
        // Read back from the widgets instead of written as constants: the mode is the number
        // stored at row 0, and the opacity is whatever the spin box accepted within its range.
        v[0] = static_cast<float>(combo->itemData(0, Qt::UserRole).toInt());
        v[1] = static_cast<float>(opacity->value());
    }
    if (ChosenRowChecked(item))
        UpdatePostProcessing(true, false);
    updateAllLayerIcons();
    updateListHeader();
}

// Appends a checked copy of an item to the chosen list and returns it, or null when there is
// nothing to copy or no list. The list owns the returned row, so the caller must not delete it.
QListWidgetItem *OrvPostProcessingDockWidget::addOperator(QListWidgetItem *item, bool select)
{
    if (!item || !m_pChosenFilterList)
        return nullptr;
    // The copy takes over the item's data but not its membership in a list, so the source can stay
    // in the available list or live on the stack.
    auto *row = new QListWidgetItem(*item);
    // Set before the row joins the list, so no itemChanged is sent for it. A caller who wants an
    // unchecked row has to clear the mark afterwards.
    row->setData(Qt::CheckStateRole, Qt::Checked);
    m_pChosenFilterList->addItem(row);
    if (select) {
        // The new row is the last one, hence count - 1.
        selectOperator(m_pChosenFilterList->count() - 1);
        if (m_pExpertModeButton && m_pExpertModeButton->isChecked() && m_pParameterStack)
            m_pParameterStack->setVisible(m_pChosenFilterList->count() > 0);
    }
    // Needs m_pPostProcessing to hold the new row's operator already, as the icon index is asked
    // for by row number.
    updateAllLayerIcons();
    return row;
}

// Binds a preset and rebuilds the chosen list from its operators. Null is allowed: the list is
// emptied and the dock is left without a preset.
void OrvPostProcessingDockWidget::SetCurrentPostProcessing(CPostProcessing *postProcessing)
{
    m_strTitle.clear();
    SetHighlighted(false);
    // Has to come before the rows are added, because addOperator refreshes the icons from this
    // pointer.
    m_pPostProcessing = postProcessing;
    // The bound preset carries the panel's grey filter and film look.
    if (postProcessing) {
        postProcessing->SetGreyScaleColor(GetGreyScaleColorValue());
        postProcessing->SetGreyScaleSaturation(GetGreyScaleSaturationValue());
        postProcessing->SetFilmTyp(GetFilmType());
    }
    // The point-of-interest picker shows the photo in its own proportions;
    // it is drawn again only when a new series changed them.
    if (m_pPOIPositionPicker && m_pPOIPositionPicker->m_pLabel) {
        const QSize before = m_pPOIPositionPicker->m_pLabel->size();
        m_pPOIPositionPicker->UpdateExposureSeries();
        if (m_pPOIPositionPicker->m_pLabel->size() != before)
            m_pPOIPositionPicker->UpdateDisplay();
    }
    if (!m_pChosenFilterList)
        return;

    {
        // Emptying the list moves no page and must not reach the preset.
        const QSignalBlocker blocker(m_pChosenFilterList);
        m_pChosenFilterList->clear();
    }
    if (postProcessing) {
        QVector<SOperator> &operators = postProcessing->m_Operators;
        for (int i = 0; i < operators.size(); ++i) {
            // The id links a stored operator to its entry in the available list.
            QListWidgetItem *available = FindOperatorListItem(operators[i].uiID);
            // An operator no page declares still gets its row, so that row r
            // stays operator r; it has no page to edit.
            QListWidgetItem stranger;
            if (!available) {
                // The kernel name stands in when the operator has no display name, so the row is
                // not left blank.
                stranger.setData(Qt::DisplayRole, operators[i].strDisplayName.isEmpty() ? operators[i].strKernel
                                                                                       : operators[i].strDisplayName);
                // Stored as an unsigned number because setOperatorLayerIcon reads the role back
                // with toUInt().
                stranger.setData(Qt::UserRole, static_cast<uint>(operators[i].uiID));
                // Pointing to a local is enough, since addOperator copies the item before this
                // pass of the loop ends.
                available = &stranger;
            }
            // Selecting just the last row avoids a page change for each operator; with three
            // operators this happens at i = 2.
            addOperator(available, i == operators.size() - 1);
        }
        // A second pass, because addOperator checks each row it appends. It takes over the row's
        // text as the operator's name and unchecks the rows of inactive operators.
        for (int j = 0; j < m_pChosenFilterList->count() && j < operators.size(); ++j) {
            QListWidgetItem *row = m_pChosenFilterList->item(j);
            operators[j].strDisplayName = row->text();
            if (!operators[j].bActive) {
                // Unchecking here mirrors what the preset already says, so it must not arrive as a
                // user switching the operator off.
                const QSignalBlocker blocker(m_pChosenFilterList);
                row->setData(Qt::CheckStateRole, Qt::Unchecked);
            }
        }
        for (const SParameterSet &set : m_ParameterSets) {
            // These four picker kinds are given the current series and the bound preset on all
            // pages, not just on the page in view. Colour pickers are not among them.
            for (const auto *pickers : {&set.PositionPickers, &set.LinePickers, &set.SplinePickers,
                                        &set.GeometryPickers}) {
                for (OrvPositionPicker *picker : *pickers) {
                    picker->UpdateExposureSeries();
                    picker->SetPostProcessing(postProcessing);
                }
            }
        }
    }
    selectOperator(0);
    updateListHeader();
}

// ---- the page buttons ----------------------------------------------------------------------

void OrvPostProcessingDockWidget::textureButtonPressed()
{
    if (!m_pChosenFilterList || !m_pChosenFilterList->currentItem())
        return;
    const int page = PageOfRow(m_pChosenFilterList->currentRow());
    if (page < 0)
        return;
    const SParameterSet &set = m_ParameterSets[page];
    int k = -1;
    // The button's index is also the index of the slider that holds the texture number, so both
    // arrays have to be filled in the same order.
    for (int i = 0; i < set.TextureButtons.size(); ++i)
        if (set.TextureButtons[i] == sender())
            k = i;
    if (k < 0 || k >= set.Sliders.size() || !m_fnShowTextureSelector)
        return;
    OrvSlider *slider = set.Sliders[k];
    const int chosen = m_fnShowTextureSelector(slider);
    // Closing the selector answers the slider's own value: setting it again
    // would only recompute the same picture.
    if (chosen < 0 || chosen == slider->GetValueInt())
        return;
    // The number goes into the slider first and the signal follows, so a slot reading the slider
    // sees the new texture. As the slider emits it, sender() in that slot is the slider, not the
    // button.
    slider->SetValueInt(chosen);
    emit slider->valueUpdated();
}

// Steps the page's first combo box through its modes, keeps an 8-bit copy of each result as a
// tile, lets the user pick one in the browser, and then selects the picked row or the former one.
void OrvPostProcessingDockWidget::layermodeTypBrowserButtonClicked()
{
    if (!m_pChosenFilterList || m_pChosenFilterList->count() == 0)
        return;
    const int page = PageOfRow(m_pChosenFilterList->currentRow());
    if (page < 0 || m_ParameterSets[page].ComboBoxes.isEmpty())
        return;
    GUI::CComboBox *combo = m_ParameterSets[page].ComboBoxes[0];

    // Remembered because the tiles are made from preview-size results; the mode is compared with
    // this value again at the end.
    const bool previewBefore = UsesPreviewBuffers();
    StopPresetPreviews();
    if (!previewBefore)
        TogglePreviewModeButton();

    const int rows = combo->count();
    // The loop below moves the combo box, so the user's row has to be saved first.
    const int current = combo->currentIndex();
    MP_UI_SetShowPreviewGenerationMode(1);
    MP_UI_SetPreviewGenerationProgressTime(0.0f);
    const double start = MP_UI_GetActualTime();

    // The main window's browser, which carries the browser's shortcuts and
    // which a new project closes; a dock without that window uses its own.
    std::unique_ptr<OrvAlgorithmBrowser> ownBrowser;
    OrvAlgorithmBrowser *shared =
        window() ? window()->findChild<OrvAlgorithmBrowser *>(QStringLiteral("Orvalgorithmbrowser"),
                                                              Qt::FindDirectChildrenOnly)
                 : nullptr;
    if (!shared)
        ownBrowser = std::make_unique<OrvAlgorithmBrowser>(this);
    OrvAlgorithmBrowser &browser = shared ? *shared : *ownBrowser;
    // Stays -1 when the current mode yields no tile, so a mark from an earlier use does not
    // remain.
    browser.m_iMarkedIndex = -1;
    // The browser is handed bare pointers into these buffers, so they have to live until exec()
    // returns. Growing the vector moves the owners, not the pixels, and the pointers stay valid.
    std::vector<std::unique_ptr<unsigned char[]>> tiles;
    // Tile numbers and combo rows drift apart because separators and modes without a result are
    // skipped. If each mode gives a result, tile 3 is row 3, but tile 4 is row 5, as row 4 is a
    // separator.
    std::vector<int> rowOfTile;
    QStringList names;
    for (int j = 0; j < rows && static_cast<int>(tiles.size()) < AlgorithmBrowser::kMaxTiles; ++j) {
        MP_UI_SetPreviewGenerationProgress(static_cast<float>(j + 1) / static_cast<float>(rows));
        // Separators have no text and therefore get no tile.
        if (combo->itemText(j).isEmpty())
            continue;
        // The signals are deliberately left unblocked: the change of row has to reach the slots
        // before the result buffer is read below.
        combo->setCurrentIndex(j);
        MP_UI_SetPreviewGenerationProgressTime(static_cast<float>(MP_UI_CalcTimeDifference(start)));
        int width = 0, height = 0;
        IPostProcessingDockHost *host = PostProcessingDockHost::Host();
        const unsigned short *result = host ? host->GetActualResultBuffer(&width, &height) : nullptr;
        // Without a result there is no picture to show for the mode.
        if (!result || width <= 0 || height <= 0)
            continue;
        const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
        // Keeps pixels * 3 from wrapping around, which would allocate too small a buffer for the
        // copy.
        if (pixels > std::numeric_limits<size_t>::max() / 3)
            continue;
        // Three values per pixel. A failed allocation gives null here instead of an exception.
        std::unique_ptr<unsigned char[]> tile(new (std::nothrow) unsigned char[pixels * 3]);
        // Keeps the high byte of each 16-bit value: 65535 becomes 255, 256 becomes 1, and 255
        // becomes 0.
        if (tile)
            for (size_t i = 0; i < pixels * 3; ++i)
                tile[i] = static_cast<unsigned char>(result[i] >> 8);
        const int t = static_cast<int>(tiles.size());
        // A tile that could not be held keeps its place and name; the browser
        // shows nothing for it.
        browser.SetImageBufferPointer(tile.get(), t, width, height);
        names << combo->itemText(j);
        // Translates the saved combo row into the tile number the browser works with.
        if (j == current)
            browser.m_iMarkedIndex = t;
        // Names, rows and tiles grow together, one entry each per tile, so a single index fits all
        // three.
        rowOfTile.push_back(j);
        tiles.push_back(std::move(tile));
    }
    MP_UI_SetShowPreviewGenerationMode(0);
    std::printf("Create Images: %lld ms\n", static_cast<long long>(MP_UI_CalcTimeDifference(start)));
    std::fflush(stdout);
    StopPresetPreviews();
    browser.m_iNumImages = static_cast<int>(tiles.size());
    browser.m_NameList = names;
    browser.exec();
    const int selected = browser.m_iSelectedIndex;
    tiles.clear();

    // For this answer the method ends before the row and the preview mode are put back.
    if (selected == -2)
        return;
    // Any other answer outside the tiles keeps the row that was current before the loop.
    const int row = selected >= 0 && selected < static_cast<int>(rowOfTile.size()) ? rowOfTile[static_cast<size_t>(selected)]
                                                                                  : current;
    combo->setCurrentIndex(row);
    // If the preview mode is the same as at the start, the chosen row is recomputed here;
    // otherwise the mode is switched back.
    if (UsesPreviewBuffers() == previewBefore)
        UpdatePostProcessing(true, true);
    else
        TogglePreviewModeButton();
}

void OrvPostProcessingDockWidget::geometryButtonPressed()
{
    if (!m_pChosenFilterList || !m_pChosenFilterList->currentItem())
        return;
    const int page = PageOfRow(m_pChosenFilterList->currentRow());
    if (page < 0)
        return;
    const SParameterSet &set = m_ParameterSets[page];
    const QObject *button = sender();
    int k = -1;
    enum
    {
        eEdit,
        eCopy,
        ePaste,
        eClear
    } kind = eEdit;
    // Each of the four button arrays runs parallel to GeometryPickers, so the index found in any
    // of them also picks the geometry.
    if ((k = IndexIn(set.GeometryEditButtons, button)) >= 0)
        kind = eEdit;
    else if ((k = IndexIn(set.GeometryCopyButtons, button)) >= 0)
        kind = eCopy;
    else if ((k = IndexIn(set.GeometryPasteButtons, button)) >= 0)
        kind = ePaste;
    else if ((k = IndexIn(set.GeometryClearButtons, button)) >= 0)
        kind = eClear;
    if (k < 0 || k >= set.GeometryPickers.size())
        return;
    OrvPositionPicker *picker = set.GeometryPickers[k];
    std::printf("corresponding GeometryPicker found\n");
    std::fflush(stdout);

    switch (kind) {
    case eEdit: {
        if (!m_fnShowGeometryPainter)
            return;
        // The editor shows the preview-size result; the mode it found is
        // restored when the editor was closed by the user.
        const bool previewBefore = UsesPreviewBuffers();
        if (!previewBefore)
            TogglePreviewModeButton();
        const QListWidgetItem *item = m_pChosenFilterList->currentItem();
        const QString caption = item ? item->text() : QString();
        // On a false answer the method returns without touching the preview mode or the icons.
        if (!m_fnShowGeometryPainter(picker, caption))
            return;
        // Compared again rather than assumed, since the mode may have been switched while the
        // editor was open.
        if (UsesPreviewBuffers() != previewBefore)
            TogglePreviewModeButton();
        updateAllLayerIcons();
        break;
    }
    case eCopy:
        // The clipboard belongs to the dock and not to a page, so after one copy the shapes can be
        // pasted on all pages.
        for (const SParameterSet &other : m_ParameterSets)
            for (QPushButton *paste : other.GeometryPasteButtons)
                paste->setEnabled(true);
        // Each of the 32 shapes takes eight consecutive floats, 256 in total; shape 3 starts at
        // offset 24. The paste below has to use the same layout.
        for (unsigned shape = 0; shape < 32; ++shape) {
            float *v = m_fGeometryClipboard + shape * 8;
            picker->GetGeometry(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], shape);
        }
        break;
    case ePaste:
        if (OrvOptionsWindow::SafetyPromptsWanted() &&
            !AskDockQuestion(this, tr("Geometrien einfügen"),
                             tr("Sollen alle Geometrien aus dem Zwischenspeicher eingefügt werden?")))
            return;
        for (unsigned shape = 0; shape < 32; ++shape) {
            const float *v = m_fGeometryClipboard + shape * 8;
            picker->SetGeometry(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], shape);
        }
        // One update after the loop, so that listeners see the full set of shapes instead of 32
        // intermediate states.
        picker->ForceValueUpdate();
        updateAllLayerIcons();
        break;
    case eClear:
        // With the prompts switched off the second operand is not evaluated, so no dialog opens.
        if (!OrvOptionsWindow::SafetyPromptsWanted() ||
            AskDockQuestion(this, tr("Alle Geometrien löschen"),
                            tr("Sollen alle Geometrien für diesen Effekt entfernt werden?"))) {
            picker->ResetToDefaultValues(true);
            picker->ForceValueUpdate();
        }
        updateAllLayerIcons();
        break;
    }
}
