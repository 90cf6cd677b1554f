// The composite and texture pages of the mask panel: a picture button, the
// parameter sliders of the mask's record and the defaults button, and the
// composite picture's loading and removal.

#include "app/frame/GUI_PushButton.h"
#include "app/frame/GUI_Slider.h"
#include "app/localedit/SePa_MaskControls.h"
#include "app/localedit/SePa_Selector.h"
#include "app/localedit/SelectivePainter.h"
#include "engine/core/MP_calc_speffects.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QHBoxLayout>

#include <cstdio>

// Builds one parameter slider, appends it to the page's layout and returns it unconnected; the
// calling page method connects it. The reset value comes from the matching default function of
// SSePa_MaskParam, so slider and mask record take their defaults from the same class.
GUI::CSlider *CSePa_MaskControls::CreatePageSlider(QBoxLayout *layout, const QString &label, const char *tooltip,
                                                   float reset)
{
    auto *slider = new GUI::CSlider(this, label, tr("-"), tr("+"));
    slider->SetStyleSheet(QStringLiteral("stop:0 #3f3f3f, stop:1 #bfbfbf"));
    slider->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    // The tooltip arrives as an untranslated key and is translated here. Callers wrap the literal
    // in QT_TR_NOOP so that the translation tools can find it, since they can't see a string
    // behind the variable.
    slider->setToolTip(SePa_Tooltip(tr(tooltip)));
    slider->SetResetValueFloat(reset);
    layout->addWidget(slider);
    return slider;
}

// Builds the composite page from top to bottom; the order of the calls is the order on screen. The
// sliders are connected only after all five exist, so nothing that happens while they are set up
// can reach a slot that writes to the selected mask's record.
void CSePa_MaskControls::CreateCompositeControls(QBoxLayout *layout)
{
    m_pCOM_Thumbnail = new CSePa_Thumbnail(true, this);
    m_pCOM_Thumbnail->SetFixedSize(Helper::CSize(165, 123));
    m_pCOM_Thumbnail->setToolTip(SePa_Tooltip(tr("tooltip Selective Painter Window Composite Image Selector")));
    layout->addWidget(m_pCOM_Thumbnail, 0, Qt::AlignHCenter);
    connect(m_pCOM_Thumbnail, &QPushButton::clicked, this, &CSePa_MaskControls::COM_OnImageClicked);

    auto *row = new QHBoxLayout();
    // Both toggles differ only in icon and tooltip. They are checkable, so the button itself holds
    // the on/off state, and the slots read it back with isChecked().
    auto toggle = [this](const char *icon, const char *tooltip) {
        auto *button = new GUI::CPushButton(this);
        button->setFixedSize(30, 30);
        button->setCheckable(true);
        button->setChecked(false);
        button->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
        button->setToolTip(SePa_Tooltip(tr(tooltip)));
        return button;
    };
    m_pCOM_TilingButton = toggle("SP_Tiling", QT_TR_NOOP("tooltip Selective Painter Window Composite Image Tiling"));
    m_pCOM_AutoAspectButton = toggle("SP_AspectLock", QT_TR_NOOP("tooltip Selective Painter Window Composite Image Auto Aspect"));
    row->addStretch(1);
    row->addWidget(m_pCOM_TilingButton);
    row->addWidget(m_pCOM_AutoAspectButton);
    row->addStretch(1);
    // The row was created without a parent; addLayout hands it to the page's layout, which then
    // owns it.
    layout->addLayout(row);
    // Qt emits clicked for a user's click but not for a plain setChecked() call, and by then the
    // checked state has already flipped, so the slot reads the new state.
    connect(m_pCOM_TilingButton, &QPushButton::clicked, this, &CSePa_MaskControls::COM_OnTiling);
    connect(m_pCOM_AutoAspectButton, &QPushButton::clicked, this, &CSePa_MaskControls::COM_OnAutoAspect);

    m_pCOM_AspectSlider = CreatePageSlider(layout, tr("Aspect"), QT_TR_NOOP("tooltip Selective Painter Window Composite Image Aspect"),
                                           SSePa_MaskParam::sCOM_DefaultAspectRel());
    m_pCOM_ZoomSlider = CreatePageSlider(layout, tr("Zoom"), QT_TR_NOOP("tooltip Selective Painter Window Composite Image Zoom"),
                                         SSePa_MaskParam::sCOM_DefaultZoomRel());
    m_pCOM_ScrollHSlider =
        CreatePageSlider(layout, tr("Scroll horizontal"), QT_TR_NOOP("tooltip Selective Painter Window Composite Image Scroll Horizontal"),
                         SSePa_MaskParam::sCOM_DefaultScrollHRel());
    m_pCOM_ScrollVSlider =
        CreatePageSlider(layout, tr("Scroll vertical"), QT_TR_NOOP("tooltip Selective Painter Window Composite Image Scroll Vertical"),
                         SSePa_MaskParam::sCOM_DefaultScrollVRel());
    m_pCOM_LuminanceSlider =
        CreatePageSlider(layout, tr("Luminance"), QT_TR_NOOP("tooltip Selective Painter Window Composite Image Luminance"),
                         SSePa_MaskParam::sCOM_DefaultLuminanceRel());
    connect(m_pCOM_AspectSlider, &GUI::CSlider::SigValueChanged, this, &CSePa_MaskControls::COM_OnAspect);
    connect(m_pCOM_ZoomSlider, &GUI::CSlider::SigValueChanged, this, &CSePa_MaskControls::COM_OnZoom);
    connect(m_pCOM_ScrollHSlider, &GUI::CSlider::SigValueChanged, this, &CSePa_MaskControls::COM_OnScrollH);
    connect(m_pCOM_ScrollVSlider, &GUI::CSlider::SigValueChanged, this, &CSePa_MaskControls::COM_OnScrollV);
    connect(m_pCOM_LuminanceSlider, &GUI::CSlider::SigValueChanged, this, &CSePa_MaskControls::COM_OnLuminance);
    // Has to come last, as the defaults button goes below whatever the layout already holds.
    CreateCommonControls(layout, &m_pCOM_DefaultsButton);
}

