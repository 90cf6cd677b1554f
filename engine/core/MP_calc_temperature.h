#pragma once
// Colour temperature in kelvin to RGB: the engine's one conversion, used for
// white balance, the temperature strip of the RAW window and the light
// operators.

// Writes the colour of temperature t (kelvin) as red, green and blue in 0..1
// into the outputs that are not null. 6,500 K is (close to) white, lower
// temperatures turn red, higher ones blue. A temperature that is not a
// number, or 0 or below, has no colour: every channel is 0.
void MP_UI_GetRGBFromTemperatur(float *r, float *g, float *b, float t);
