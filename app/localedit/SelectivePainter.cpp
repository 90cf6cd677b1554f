/*
 * Builds the painting window, wires its panels together and moves the masks and pictures through a
 * run. Show calls Init, which creates buffers at the size of the host's source picture, runs the
 * modal loop and then calls Exit. While the window is open, panel signals meet in OnUpdate and go
 * on to Update, which refreshes the panels in turn. Geometry changes and project loading work on
 * the same containers without the window being shown. Errors caught here end in ProcessException,
 * which can empty the buffers before it tells the user, except that a failed save is only reported
 * in the progress list.
 */
#include "app/localedit/SelectivePainter.h"

#include "app/frame/ShortcutHelper.h"
#include "app/localedit/SePa_Exceptions.h"
#include "app/localedit/SePa_Image.h"
#include "app/localedit/SePa_MaskControls.h"
#include "app/localedit/SePa_MaskDisplayControls.h"
#include "app/localedit/SePa_PaintControls.h"
#include "app/localedit/SePa_Panels.h"
#include "app/localedit/SePa_Selector.h"
#include "app/localedit/SelectivePainterStorage.h"
#include "model/modelprogress.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QVBoxLayout>

#include <cstdio>

CSelectivePainter::CSelectivePainter(QWidget *parent, bool participate)
    : GUI::CDialog(parent), IProject(participate)
{
    // The containers and the painter come first because the panels get this window in their
    // constructors and can reach those parts through it.
    m_pMaskContainer = std::make_unique<CSePa_MaskContainer>(this);
    m_pImageContainer = std::make_unique<CSePa_ImageContainer>(this);
    m_pPainter = std::make_unique<CSePa_Painter>(this);
    m_pPaintControls = new CSePa_PaintControls(this);
    m_pCentralControls = new CSePa_CentralControls(this);
    m_pMainControls = new CSePa_MainControls(this);
    m_pMaskDisplayControls = new CSePa_MaskDisplayControls(this);
    m_pMaskControls = new CSePa_MaskControls(this);
    m_pPageControls = new CSePa_PageControls(this);

    // The size is a fixed share of the primary screen. Without a screen the fallback of 800 x 600
    // gives a window of 720 x 540.
    QSize screen(800, 600);
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        screen = primary->geometry().size();
    setFixedSize(int(screen.width() * fWINDOW_SCALE), int(screen.height() * fWINDOW_SCALE));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // CustomizeWindowHint turns off the default title bar buttons, so the title and the close
    // button have to be asked for by name.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint);
    // Window modality blocks the parent window but not unrelated top-level windows of the program.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Selective Painter Window"));
    setWindowOpacity(1.0);
    Helper::CRectF::RegisterMetaType();
    // Registration lets the type travel as an argument of queued signals and be looked up by its
    // name.
    qRegisterMetaType<CSePa_MaskDescription>("CSePa_MaskDescription");

    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout();
    left->addWidget(m_pPaintControls);
    left->addWidget(m_pCentralControls, 1);
    auto *right = new QVBoxLayout();
    right->addWidget(m_pMainControls);
    right->addWidget(m_pMaskDisplayControls);
    right->addWidget(m_pMaskControls);
    right->addWidget(m_pPageControls);
    // The stretch factor gives spare width to the left column; within it the central controls take
    // the spare height.
    layout->addLayout(left, 1);
    layout->addLayout(right);

    CSePa_Image *view = m_pCentralControls->ImageView();
    // Changes from the containers and panels all arrive at OnUpdate with their flags, so a sender
    // needs no knowledge of the panels that must follow.
    connect(m_pMaskContainer.get(), &CSePa_MaskContainer::SigUpdate, this, &CSelectivePainter::OnUpdate);
    connect(m_pPaintControls, &CSePa_PaintControls::SigUpdate, this, &CSelectivePainter::OnUpdate);
    connect(m_pCentralControls, &CSePa_CentralControls::SigUpdate, this, &CSelectivePainter::OnUpdate);
    connect(view, &CSePa_Image::SigUpdate, this, &CSelectivePainter::OnUpdate);
    connect(m_pCentralControls, &CSePa_CentralControls::SigStopPainting, m_pPaintControls,
            &CSePa_PaintControls::OnStopPainting);
    // The view and the radar are tied both ways: the view reports its visible area, and the radar
    // sends back a new centre and wheel turns.
    connect(view, &CSePa_Image::SigSetZoomAera, m_pMainControls->Radar(), &CSePa_Radar::OnSetZoomAera);
    connect(m_pMainControls->Radar(), &CSePa_Radar::SigSetZoomCenter, view, &CSePa_Image::OnSetZoomCenter);
    connect(m_pMainControls->Radar(), &CSePa_Radar::SigWheel, view, &CSePa_Image::OnWheel);
    connect(m_pMaskDisplayControls, &CSePa_MaskDisplayControls::SigUpdate, this, &CSelectivePainter::OnUpdate);
    connect(m_pMaskControls, &CSePa_MaskControls::SigStopPainting, m_pPaintControls,
            &CSePa_PaintControls::OnStopPainting);
    connect(m_pMaskControls, &CSePa_MaskControls::SigSelected, m_pMaskContainer.get(),
            &CSePa_MaskContainer::OnSelectMask);
    connect(m_pMaskControls, &CSePa_MaskControls::SigUpdate, this, &CSelectivePainter::OnUpdate);
    // Choosing a texture is a round trip: the mask controls ask for the selector, and the
    // selector's answer goes back to them.
    connect(m_pMaskControls, &CSePa_MaskControls::SigSelectTexture, m_pCentralControls,
            &CSePa_CentralControls::OnOpenSelector);
    connect(m_pCentralControls->Selector(), &CSePa_Selector::SigTextureSelected, m_pMaskControls,
            &CSePa_MaskControls::OnTextureSelected);
    // Clear touches the panels, the painter and both containers, so it can only run once all of
    // them exist.
    Clear();
}