// Builds the texture page in the same way as the composite page: picture button, sliders,
// connections, defaults button. It has no toggles; all seven parameters besides the texture itself
// are sliders.
void CSePa_MaskControls::CreateTextureControls(QBoxLayout *layout)
{
    m_pTXT_Thumbnail = new CSePa_Thumbnail(true, this);
    m_pTXT_Thumbnail->SetFixedSize(Helper::CSize(123, 123));
    m_pTXT_Thumbnail->setToolTip(SePa_Tooltip(tr("tooltip Selective Painter Window Texture Selector")));
    layout->addWidget(m_pTXT_Thumbnail, 0, Qt::AlignHCenter);
    connect(m_pTXT_Thumbnail, &QPushButton::clicked, this, &CSePa_MaskControls::TXT_OnTextureClicked);

    m_pTXT_ScaleSlider = CreatePageSlider(layout, tr("Scale"), QT_TR_NOOP("tooltip Selective Painter Window Texture Scale"),
                                          SSePa_MaskParam::sTXT_DefaultScaleRel());
    m_pTXT_SpecularitySlider =
        CreatePageSlider(layout, tr("Specularity"), QT_TR_NOOP("tooltip Selective Painter Window Texture Specularity"),
                         SSePa_MaskParam::sTXT_DefaultSpecularityRel());
    m_pTXT_LuminanceSlider = CreatePageSlider(layout, tr("Luminance"), QT_TR_NOOP("tooltip Selective Painter Window Texture Luminance"),
                                              SSePa_MaskParam::sTXT_DefaultLuminanceRel());
    m_pTXT_ImageStructureSlider =
        CreatePageSlider(layout, tr("Image structure"), QT_TR_NOOP("tooltip Selective Painter Window Texture Image Structure"),
                         SSePa_MaskParam::sTXT_DefaultImageStructureRel());
    m_pTXT_DistortHSlider =
        CreatePageSlider(layout, tr("Distortion horizontal"),
                         QT_TR_NOOP("tooltip Selective Painter Window Texture Distortion Horizontal"),
                         SSePa_MaskParam::sTXT_DefaultDistortHRel());
    m_pTXT_DistortVSlider =
        CreatePageSlider(layout, tr("Distortion vertical"), QT_TR_NOOP("tooltip Selective Painter Window Texture Distortion Vertical"),
                         SSePa_MaskParam::sTXT_DefaultDistortVRel());
    m_pTXT_ColorSourceSlider =
        CreatePageSlider(layout, tr("Color source"), QT_TR_NOOP("tooltip Selective Painter Window Texture Color source"),
                         SSePa_MaskParam::sTXT_DefaultColorSourceRel());
    connect(m_pTXT_ScaleSlider, &GUI::CSlider::SigValueChanged, this, &CSePa_MaskControls::TXT_OnScale);
    connect(m_pTXT_SpecularitySlider, &GUI::CSlider::SigValueChanged, this, &CSePa_MaskControls::TXT_OnSpecularity);
    connect(m_pTXT_LuminanceSlider, &GUI::CSlider::SigValueChanged, this, &CSePa_MaskControls::TXT_OnLuminance);
    connect(m_pTXT_ImageStructureSlider, &GUI::CSlider::SigValueChanged, this,
            &CSePa_MaskControls::TXT_OnImageStructure);
    connect(m_pTXT_DistortHSlider, &GUI::CSlider::SigValueChanged, this, &CSePa_MaskControls::TXT_OnDistortH);
    connect(m_pTXT_DistortVSlider, &GUI::CSlider::SigValueChanged, this, &CSePa_MaskControls::TXT_OnDistortV);
    connect(m_pTXT_ColorSourceSlider, &GUI::CSlider::SigValueChanged, this, &CSePa_MaskControls::TXT_OnColorSource);
    CreateCommonControls(layout, &m_pTXT_DefaultsButton);
}

