/*
 * Reads the film-type XML file into elements and replays one film-type record as a sequence of
 * OpenCL kernels. ReadFilmFile filters the "operator" elements, ShippedFile keeps the parsed
 * result for the life of the program, and FilmTypes hands out pointers into it. SElement::Record
 * turns an element's text attributes into the numbers FilmStepsByHand works from. That function
 * uses one parameter record for all its steps and passes the same picture buffer as both picture
 * arguments, so the order of the steps is part of the result.
 */
#include "tests/model/filmtypefixtures.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_params.h"
#include "engine/core/openclmanager.h"

#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>

#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>

namespace filmtypes
{
QString SElement::Name() const
{
    auto it = attributes.find("name");
    return it == attributes.end() ? QString() : it->second;
}

// The index i addresses both kFilmTypeFields and values, so the two must keep the same order. A
// missing attribute is passed on as a null view, which leaves the choice of the value to
// FilmTypeFieldValue.
SFilmTypeRecord SElement::Record() const
{
    SFilmTypeRecord record;
    for (int i = 0; i < SFilmTypeRecord::eFieldCount; ++i) {
        auto it = attributes.find(kFilmTypeFields[i].attribute);
        record.values[static_cast<size_t>(i)] =
            FilmTypeFieldValue(i, it == attributes.end() ? QStringView() : QStringView(it->second));
    }
    return record;
}

SFilmFile ReadFilmFile(const QString &path)
{
    SFilmFile file;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        file.error = QStringLiteral("cannot open ") + path;
        return file;
    }
    QXmlStreamReader xml(&f);
    int records = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The first start element of a document is its root, so later elements leave the name
        // alone.
        if (file.rootName.isEmpty())
            file.rootName = xml.name().toString();
        if (xml.name() != QLatin1String("operator"))
            continue;
        SElement element;
        element.line = xml.lineNumber();
        for (const QXmlStreamAttribute &a : xml.attributes())
            element.attributes[a.name().toString().toStdString()] = a.value().toString();
        bool versionOk = false;
        // Looking up with [] adds an empty "version" or "visible" where the file has none, so
        // taken elements have both keys. A version that is no number counts as 0 and passes the
        // limit, while a missing "visible" rejects the element.
        const int version = element.attributes["version"].toInt(&versionOk);
        const bool taken = element.attributes["visible"] == QLatin1String("1") &&
                           (versionOk ? version : 0) <= kMaxVersion && records < kMaxFilmTypes;
        if (!taken) {
            ++file.skipped;
            continue;
        }
        // Separators don't use up the limit of 512, but once that many film types are taken, later
        // separators are skipped as well.
        if (!element.IsSeparator())
            ++records;
        file.taken.push_back(std::move(element));
    }
    // A parse error also ends the loop above, so the elements taken before it stay in the result
    // beside the error text.
    if (xml.hasError())
        file.error = xml.errorString() + QStringLiteral(" at line ") + QString::number(xml.lineNumber());
    return file;
}

const SFilmFile &ShippedFile()
{
    static const SFilmFile file =
        ReadFilmFile(QStringLiteral(ACUTIX_SYSTEM_PRESETS_DIR) + QStringLiteral("/filmtypes_acutix.xml"));
    return file;
}

// The pointers stay valid until the program ends, because they point into the constant static
// object of ShippedFile.
std::vector<const SElement *> FilmTypes()
{
    std::vector<const SElement *> records;
    for (const SElement &e : ShippedFile().taken)
        if (!e.IsSeparator())
            records.push_back(&e);
    return records;
}