CSelectivePainter::~CSelectivePainter()
{
    // Clear still needs the panels, so it must run before the first delete.
    Clear();
    // The panels go before the painter and the containers they work with. A child widget deleted
    // by hand leaves its parent's list, so the base destructor does not delete it again.
    delete m_pPageControls;
    delete m_pMaskControls;
    delete m_pMaskDisplayControls;
    delete m_pMainControls;
    delete m_pCentralControls;
    delete m_pPaintControls;
    m_pPainter.reset();
    m_pImageContainer.reset();
    m_pMaskContainer.reset();
}

CSePa_Image *CSelectivePainter::ImageView() const { return m_pCentralControls->ImageView(); }

bool CSelectivePainter::Show()
{
    bool result = false;
    m_bLastRunChanged = false;
    if (Init()) {
        // The fingerprint is taken after Init, so creating the buffers does not count as a change.
        // It is compared before Exit, while the masks are still in their state from the run.
        const size_t before = m_pMaskContainer->Fingerprint();
        const int answer = GUI::CDialog::Show();
        // Accepted and rejected both count as a normal end. LastRunChanged is set separately, so a
        // rejected run can still report changed masks.
        result = answer == eACCEPTED || answer == eREJECTED;
        m_bLastRunChanged = m_pMaskContainer->Fingerprint() != before;
    }
    // Exit also runs when Init failed halfway, so each part's Exit has to cope with an Init that
    // was never reached.
    Exit();
    std::printf("CSelectivePainter::Show() -> Return value: %d\n", result ? 1 : 0);
    return result;
}

// Buffers are created before the painter and the panels are initialised, masks first. An exception
// at any step empties everything, shows the error and returns false, so Show never opens a
// half-prepared window.
bool CSelectivePainter::Init()
{
    try {
        const Helper::SImageMetric source = GetSourceImage();
        m_pMaskContainer->tCreateMasks(source.m_Size);
        m_pMaskContainer->tInit();
        m_pImageContainer->tCreateImages(GetSourceImage().m_Size);
        m_pImageContainer->tInit();
        m_pPainter->tInit();
        m_pCentralControls->Init();
        m_pMainControls->Init();
        m_pPaintControls->Init();
        return true;
    } catch (const std::exception &e) {
        ProcessException(e, true);
        return false;
    }
}