// Appends the defaults button to a page and hands it back through the second parameter, because
// each page keeps its own button in its own member. Both buttons lead to the same slot,
// Common_OnDefaults, which works on the selected mask and so needn't know which page was clicked.
void CSePa_MaskControls::CreateCommonControls(QBoxLayout *layout, GUI::CPushButton **button)
{
    // With either pointer null nothing is created, and the caller's member keeps its former value.
    if (!layout || !button)
        return;
    // The gap separates the button from the controls above it, so an empty layout gets none.
    if (layout->count() > 0)
        layout->addSpacing(20);
    auto *row = new QHBoxLayout();
    auto *defaults = new GUI::CPushButton(this);
    defaults->setFixedSize(30, 30);
    defaults->setIcon(QIcon::fromTheme(QStringLiteral("SP_ToDefault")));
    defaults->setToolTip(SePa_Tooltip(tr("tooltip Selective Painter Window Defaults")));
    row->addWidget(defaults, 0, Qt::AlignLeft);
    layout->addLayout(row);
    connect(defaults, &QPushButton::clicked, this, &CSePa_MaskControls::Common_OnDefaults);
    *button = defaults;
}

// Gives access by place on the page: 0 is aspect, 1 zoom, 4 luminance. An index outside 0 to 4
// returns null, and so does a valid one before the page has been built. The array must keep the
// order in which CreateCompositeControls adds the sliders.
GUI::CSlider *CSePa_MaskControls::CompositeSlider(int i) const
{
    GUI::CSlider *const sliders[5] = {m_pCOM_AspectSlider, m_pCOM_ZoomSlider, m_pCOM_ScrollHSlider,
                                      m_pCOM_ScrollVSlider, m_pCOM_LuminanceSlider};
    return i >= 0 && i < 5 ? sliders[i] : nullptr;
}