// Runs the film-type stage's steps of one record one after the other through
// the OpenCL manager, as the stage's table gives them; the kernel left out is
// not run. Returns the kernels run, in order.
std::vector<std::string> FilmStepsByHand(const SFilmTypeRecord &film, float s, float g, uint16_t *b, int w, int h,
                                         const char *leftOut, const QSize &full)
{
    using F = SFilmTypeRecord;
    const auto &v = film.values;
    OpenCLManager *m = OpenCLManager::getInstance();
    std::vector<std::string> run;
    MP_Params r;
    // Done once for all steps: each step clears only the parameter table r.p, so the preview scale
    // set here lasts through the run.
    MP_InitOperatorRecord(&r, MP_UI_GetPreviewScalingFactorFromResolution(full.isEmpty() ? w : full.width(),
                                                                          full.isEmpty() ? h : full.height(), w, h));
    // Writes x into the even slots and y into the odd ones, with x spaced 0.2 apart; six values
    // therefore span 0 to 1.
    auto curve = [&r](int row, std::initializer_list<float> y) {
        int i = 0;
        for (float value : y) {
            r.p[row][2 * i] = 0.2f * static_cast<float>(i);
            r.p[row][2 * i + 1] = value;
            ++i;
        }
    };
    auto step = [&](bool runs, const char *kernel, int layerRow, const std::function<void()> &rows) {
        if (!runs)
            return;
        // Without clearing, rows of the previous kernel would leak into this one.
        std::memset(r.p, 0, sizeof(r.p));
        rows();
        r.p[layerRow][1] = 100.0f;
        if (leftOut && std::strcmp(kernel, leftOut) == 0)
            return;
        run.push_back(kernel);
        m->executeKernel(kernel, static_cast<unsigned>(w), static_cast<unsigned>(h), b, b, 6, 6, &r, -1, 0.0f, 0.0f,
                         true, true);
    };

    // The rows spread evenly about 0.5: infrared 0.5 gives mid 0.25 and the rows 0.25, 0.45, 0.75,
    // 0.3, 0.25, 0.25.
    const float infrared = s * v[F::eInfrared];
    const float mid = (1.0f - infrared) / 2.0f;
    step(infrared > 0.005f, "MP_calcPixelHueExpose", 6, [&] {
        const float rows[6] = {mid, mid + 0.4f * infrared, mid + infrared, mid + 0.1f * infrared, mid, mid};
        for (int i = 0; i < 6; ++i)
            r.p[i][0] = rows[i];
    });
    float palette[8];
    bool shifted = false;
    // Relies on eight palette fields in a row from ePalRed. The power enlarges small shifts, and
    // the sign is put back separately because a negative base would give NaN. At s = 1 a value of
    // 0.5625 is off by 0.0625, which becomes 0.125 and so 0.625.
    for (int i = 0; i < 8; ++i) {
        const float d = s * (v[F::ePalRed + i] - 0.5f);
        palette[i] = 0.5f + (d < 0.0f ? -1.0f : 1.0f) * std::pow(std::fabs(d), 0.75f);
        shifted = shifted || std::fabs(palette[i] - 0.5f) >= 0.001f;
    }
    step(shifted, "MP_calcPixelColorPalette", 8, [&] {
        for (int i = 0; i < 8; ++i)
            r.p[i][0] = palette[i];
    });
    const float colorize = s * v[F::eColorizeI];
    step(std::fabs(colorize) >= 0.001f, "MP_calcPixelColorMix", 2, [&] {
        r.p[0][0] = colorize;
        r.p[1][2] = v[F::eColorizeR];
        r.p[1][3] = v[F::eColorizeG];
        r.p[1][4] = v[F::eColorizeB];
    });
    const float vignette = s * v[F::eVignette];
    step(std::fabs(vignette) >= 0.001f, "MP_calcPixelVignette", 5, [&] {
        r.p[0][0] = 0.5f + 0.5f * vignette;
        r.p[1][0] = 0.1f;
        r.p[2][0] = 1.0f;
        r.p[3][0] = r.p[3][1] = 0.5f;
        r.p[4][2] = r.p[4][3] = r.p[4][4] = 1.0f;
    });
    const float gradation = s * v[F::eGradation];
    step(std::fabs(gradation) >= 0.001f, "MP_calcPixelGradationLagrange", 1, [&] {
        // Zero gives the straight line; 0.1 gives 0, 0.1, 0.35, 0.65, 0.9, 1, a steeper middle
        // with fixed ends.
        curve(0, {0.0f, 0.2f - gradation, 0.4f - 0.5f * gradation, 0.6f + 0.5f * gradation, 0.8f + gradation, 1.0f});
    });
    // Intensity blends between the neutral 0.5 and the record's value: 0.7 at s = 0.5 gives 0.6,
    // and s = 0 gives 0.5, which skips the step.
    const float brightness = s * v[F::eBrightness] + 0.5f * (1.0f - s);
    const float contrast = s * v[F::eContrast] + 0.5f * (1.0f - s);
    step(std::fabs(brightness - 0.5f) >= 0.001f || std::fabs(contrast - 0.5f) >= 0.001f, "MP_calcPixelBasicTools",
         4, [&] {
             r.p[0][0] = brightness;
             r.p[1][0] = contrast;
             r.p[2][0] = 0.5f;
             curve(3, {1, 1, 1, 1, 1, 1});
         });
    const float denoiseSharp = s * v[F::eDenoiseSharp];
    // The sign picks the kernel and the magnitude its strength, so leftOut must name the one that
    // the record's sign selects.
    step(std::fabs(denoiseSharp) >= 0.001f, denoiseSharp < 0 ? "MP_calcPixelDeNoiseAverage" : "MP_calcPixelSharpen",
         2, [&] {
             r.p[0][0] = std::fabs(denoiseSharp);
             curve(1, {1, 1, 1, 1, 1, 1});
         });
    const float saturation = s * v[F::eSaturation] + 0.5f * (1.0f - s);
    step(std::fabs(saturation - 0.5f) >= 0.001f, "MP_calcPixelColorIntensity", 2, [&] {
        r.p[0][0] = saturation;
        curve(1, {1, 1, 1, 1, 1, 1});
    });
    // Here the neutral value is 0.36, so both the blend and the threshold are measured from it
    // instead of 0.5.
    const float temperature = s * v[F::eTemperature] + 0.36f * (1.0f - s);
    step(std::fabs(temperature - 0.36f) >= 0.001f, "MP_calcPixelColorTemperature", 2, [&] {
        r.p[0][0] = temperature;
        curve(1, {1, 1, 1, 1, 1, 1});
    });
    // Graining depends on g alone, so it runs even at intensity 0.
    step(std::fabs(g) >= 0.001f, "MP_calcPixelAddGrain", 3, [&] {
        r.p[0][0] = g;
        r.p[1][0] = v[F::eGrainSize];
        curve(2, {1.0f, 0.8f, 0.65f, 0.52f, 0.41f, 0.31f});
    });
    const float aura = s * v[F::eAura];
    step(std::fabs(aura) >= 0.001f, "MP_calcPixelGaussAura", 3, [&] {
        r.p[0][0] = 0.2f;
        r.p[1][0] = aura;
        r.p[2][0] = 0.25f * aura;
    });
    // Both points are used unscaled by s: a record whose points differ from 0 and 1 gets this step
    // at intensity 0 too.
    const float black = v[F::eBlackPoint];
    const float white = v[F::eWhitePoint];
    step(std::fabs(black) >= 0.001f || std::fabs(white - 1.0f) >= 0.001f, "MP_calcPixelmanualbwpoint", 2, [&] {
        r.p[0][0] = black;
        r.p[1][0] = white;
    });
    return run;
}
} // namespace filmtypes
