/*
 * Pairs each layer mode number with its list text and looks a text up by its number. The table's
 * order groups related modes, so a position in it is not a mode number: position 3 holds mode 4
 * and position 4 holds mode 3. Code that has a mode number must therefore go through
 * MP_LayerMethodTextId, or compare the method field itself, and must not index the table with it.
 */
#include "engine/core/MP_calccl_layer.h"

// The list texts are German source strings, translated through the usual
// translation files; they are written here exactly as the translations key them.
const MP_LayerMethodListEntry MP_LayerMethodList[MP_LAYER_METHOD_COUNT] = {
    {0, "Blendmode Normal"},
    {1, "Blendmode Aufhellen"},
    {2, "Blendmode Abdunkeln"},
    {4, "Blendmode Durchschnitt"},
    {3, "Blendmode Multiplizieren"},
    {5, "Blendmode Länge"},
    {6, "Blendmode Doppelte Stärke"},
    {26, "Blendmode Kubisch"},
    {27, "Blendmode Euklidisch"},
    {30, "Blendmode Überblenden"},
    {7, "Blendmode Differenz"},
    {8, "Blendmode Negation"},
    {10, "Blendmode Ausschluss"},
    {31, "Blendmode Invers Addieren"},
    {9, "Blendmode Negativ Multiplizieren"},
    {12, "Blendmode Weiches Licht"},
    {13, "Blendmode Hartes Licht"},
    {18, "Blendmode Lineares Licht"},
    {19, "Blendmode Strahlendes Licht"},
    {20, "Blendmode Lichtpunkt"},
    {14, "Blendmode Farbig abwedeln"},
    {15, "Blendmode Farbig nachbelichten"},
    {16, "Blendmode Linear abwedeln"},
    {17, "Blendmode Linear nachbelichten"},
    {22, "Blendmode Reflektieren"},
    {23, "Blendmode Leuchten"},
    {28, "Blendmode Farbe expandieren"},
    {29, "Blendmode Farbe komprimieren"},
    {21, "Blendmode Harte Mischung"},
    {11, "Blendmode Quadratische Division"},
    {24, "Blendmode Phoenix"},
    {25, "Blendmode Division"},
    {32, "Blendmode Schatten dominieren"},
    {33, "Blendmode Mitteltöne dominieren"},
    {34, "Blendmode Lichter dominieren"},
    {35, "Blendmode Graustufen dominieren"},
    {36, "Blendmode Farben dominieren"},
    {37, "Blendmode Rotkanal"},
    {38, "Blendmode Grünkanal"},
    {39, "Blendmode Blaukanal"},
    {40, "Blendmode kein Rotkanal"},
    {41, "Blendmode kein Grünkanal"},
    {42, "Blendmode kein Blaukanal"},
};

const char *MP_LayerMethodTextId(int method)
{
    // The entries are not sorted by number, so the search has to look through them one by one;
    // mode 30, for example, is found at position 9.
    for (const MP_LayerMethodListEntry &entry : MP_LayerMethodList) {
        if (entry.method == method)
            return entry.textId;
    }
    // Reached for numbers such as -1 or 43, so a caller has to test for null before it uses the
    // text.
    return nullptr;
}