// Takes the parts down in the reverse of Init's order, so the panels and the painter finish before
// the containers they use.
void CSelectivePainter::Exit()
{
    m_pMainControls->Exit();
    m_pCentralControls->Exit();
    m_pPainter->Exit();
    m_pImageContainer->Exit();
    m_pMaskContainer->Exit();
}

void CSelectivePainter::Clear()
{
    std::printf("CSelectivePainter::Clear()\n");
    m_pMaskDisplayControls->Clear();
    m_pPaintControls->Clear();
    // The painter's data is reset before the buffers are destroyed, so that it does not go on
    // describing buffers that are gone.
    m_pPainter->ResetData();
    m_pMaskContainer->DestroyMasks();
    m_pImageContainer->DestroyImages();
}

// The first three panels get the flags and can limit their work; the other three refresh without
// them. An exception skips the panels that come after the failing one.
void CSelectivePainter::Update(quint32 flags)
{
    // Every panel's change ends here; a failure is shown and the masks stay,
    // since an exception leaving an event handler would end the program.
    try {
        m_pCentralControls->Update(flags);
        m_pMainControls->Update(flags);
        m_pMaskDisplayControls->Update(flags);
        m_pPaintControls->Update();
        m_pMaskControls->Update();
        m_pPageControls->Update();
    } catch (const std::exception &e) {
        ProcessException(e, false);
    }
}

void CSelectivePainter::showEvent(QShowEvent *event)
{
    // The composite and the radar picture are built before the base class handles the event, so
    // the window starts with current pictures.
    Update(eUPDATE_IMAGE | eUPDATE_RADAR);
    GUI::CDialog::showEvent(event);
}

// Ends the dialog as accepted, so Show returns true.
void CSelectivePainter::OnClose() { accept(); }

void CSelectivePainter::reject()
{
    // While the selector shows, Escape and the title bar's button close only
    // the selector. The program's close (a new project) closes the selector
    // and then the window, since the masks are cleared right afterwards.
    if (!m_pCentralControls->IsImageActive()) {
        if (!IsControlledClose())
            return;
        m_pCentralControls->OnCloseSelector();
    }
    // Reached with the picture active, or after a program-controlled close has shut the selector.
    GUI::CDialog::reject();
}

QString CSelectivePainter::SettingsFilepath(const QString &folder) const
{
    return SelectivePainterStorage::SettingsFilepath(folder);
}

// Runs one operation on both containers, then has the painter prepare its data again from the
// changed buffers. If the second container fails, the first is already changed and the two no
// longer match, so the error path clears both.
template <class F>
void CSelectivePainter::Geometry(F &&task)
{
    try {
        // The casts to the common base template let one generic lambda serve both buffer types.
        task(static_cast<CSePa_BufferContainer<CSePa_MaskBuffer> &>(*m_pMaskContainer));
        task(static_cast<CSePa_BufferContainer<CSePa_ImageBuffer> &>(*m_pImageContainer));
        m_pPainter->PrepareData(false);
    } catch (const std::exception &e) {
        ProcessException(e, true);
    }
}

void CSelectivePainter::RotateRight()
{
    Geometry([](auto &c) { c.tRotateRight(); });
}
void CSelectivePainter::RotateLeft()
{
    Geometry([](auto &c) { c.tRotateLeft(); });
}
void CSelectivePainter::Flip()
{
    Geometry([](auto &c) { c.tFlip(); });
}
void CSelectivePainter::Mirror()
{
    Geometry([](auto &c) { c.tMirror(); });
}
void CSelectivePainter::Crop(const Helper::CRect &rect)
{
    // Capturing by reference is enough here, as Geometry runs the lambda before it returns.
    Geometry([&rect](auto &c) { c.tCrop(rect); });
}

void CSelectivePainter::ProcessException(const std::exception &e, bool clear)
{
    // Clearing comes before the box because exec runs its own event loop, and repaints during it
    // would otherwise work on the failed state.
    if (clear)
        Clear();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Critical Error"),
                    QStringLiteral("A system error has occurred: %1.").arg(QString::fromLocal8Bit(e.what())),
                    QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::NoButton);
    box.exec();
}