// Works like CompositeSlider with the places 0 to 6. UpdateTextureControls walks exactly this
// range and uses the results without a null test, so a slider added or removed here means changing
// the 7 in both methods.
GUI::CSlider *CSePa_MaskControls::TextureSlider(int i) const
{
    GUI::CSlider *const sliders[7] = {m_pTXT_ScaleSlider,          m_pTXT_SpecularitySlider, m_pTXT_LuminanceSlider,
                                      m_pTXT_ImageStructureSlider, m_pTXT_DistortHSlider,    m_pTXT_DistortVSlider,
                                      m_pTXT_ColorSourceSlider};
    return i >= 0 && i < 7 ? sliders[i] : nullptr;
}

// These accessors are defined here and not in the header because turning a GUI::CPushButton
// pointer into a QPushButton pointer needs the full class, which the header only declares.
QPushButton *CSePa_MaskControls::TilingButton() const { return m_pCOM_TilingButton; }
QPushButton *CSePa_MaskControls::AutoAspectButton() const { return m_pCOM_AutoAspectButton; }
QPushButton *CSePa_MaskControls::CompositeDefaultsButton() const { return m_pCOM_DefaultsButton; }
QPushButton *CSePa_MaskControls::TextureDefaultsButton() const { return m_pTXT_DefaultsButton; }

// ---- parameter slots ---------------------------------------------------------------

template <class T>
void CSePa_MaskControls::SetParam(T SSePa_MaskParam::*field, T value)
{
    // The value is stored before Recompute runs, so the recomputation already finds it in the
    // record, and the image update is asked for last. T is deduced from the field and from the
    // value, so both must have exactly the same type: a double for a float field would not
    // compile.
    m_pSelectivePainter->MaskContainer().GetSelectedMaskParam().*field = value;
    Recompute();
    emit SigUpdate(ISelectivePainterWindow::eUPDATE_IMAGE);
}

// The slots from here to TXT_OnColorSource take no argument: each reads its own control back and
// passes the value to SetParam together with the record's field. A new parameter needs such a
// slot, a connection in its page's create method and a line in the page's update method.
void CSePa_MaskControls::COM_OnZoom() { SetParam(&SSePa_MaskParam::fCOM_ZoomRel, m_pCOM_ZoomSlider->GetValueFloat()); }
void CSePa_MaskControls::COM_OnScrollH()
{
    SetParam(&SSePa_MaskParam::fCOM_ScrollHRel, m_pCOM_ScrollHSlider->GetValueFloat());
}
void CSePa_MaskControls::COM_OnScrollV()
{
    SetParam(&SSePa_MaskParam::fCOM_ScrollVRel, m_pCOM_ScrollVSlider->GetValueFloat());
}
void CSePa_MaskControls::COM_OnLuminance()
{
    SetParam(&SSePa_MaskParam::fCOM_LuminanceRel, m_pCOM_LuminanceSlider->GetValueFloat());
}
void CSePa_MaskControls::COM_OnAspect()
{
    SetParam(&SSePa_MaskParam::fCOM_AspectRel, m_pCOM_AspectSlider->GetValueFloat());
}
void CSePa_MaskControls::COM_OnTiling() { SetParam(&SSePa_MaskParam::bCOM_Tiling, m_pCOM_TilingButton->isChecked()); }
// Stores only the flag and doesn't write fCOM_AspectRel. UpdateCompositeControls is what locks the
// aspect slider while the flag is set.
void CSePa_MaskControls::COM_OnAutoAspect()
{
    SetParam(&SSePa_MaskParam::bCOM_AutoAspect, m_pCOM_AutoAspectButton->isChecked());
}
void CSePa_MaskControls::TXT_OnScale() { SetParam(&SSePa_MaskParam::fTXT_ScaleRel, m_pTXT_ScaleSlider->GetValueFloat()); }
void CSePa_MaskControls::TXT_OnSpecularity()
{
    SetParam(&SSePa_MaskParam::fTXT_SpecularityRel, m_pTXT_SpecularitySlider->GetValueFloat());
}
void CSePa_MaskControls::TXT_OnLuminance()
{
    SetParam(&SSePa_MaskParam::fTXT_LuminanceRel, m_pTXT_LuminanceSlider->GetValueFloat());
}
void CSePa_MaskControls::TXT_OnImageStructure()
{
    SetParam(&SSePa_MaskParam::fTXT_ImageStructureRel, m_pTXT_ImageStructureSlider->GetValueFloat());
}
void CSePa_MaskControls::TXT_OnDistortH()
{
    SetParam(&SSePa_MaskParam::fTXT_DistortHRel, m_pTXT_DistortHSlider->GetValueFloat());
}
void CSePa_MaskControls::TXT_OnDistortV()
{
    SetParam(&SSePa_MaskParam::fTXT_DistortVRel, m_pTXT_DistortVSlider->GetValueFloat());
}
void CSePa_MaskControls::TXT_OnColorSource()
{
    SetParam(&SSePa_MaskParam::fTXT_ColorSourceRel, m_pTXT_ColorSourceSlider->GetValueFloat());
}

