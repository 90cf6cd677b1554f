/*
 * Turns a 16-bit RGB picture into a view that can be turned and zoomed with the mouse. The scroll
 * area translates mouse events into drag and wheel signals, and the dialog passes these to one
 * shared SPanoramaMotion; input changes only speeds, target zoom and flags there and draws
 * nothing. Each timer tick runs calcView, which advances that motion by one frame, has the engine
 * render it and gives the pixmap to the label. showEvent has to render once before it starts the
 * timer, because the measured time sets the interval, and done removes the timer again.
 */
#include "app/mainwindow/orvpanoramaview.h"
#include "helper/helper_utils.h"

#include "app/frame/guistyle.h"
#include "app/frame/orvcursor.h"
#include "app/mainwindow/orvpixmapcreator.h"
#include "engine/core/MP_calc_toolviews.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/inifile.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Speeds, damping and zoom approach are all expressed per frame of this length, so another value
// changes the pace of every motion.
constexpr float kFrameMilliseconds = 30.0f;
constexpr float kPi = 3.1415927f;

// Clearing the low five bits rounds down: 614.7 becomes 614 and then 608, which is 19 * 32. A
// negative value moves away from zero, which is why PanoramaViewSize clamps its result.
int ToMultipleOf32(float value)
{
    return static_cast<int>(value) & ~31;
}

} // namespace

// --- Motion ------------------------------------------------------------------------

void SPanoramaMotion::Reset()
{
    // Keeps IsIdle false until calcView has run once, so the default view gets drawn even when
    // nothing else moves.
    m_bRedraw = true;
    m_fYaw = -1.57f;
    m_fPitch = 0.0f;
    // The view opens in motion: a slight turn that the damping uses up, while the zoom glides from
    // 1.3 to its target of 1.0.
    m_fSpeedX = 0.003f;
    m_fSpeedY = 0.0f;
    m_fZoom = 1.3f;
    m_fTargetZoom = 1.0f;
    m_bAutomatic = false;
}

// Damping and zoom approach only creep towards their end values, so small thresholds decide when
// motion is over. After Reset, at 30 ms a frame, the zoom gap of 0.3 shrinks by a tenth each frame
// and falls below 0.01 after about 33 frames; the speed of 0.003 needs about 67 to fall below
// 0.0001.
bool SPanoramaMotion::IsIdle() const
{
    return std::fabs(m_fZoom - m_fTargetZoom) < 0.01f && std::fabs(m_fSpeedX) < 0.0001f &&
           std::fabs(m_fSpeedY) < 0.0001f && !m_bRedraw && !m_bAutomatic;
}

// The speeds move the angles first and are damped afterwards, so a new drag speed acts in full for
// one frame. With an interval of 60 ms, frames is 2: a speed of 0.003 adds 0.006 to the yaw, then
// drops to 0.9 of itself, and the zoom closes a fifth of its gap.
void SPanoramaMotion::Advance(float interval)
{
    const float frames = interval / kFrameMilliseconds;
    m_fYaw += m_fSpeedX * frames;
    m_fPitch += m_fSpeedY * frames;

    // Clearing the speed at the limit lets the view rest there instead of pushing on until the
    // damping ends it.
    if (m_fPitch <= -kPitchLimit) {
        m_fPitch = -kPitchLimit;
        m_fSpeedY = 0.0f;
    } else if (m_fPitch >= kPitchLimit) {
        m_fPitch = kPitchLimit;
        m_fSpeedY = 0.0f;
    }

    // The tour computes both angles from the step counter alone and overwrites what the speeds did
    // above. With frames at 1 the first step gives a = 5.2 and a yaw of about 2.43, whatever it
    // was before. The two pitch terms add up to at most 0.24, well within kPitchLimit, so no
    // second clamp is needed.
    if (m_bAutomatic) {
        m_iAutoStep += 4;
        const double a = 1.3 * m_iAutoStep;
        const double b = 1.2 * m_iAutoStep;
        m_fYaw = static_cast<float>(kPi * std::sin(a * 0.000473 * frames) +
                                    0.7721 * kPi * std::cos(a * 0.000179 * frames));
        m_fPitch = static_cast<float>(0.12 * std::cos(b * 0.0037 * frames) + 0.12 * std::sin(b * 0.0017 * frames));
    } else {
        // A slow machine's long interval must not turn the damping into a
        // swing that grows: the turn stops within one frame at most.
        const float damping = std::max(0.0f, 1.0f - 0.05f * frames);
        m_fSpeedX *= damping;
        m_fSpeedY *= damping;
    }

    // Likewise the zoom arrives at its target at most, never past it.
    m_fZoom += (m_fTargetZoom - m_fZoom) * std::min(1.0f, 0.1f * frames);
}

