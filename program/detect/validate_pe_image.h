// Whether the image holds a well-formed 32-bit PE image whose entry point
// lies inside its sections. Fills the view's dwNtHeaders, nSections and
// dwFirstSection on the way. Files of 312 bytes or fewer are never images
// here, and the NT headers must begin in the first half of the file.
#pragma once

#include "program/detect/pe_image_view.h"

bool ValidatePeImage(PeImageView& view);