// Resets the record of the selected mask, whichever page the click came from, then recomputes and
// asks for an image update as SetParam does. With no mask selected, nothing is changed and no
// signal goes out.
void CSePa_MaskControls::Common_OnDefaults()
{
    std::printf("CSePa_MaskControls::Common_OnDefaults()\n");
    CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
    if (!masks.IsMaskSelected())
        return;
    masks.GetSelectedMaskParam().SetParamDefaults();
    Recompute();
    emit SigUpdate(ISelectivePainterWindow::eUPDATE_IMAGE);
}

// ---- texture choice ----------------------------------------------------------------

void CSePa_MaskControls::TXT_OnTextureClicked()
{
    emit SigSelectTexture(m_pSelectivePainter->MaskContainer().GetSelectedMaskParam().iTXT_TextureIdx);
}

// Stores a newly chosen texture in the selected mask's record. Choosing the texture already in use
// returns early, which saves a recomputation and an image update that would change nothing.
void CSePa_MaskControls::OnTextureSelected(int iTextureIdx)
{
    // Must be a reference: the new index is written through it into the container's own record.
    SSePa_MaskParam &param = m_pSelectivePainter->MaskContainer().GetSelectedMaskParam();
    if (iTextureIdx == param.iTXT_TextureIdx)
        return;
    param.iTXT_TextureIdx = iTextureIdx;
    Recompute();
    emit SigUpdate(ISelectivePainterWindow::eUPDATE_IMAGE);
}

// ---- composite picture -------------------------------------------------------------

void CSePa_MaskControls::COM_OnImageClicked()
{
    if (!LoadImage())
        return;
    // The buffer keeps its storage and size after a load, so the picture
    // button draws the new content only after it was cleared.
    m_pCOM_Thumbnail->Clear();
    Recompute();
    emit SigUpdate(ISelectivePainterWindow::eUPDATE_IMAGE);
}

namespace {
// Makes the text for the log line in LoadImage. On success it prints the size held in the record,
// so the caller must have stored the new size before calling; otherwise it names the result code.
QString LoaderResultText(int result, const SSePa_MaskParam &param, const QString &path)
{
    switch (result) {
    case MP_SUCCESS:
        // The path is filled in last on purpose. Each arg() call replaces the lowest-numbered
        // marker still in the string, so a file name that contains something like %1 would be
        // altered by any arg() call that came after it.
        return QStringLiteral("Size: %1 / %2   File: %3").arg(param.iCOM_OriginalWidth).arg(param.iCOM_OriginalHeight).arg(path);
    case MP_NOPATH: return QStringLiteral("MP_NOPATH");
    case MP_NORESOLUTION: return QStringLiteral("MP_NORESOLUTION");
    case MP_ZEROPOINTER: return QStringLiteral("MP_ZEROPOINTER");
    case MP_OUTOFMEMORY: return QStringLiteral("MP_OUTOFMEMORY");
    default: return QStringLiteral("___UNKNOWN___");
    }
}
} // namespace