// Sets the speeds rather than adding to them, so each move replaces the last one. At zoom 1, a dx
// of 150 gives 2 * 150 / 15000 = 0.02 radians per 30 ms; the same dy gives twice that with the
// opposite sign.
void SPanoramaMotion::Drag(qint32 dx, qint32 dy)
{
    // A magnified view turns more slowly: zoom 4 halves the speed. The zoom starts at 1.3 and
    // approaches targets between 0.5 and 5 without passing them, so the root is never zero.
    const float s = std::sqrt(m_fZoom);
    m_fSpeedX = 2.0f * static_cast<float>(dx) / (15000.0f * s);
    if (m_bMouseHorizontalInvert)
        m_fSpeedX = -m_fSpeedX;
    m_fSpeedY = -2.0f * static_cast<float>(dy) / (7500.0f * s);
    if (m_bMouseVertikalInvert)
        m_fSpeedY = -m_fSpeedY;
    m_bAutomatic = false;
}

void SPanoramaMotion::Wheel(qint32 delta)
{
    // The factor applies to the zoom reached so far, not to the earlier target. A delta of 120
    // gives 1.48, so zoom 1.0 aims at 1.48; a delta below -250 makes the factor negative, and the
    // clamp turns that into 0.5.
    m_fTargetZoom = std::clamp((static_cast<float>(delta) * 0.004f + 1.0f) * m_fZoom, 0.5f, 5.0f);
    m_bAutomatic = false;
}

QSize PanoramaViewSize(int screenWidth, int screenHeight)
{
    float factor = 0.9f;
    int width = ToMultipleOf32(factor * static_cast<float>(screenWidth));
    int height = ToMultipleOf32(0.5f * factor * static_cast<float>(screenWidth));
    // A screen of 1366 by 600 starts with 1216 by 608, which is too high; factor 0.85 gives 1152
    // by 576, which fits. Seventeen steps of 0.05 bring the factor down to about 0.05, so it stays
    // positive.
    for (int tries = 0; tries < 17 && height >= screenHeight; ++tries) {
        factor -= 0.05f;
        width = ToMultipleOf32(factor * static_cast<float>(screenWidth));
        height = ToMultipleOf32(0.5f * factor * static_cast<float>(screenWidth));
    }
    return QSize(std::max(width, 0), std::max(height, 0));
}

// --- The view -------------------------------------------------------------------------

panoviewQScrollArea::panoviewQScrollArea(QWidget *parent) : QScrollArea(parent) {}

void panoviewQScrollArea::mousePressEvent(QMouseEvent *event)
{
    // This point stays the anchor for the whole drag; later moves are measured from it, not from
    // the previous move.
    m_PressPosition = event->position().toPoint();
    m_iPressScrollX = horizontalScrollBar()->value();
    m_iPressScrollY = verticalScrollBar()->value();
    m_bPressed = true;
    QScrollArea::mousePressEvent(event);
}

void panoviewQScrollArea::mouseReleaseEvent(QMouseEvent *event)
{
    m_bPressed = false;
    QScrollArea::mouseReleaseEvent(event);
}

void panoviewQScrollArea::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking is on: only a move with the button held steers.
    if (m_bPressed) {
        const QPoint position = event->position().toPoint();
        // The signal comes only with a move. While the pointer is held still, no new speed is set
        // and the damping slows the turn.
        emit cursorDrag(m_PressPosition.x() - position.x(), m_PressPosition.y() - position.y());
    }
    QScrollArea::mouseMoveEvent(event);
}

