// glyphs_avx2.cpp -- the shadowed text line compiled with -mavx2; called only after the
// processor has been asked (shaderHasAvx2).
#include "text/text_rows.h"

void drawTextLineAvx2(Surface& target, const GlyphTable& glyphs, const TextLine* line, uint8_t textColour,
                      uint8_t shadowColour) {
    text_rows::drawShadowedLine(target, glyphs, line, textColour, shadowColour);
}