// Lets the user pick a file and loads it into the composite buffer that belongs to the selected
// mask's sub-type. Returns true only if the loader reported MP_SUCCESS; recomputing and redrawing
// are left to the caller, as COM_OnImageClicked does.
bool CSePa_MaskControls::LoadImage()
{
    CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
    const CSePa_MaskDescription &mask = masks.SelectedMask();
    // The type is tested before the dialog opens, so the user is never asked for a file that a
    // standard or texture mask couldn't take.
    if (!mask.IsValid() || mask.m_eType != CSePa_MaskDescription::eTYPE_COMPOSITE)
        return false;
    const QString path = m_pSelectivePainter->ImageFileDialog();
    // An empty path, such as from a cancelled dialog, ends the load before the buffer is touched.
    if (path.isEmpty())
        return false;
    CSePa_ImageBuffer &image = m_pSelectivePainter->ImageContainer().AccessCompositeImage(unsigned(mask.SubTypeIdx()));
    // The loader writes straight into this buffer, so it must already have storage and a size of
    // at least 1 by 1.
    if (image.IsEmpty() || image.Width() < 1 || image.Height() < 1)
        return false;
    // The path and the picture's own size are stored only after the loader
    // succeeded: a refused picture leaves the mask as it was, with its
    // former picture (or none).
    int width = 0;
    int height = 0;
    // Two sizes are in play: the buffer's width and height go in as the target, while the last two
    // arguments bring back the picture's own size. Only the latter is kept in the record.
    const int result = m_pSelectivePainter->LoadImageToRGB48Buffer(path, image.Width(), image.Height(), image.Data(),
                                                                   &width, &height);
    SSePa_MaskParam &param = masks.GetSelectedMaskParam();
    if (result == MP_SUCCESS) {
        param.strCOM_ImagePath = path;
        param.iCOM_OriginalWidth = width;
        param.iCOM_OriginalHeight = height;
        image.Param().bOccupied = true;
    }
    std::printf("CSePa_MaskControls::LoadImage() -> %s\n", qPrintable(LoaderResultText(result, param, path)));
    return result == MP_SUCCESS;
}

// Overwrites the selected composite mask's buffer with a checkerboard. It doesn't touch the path
// in the mask's record, nor does it recompute or emit an update. UpdateCompositeControls goes by
// that path when it decides whether to show a picture, so the record has to be dealt with
// separately.
void CSePa_MaskControls::RemoveImage()
{
    const CSePa_MaskDescription &mask = m_pSelectivePainter->MaskContainer().SelectedMask();
    if (!mask.IsValid() || mask.m_eType != CSePa_MaskDescription::eTYPE_COMPOSITE)
        return;
    CSePa_ImageBuffer &image = m_pSelectivePainter->ImageContainer().AccessCompositeImage(unsigned(mask.SubTypeIdx()));
    if (image.IsEmpty() || image.Width() < 1 || image.Height() < 1)
        return;
    std::printf("CSePa_MaskControls::RemoveImage()\n");
    image.SetCheckerboard();
}

// ---- page state --------------------------------------------------------------------

void CSePa_MaskControls::InitTypeControls()
{
    // This is the stack's own type index, not QStackedWidget's currentIndex(), which counts pages
    // and is one higher because of the empty page 0. It starts at -1, which the next test turns
    // away.
    const int typeIdx = m_pTypeControlStack->CurrentIndex();
    if (!IsTypeIdxValid(typeIdx))
        return;
    if (s_pType[typeIdx] == CSePa_MaskDescription::eTYPE_COMPOSITE)
        m_pCOM_Thumbnail->Clear();
    else if (s_pType[typeIdx] == CSePa_MaskDescription::eTYPE_TEXTURE)
        m_pTXT_Thumbnail->Clear();
}