void CSelectivePainter::CreateShortcuts(CShortcutHelper *helper)
{
    // A null helper registers nothing. The category is set once, ahead of the four panels that add
    // their shortcuts.
    if (!helper)
        return;
    helper->SetCategory(QStringLiteral("SelectivePainter"));
    m_pMaskDisplayControls->CreateShortcuts(helper);
    m_pCentralControls->CreateShortcuts(helper);
    m_pPaintControls->CreateShortcuts(helper);
    m_pMaskControls->CreateShortcuts(helper);
}

namespace {
// The progress category of project saves.
constexpr unsigned int kSaveProjectCategory = 9;

// A storage failure as the critical box shows it: the line and the file.
class CStorageFailure : public std::exception
{
public:
    // The text is stored in the local 8-bit encoding because ProcessException and SaveProject
    // decode what() with fromLocal8Bit.
    explicit CStorageFailure(const SelectivePainterStorage::SOutcome &outcome)
        : m_Text((outcome.message + QStringLiteral(": ") + outcome.file).toLocal8Bit())
    {
    }
    const char *what() const noexcept override { return m_Text.constData(); }

private:
    // Owns the bytes that what() points to, so the pointer is good only as long as the exception
    // object lives.
    QByteArray m_Text;
};
} // namespace

// The ini argument is not used; the masks go to the painter's own files below the folder.
bool CSelectivePainter::SaveProject(CIniFile &, const QString &folder) const
{
    // A save runs under the project's progress window, which reports each
    // participant's failure in its list (a modal box there would stop undo
    // points and recovery saves); the project writer then keeps the old files.
    auto *self = const_cast<CSelectivePainter *>(this);
    const SelectivePainterStorage::SOutcome outcome = SelectivePainterStorage::SaveProject(*self, folder);
    if (!outcome.ok)
        ModelProgress::AddMessage(kSaveProjectCategory, QString::fromLocal8Bit(CStorageFailure(outcome).what()),
                                  ModelProgress::kError);
    return outcome.ok;
}

void CSelectivePainter::LoadProject(const CIniFile &, const QString &folder)
{
    // Loading reports through the modal box and clears the masks on failure, unlike saving, which
    // leaves the masks in memory alone.
    const SelectivePainterStorage::SOutcome outcome = SelectivePainterStorage::LoadProject(*this, folder);
    if (!outcome.ok)
        ProcessException(CStorageFailure(outcome), true);
}

const CSePa_PaintParam &CSelectivePainter::GetPaintParam() const { return m_pPaintControls->GetPaintParam(); }
QColor CSelectivePainter::GetMaskColor() const { return m_pMaskDisplayControls->GetMaskColor(); }

// Asks the host anew at each call, so the answer follows the main window's current picture;
// nothing is cached here.
Helper::SImageMetric CSelectivePainter::GetSourceImage() const
{
    return m_Host.sourceImage ? m_Host.sourceImage() : Helper::SImageMetric();
}
Helper::SImageMetric CSelectivePainter::GetHDRImage() const
{
    return m_Host.hdrImage ? m_Host.hdrImage() : Helper::SImageMetric();
}
QString CSelectivePainter::ImageFileDialog() { return m_Host.imageFileDialog ? m_Host.imageFileDialog() : QString(); }
int CSelectivePainter::LoadImageToGrey16Buffer(const QString &path, int width, int height, unsigned short *target)
{
    // The -1 is the interface's code for a picture that cannot be loaded, so a window without a
    // host looks like an unreadable file.
    return m_Host.loadGrey16 ? m_Host.loadGrey16(path, width, height, target) : -1;
}
void CSelectivePainter::SaveGrey16BufferToImage(int width, int height, const unsigned short *data)
{
    if (m_Host.saveGrey16)
        m_Host.saveGrey16(width, height, data);
}
int CSelectivePainter::LoadImageToRGB48Buffer(const QString &path, int width, int height, unsigned short *target,
                                              int *sourceWidth, int *sourceHeight)
{
    // Without a host loader the target and both source sizes stay unwritten, so callers must check
    // the result before they read them.
    return m_Host.loadRGB48 ? m_Host.loadRGB48(path, width, height, target, sourceWidth, sourceHeight) : -1;
}
