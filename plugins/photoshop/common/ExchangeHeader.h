#pragma once
// The four header lines of an exchange image file: magic, width, height and
// the maximum ("P6" 65535) or scale ("PF" -1), each ended by a line feed.
// A reader also takes the lines as tokens separated by blanks.

#include "plugins/photoshop/common/ImageHeader.h"
#include "plugins/photoshop/host/HostInterface.h"

namespace acutix::photoshop {
// One header line; the text must be shorter than 31 characters (-50, nothing
// written). -20 when the write fails.
int16 WriteHeaderLine(int iFile, const char *pcText);
int16 WriteHeaderLine(int iFile, int iValue);
// Magic, width, height and maximum, the numbers as decimals.
int16 WriteImageHeader(int iFile, const SImageHeader &header);

// A token of at most 32 bytes, ended by a line feed or a blank (consumed);
// -50 without an end within 33 bytes read.
int16 ReadHeaderToken(int iFile, char (&token)[33]);
// The four tokens; negative sizes are 0, the maximum is read as a decimal
// prefix ("-1.000000" is -1). A number outside the 32-bit range is -19.
int16 ReadImageHeader(int iFile, SImageHeader &header);
} // namespace acutix::photoshop