// Brings the composite page in line with a mask's record: picture, values, then which controls are
// usable. The record passed in must be that of the selected mask, because the path is read from it
// while the picture is fetched through SelectedMask().
void CSePa_MaskControls::UpdateCompositeControls(const SSePa_MaskParam &param)
{
    const CSePa_MaskDescription &mask = m_pSelectivePainter->MaskContainer().SelectedMask();
    // The stored path is the sign that a picture was loaded. Without it the buffer isn't even
    // looked up and the button is emptied.
    if (!param.strCOM_ImagePath.isEmpty() && mask.IsValid()) {
        CSePa_ImageBuffer &image =
            m_pSelectivePainter->ImageContainer().AccessCompositeImage(unsigned(mask.SubTypeIdx()));
        m_pCOM_Thumbnail->Set(Helper::SImageMetric(image.Data(), Helper::CSize(image.Width(), image.Height())));
    } else {
        m_pCOM_Thumbnail->Clear();
    }
    m_pCOM_ZoomSlider->SetValueFloat(param.fCOM_ZoomRel, true);
    m_pCOM_ScrollHSlider->SetValueFloat(param.fCOM_ScrollHRel, true);
    m_pCOM_ScrollVSlider->SetValueFloat(param.fCOM_ScrollVRel, true);
    m_pCOM_LuminanceSlider->SetValueFloat(param.fCOM_LuminanceRel, true);
    m_pCOM_AspectSlider->SetValueFloat(param.fCOM_AspectRel, true);
    m_pCOM_TilingButton->SetChecked(param.bCOM_Tiling, true);
    m_pCOM_AutoAspectButton->SetChecked(param.bCOM_AutoAspect, true);
    // An active mask without a picture leaves only the picture button usable, since loading one is
    // the next step. An inactive mask disables the whole page, picture button included.
    const bool picture = param.bActive && !param.strCOM_ImagePath.isEmpty();
    m_pCOM_Thumbnail->setEnabled(param.bActive);
    // The element type is spelled out because the list mixes sliders and push buttons, from which
    // the compiler couldn't deduce a common type.
    for (QWidget *w : std::initializer_list<QWidget *>{m_pCOM_ZoomSlider, m_pCOM_ScrollHSlider, m_pCOM_ScrollVSlider,
                                                       m_pCOM_LuminanceSlider, m_pCOM_TilingButton,
                                                       m_pCOM_AutoAspectButton})
        w->setEnabled(picture);
    // The aspect slider has one more condition. With the mask active, a picture loaded and auto
    // aspect on, the other four sliders are enabled and this one is not.
    m_pCOM_AspectSlider->setEnabled(picture && !param.bCOM_AutoAspect);
    // A fresh record of the same type and index serves as the yardstick, so the defaults button is
    // usable only when the mask's parameters differ from it.
    const SSePa_MaskParam defaults(param.eType, param.uiIdx);
    m_pCOM_DefaultsButton->setEnabled(picture && param.AreParamModified(defaults));
}

// The counterpart for the texture page. It takes everything from the record it is given and
// doesn't ask the container for the selected mask.
void CSePa_MaskControls::UpdateTextureControls(const SSePa_MaskParam &param)
{
    m_pTXT_Thumbnail->Set(param.iTXT_TextureIdx, false);
    m_pTXT_ScaleSlider->SetValueFloat(param.fTXT_ScaleRel, true);
    m_pTXT_SpecularitySlider->SetValueFloat(param.fTXT_SpecularityRel, true);
    m_pTXT_LuminanceSlider->SetValueFloat(param.fTXT_LuminanceRel, true);
    m_pTXT_ImageStructureSlider->SetValueFloat(param.fTXT_ImageStructureRel, true);
    m_pTXT_DistortHSlider->SetValueFloat(param.fTXT_DistortHRel, true);
    m_pTXT_DistortVSlider->SetValueFloat(param.fTXT_DistortVRel, true);
    m_pTXT_ColorSourceSlider->SetValueFloat(param.fTXT_ColorSourceRel, true);
    // Index 0 counts as a chosen texture; only a negative index means none. With -1 on an active
    // mask the picture button stays usable for choosing one, while the sliders and the defaults
    // button are disabled.
    const bool texture = param.bActive && param.iTXT_TextureIdx >= 0;
    m_pTXT_Thumbnail->setEnabled(param.bActive);
    for (int i = 0; i < 7; ++i)
        TextureSlider(i)->setEnabled(texture);
    const SSePa_MaskParam defaults(param.eType, param.uiIdx);
    m_pTXT_DefaultsButton->setEnabled(texture && param.AreParamModified(defaults));
}