void panoviewQScrollArea::wheelEvent(QWheelEvent *event)
{
    // The view never scrolls.
    if (!(event->buttons() & Qt::LeftButton))
        emit wheelZoom(event->angleDelta().y());
    // Accepting the event without calling the base class keeps QScrollArea from scrolling the
    // label, also when the held button suppressed the zoom.
    event->accept();
}

void panoviewQScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
}

panoviewQLabel::panoviewQLabel(QWidget *parent) : QLabel(parent) {}

void panoviewQLabel::paintEvent(QPaintEvent *)
{
    const QPixmap picture = pixmap();
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(rect(), picture, picture.rect());
}

// --- The dialog -----------------------------------------------------------------------

OrvPanoramaView::OrvPanoramaView(QWidget *parent) : OrvInfoDialog(parent)
{
    m_fFrameInterval = 1.0f;
    m_Motion.m_bMouseVertikalInvert = false;
    m_Motion.m_bMouseHorizontalInvert = false;

    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen the size is derived from 800 by 600, which gives a view of 704 by 352.
    const QRect geometry = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    const QSize view = PanoramaViewSize(geometry.width(), geometry.height());
    m_iViewWidth = view.width();
    m_iViewHeight = view.height();

    setWindowTitle(tr("Panorama Viewer"));
    auto *column = new QVBoxLayout;
    column->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_pMainLayout->addLayout(column);

    m_pScrollArea = new panoviewQScrollArea(this);
    m_pScrollArea->setAlignment(Qt::AlignCenter);
    m_pScrollArea->setCursor(OrvCursor::DragDirection);
    // The label gets the same fixed size as the whole area, so the area's frame could otherwise
    // bring up scroll bars.
    m_pScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pScrollArea->setFixedSize(view);
    m_pScrollArea->setMouseTracking(true);
    connect(m_pScrollArea, &panoviewQScrollArea::wheelZoom, this, &OrvPanoramaView::wheelZoom);
    connect(m_pScrollArea, &panoviewQScrollArea::cursorDrag, this, &OrvPanoramaView::cursorDrag);
    m_pLabel = new panoviewQLabel;
    m_pLabel->setMouseTracking(false);
    m_pLabel->setScaledContents(true);
    m_pLabel->setFixedSize(view);
    m_pScrollArea->setWidget(m_pLabel);
    column->addWidget(m_pScrollArea);

    auto *row = new QHBoxLayout;
    column->addLayout(row);
    // Builds a button as a child of the dialog and appends it to the row, so the order of the
    // calls below is the order on screen.
    auto button = [this, row](const QString &text, const char *icon, QSize size, Qt::Alignment alignment,
                              bool checkable, const QString &toolTip) {
        auto *pushButton = new QPushButton(text, this);
        if (icon)
            pushButton->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
        pushButton->setFixedSize(size);
        pushButton->setCheckable(checkable);
        pushButton->setChecked(false);
        pushButton->setToolTip(GUI::RichToolTip(toolTip));
        row->addWidget(pushButton, 0, alignment);
        return pushButton;
    };
    m_pResetButton = button(tr("Panorama Reset"), nullptr, QSize(106, 34), Qt::AlignLeft | Qt::AlignBottom, false,
                            tr("tooltip Panoramaview reset"));
    connect(m_pResetButton, &QPushButton::clicked, this, &OrvPanoramaView::resetClicked);
    m_pMouseVertikalInvertButton = button(QString(), nullptr, QSize(34, 34), Qt::AlignRight | Qt::AlignBottom,
                                          true, tr("tooltip Panoramaview MouseVertikalInvert"));
    m_pMouseVertikalInvertButton->setIcon(QIcon::fromTheme(QStringLiteral("MouseInvertVertikal")));
    // The handlers hang on clicked, which setChecked does not emit. Code can therefore tick or
    // untick these buttons without starting a handler or writing the settings.
    connect(m_pMouseVertikalInvertButton, &QPushButton::clicked, this, &OrvPanoramaView::mouseVertikalInvertClicked);
    m_pMouseHorizontalInvertButton = button(QString(), nullptr, QSize(34, 34), Qt::AlignLeft | Qt::AlignBottom,
                                            true, tr("tooltip Panoramaview MouseHorizontalInvert"));
    m_pMouseHorizontalInvertButton->setIcon(QIcon::fromTheme(QStringLiteral("MouseInvertHorizontal")));
    connect(m_pMouseHorizontalInvertButton, &QPushButton::clicked, this,
            &OrvPanoramaView::mouseHorizontalInvertClicked);
    m_pAutomaticButton = button(tr("Panorama Automatic"), nullptr, QSize(106, 34), Qt::AlignLeft | Qt::AlignBottom,
                                true, tr("tooltip Panoramaview automatic"));
    connect(m_pAutomaticButton, &QPushButton::clicked, this, &OrvPanoramaView::autoClicked);
    m_pExitButton = button(tr("Panorama Exit"), nullptr, QSize(106, 34), Qt::AlignRight | Qt::AlignBottom, false,
                           tr("tooltip Panoramaview verlassen"));
    connect(m_pExitButton, &QPushButton::clicked, this, &OrvPanoramaView::exitClicked);

    resetClicked();
    // Reset leaves the step counter alone so that a tour resumes where it stopped; only a new
    // dialog starts it at zero.
    m_Motion.m_iAutoStep = 0;
}

