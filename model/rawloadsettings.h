#pragma once
// What the image model reads of the RAW development window while it loads
// and converts pictures, as one value.
//
// The loading code runs on worker threads (image loader, batch), which must
// never touch a widget: the window (on the GUI thread) publishes its values
// with SetRawLoadSettings whenever they change, and every load takes a copy
// with RawLoadSettings() before it starts. The defaults are the window's own.

struct SRawLoadSettings
{
    // "Entrauschen": detail denoise (quality 1, 2) or plain denoise (0).
    bool denoiseGroup = false;
    bool denoiseDark = true;
    bool denoiseHotPixel = false;
    float denoiseSlider = 24.0f / 99.0f; // the slider's fraction (centre 25 of 1..100)
    int denoiseQuality = 0;              // 0, 1 or 2
    // "Optimierung der Belichtung".
    bool optimizeGroup = false;
    bool optimizeDarkGrey = false;
    // "Weißabgleich": the temperature of the light to undo, in kelvin;
    // negative for "automatisch", which keeps the camera's white balance.
    bool whiteBalanceGroup = false;
    float whiteBalanceTemperature = -1.0f;
    // "Farbraum": index into the sixteen colour spaces of the window's list.
    bool colourSpaceGroup = false;
    int colourSpaceIndex = 1;
    bool optimizeExposure = false;       // "Belichtung optimieren"
    // "Ausrichtung".
    bool alignmentGroup = false;
    bool alignmentDisplacement = false;  // "Verschiebung korrigieren"
    bool alignmentRotate = false;        // "Kamerarotation korrigieren"
    bool alignmentZoom = false;          // "Kamerazoom korrigieren"
    bool alignmentDetail = false;        // "Bewegung/ Scherung/ Drehung korrigieren"
    bool alignmentMicroDetails = false;  // "Mikrodetails korrigieren"
    bool alignmentAutoCrop = false;      // "automatischer Beschnitt ausgerichteter Bilder"
    bool alignmentGenetic = false;       // "genetischen Algorithmus verwenden"
    int alignmentQuality = 1;            // the checked quality button, 0 "schnell" .. 3 "ultra"
    int alignmentInterpolation = 0;      // "Interpolation keine" .. "Interpolation S-Kurve kubisch"
    float alignmentAccuracy = 49.0f / 99.0f;    // "Genauigkeit", the slider's fraction
    float alignmentSearchRadius = 0.5f;         // "Suchradius", the slider's fraction
    // "Geisterbildkorrektur".
    bool deghostGroup = false;
    bool deghostLocal = false;                  // "use local MTB"
    float deghostIntensity = 0.5f;              // "Intensität" (0 to 200 %), the slider's fraction
    float deghostSharpness = 49.0f / 99.0f;     // "Schärfe", the slider's fraction
    int deghostLocalMethod = 2;                 // 0 "Landschaft/Himmel" .. 3 "Sportwagen/Feuer"
    bool deghostPanorama = false;               // "panorama checkbox"
    // Working size in percent of the pixel count, and the resampling method
    // 0 "1st order BSpline", 1 "bilinear", 2 "cubic bspline", 3 "cubic",
    // 4 "O-Spline", 5 "sinc filter".
    double scalePercent = 100.0;
    int scaleMethod = 4;
    // "automatische Drehung": turn loaded pictures upright by their EXIF
    // orientation.
    bool orientation = false;
};

// The values last published (the defaults before the first). Thread-safe.
SRawLoadSettings RawLoadSettings();
void SetRawLoadSettings(const SRawLoadSettings &settings);
