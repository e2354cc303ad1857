// scalar_frame.h -- the show's frame drawn by the portable routines without vector code.
#pragma once

// One frame as renderFrame() draws it, with shadeFramePortable's and drawTextLinePortable's
// rows compiled without the vectoriser.
void scalarFrame();