QString OrvPanoramaView::SettingsFile()
{
    // The name is appended directly, so the folder text has to end with a separator.
    return Helper::UserFolder() + QStringLiteral("panorama.ini");
}

// Renders one frame, called by showEvent and then by the timer. The clock starts after the buffer
// is fetched, so the measured time covers motion, rendering and pixmap, but not that step.
void OrvPanoramaView::calcView()
{
    const size_t bytes = static_cast<size_t>(m_iViewWidth) * static_cast<size_t>(m_iViewHeight) * 4;
    auto *view = static_cast<uint32_t *>(bytes ? MP_UpdateBuffer(bytes) : nullptr);
    const double start = MP_UI_GetActualTime();

    // An idle view keeps its picture and its last measured time, and the tick costs next to
    // nothing.
    if (m_Motion.IsIdle())
        return;
    m_Motion.Advance(m_fFrameInterval);

    int width = 0;
    int height = 0;
    // The source is asked anew for each rendered frame, so no picture pointer is kept between
    // ticks.
    const uint16_t *source = m_fnSource ? m_fnSource(&width, &height) : nullptr;
    if (view && source && width > 0 && height > 0) {
        MP_MT_CalcPanoramaView(m_iViewWidth, m_iViewHeight, m_iViewWidth, width, height, source, m_Motion.m_fYaw,
                               m_Motion.m_fPitch, m_Motion.m_fZoom, view);
        // The QImage only wraps the buffer. The pixmap has to be made before the image goes out of
        // scope, and the creator's constructor does that.
        QImage image(reinterpret_cast<const uchar *>(view), m_iViewWidth, m_iViewHeight, 4 * m_iViewWidth,
                     QImage::Format_RGB32);
        OrvPixmapCreator creator(&image);
        SetPixmap(creator.m_Pixmap);
    }

    m_pLabel->m_fFrameTime = static_cast<float>(MP_UI_CalcTimeDifference(start));
    m_Motion.m_bRedraw = false;
}

void OrvPanoramaView::cursorDrag(qint32 dx, qint32 dy)
{
    m_Motion.Drag(dx, dy);
    // Drag has ended the tour, so the button must no longer show it as running.
    m_pAutomaticButton->setChecked(false);
}

void OrvPanoramaView::wheelZoom(qint32 delta)
{
    m_Motion.Wheel(delta);
    m_pAutomaticButton->setChecked(false);
}

void OrvPanoramaView::resetClicked()
{
    m_Motion.Reset();
    if (m_pAutomaticButton)
        m_pAutomaticButton->setChecked(false);
}

void OrvPanoramaView::autoClicked()
{
    // By the time clicked arrives, a checkable button already has its new state.
    if (m_pAutomaticButton->isChecked()) {
        m_Motion.m_bAutomatic = true;
        // The tour does not damp the speeds, so leftovers would set the view turning again once
        // the tour is switched off.
        m_Motion.m_fSpeedX = 0.0f;
        m_Motion.m_fSpeedY = 0.0f;
        m_Motion.m_fTargetZoom = 1.0f;
    } else {
        m_Motion.m_bAutomatic = false;
    }
}

void OrvPanoramaView::exitClicked()
{
    close();
}

void OrvPanoramaView::mouseVertikalInvertClicked()
{
    // The flag is applied in Drag, so a turn already under way keeps its direction.
    m_Motion.m_bMouseVertikalInvert = m_pMouseVertikalInvertButton->isChecked();
    MouseInvertToSettings();
}

void OrvPanoramaView::mouseHorizontalInvertClicked()
{
    m_Motion.m_bMouseHorizontalInvert = m_pMouseHorizontalInvertButton->isChecked();
    MouseInvertToSettings();
}

void OrvPanoramaView::CloseControlled()
{
    reject();
}

void OrvPanoramaView::SetPixmap(const QPixmap &pixmap)
{
    m_pLabel->setPixmap(pixmap);
}

void OrvPanoramaView::MouseInvertFromSettings()
{
    const QString file = SettingsFile();
    CIniFile settings;
    // Without a readable file the current flags and buttons stay as they are; a key missing from a
    // readable file counts as false.
    if (!QFileInfo(file).isFile() || !settings.Read(file))
        return;
    m_Motion.m_bMouseVertikalInvert = settings.Value(QStringLiteral("mousevertikalinvert"), false).toBool();
    m_Motion.m_bMouseHorizontalInvert = settings.Value(QStringLiteral("mousehorizontalinvert"), false).toBool();
    m_pMouseVertikalInvertButton->setChecked(m_Motion.m_bMouseVertikalInvert);
    m_pMouseHorizontalInvertButton->setChecked(m_Motion.m_bMouseHorizontalInvert);
}

void OrvPanoramaView::MouseInvertToSettings()
{
    const QString file = SettingsFile();
    CIniFile settings;
    // Reading the existing file first carries its other keys over into the rewritten one.
    if (QFileInfo(file).isFile())
        (void)settings.Read(file);
    settings.SetValue(QStringLiteral("mousevertikalinvert"), m_Motion.m_bMouseVertikalInvert);
    settings.SetValue(QStringLiteral("mousehorizontalinvert"), m_Motion.m_bMouseHorizontalInvert);
    // A setting that cannot be written only means the next show starts
    // without it.
    (void)settings.Write(file);
}

void OrvPanoramaView::showEvent(QShowEvent *event)
{
    // Forces calcView past its idle check, so the frame time read below belongs to this show.
    m_Motion.m_bRedraw = true;
    calcView();
    // A first frame of 20 ms gives an interval of 31 ms, which leaves the event loop time between
    // frames. Advance receives the same value, so motion matches the timer.
    m_fFrameInterval = 1.5f * m_pLabel->m_fFrameTime + 1.0f;
    // A timer left from a show that did not end through done goes first.
    delete m_pFrameTimer;
    m_pFrameTimer = new QTimer(this);
    connect(m_pFrameTimer, &QTimer::timeout, this, &OrvPanoramaView::calcView);
    m_pFrameTimer->start(static_cast<int>(m_fFrameInterval));
    MouseInvertFromSettings();
    OrvInfoDialog::showEvent(event);
}

void OrvPanoramaView::done(int result)
{
    // Stops rendering before the dialog closes; the null pointer lets the next showEvent delete it
    // again without harm.
    delete m_pFrameTimer;
    m_pFrameTimer = nullptr;
    OrvInfoDialog::done(result);
}
