// What the program does when a show cannot get its photos or its picture: the message the
// user sees, what Settei.ini stores under ERRORMSG, and whether the program ends. These
// decisions are made only here; the texts of the causes are in PhotoShortage.
#pragma once

#include "app/ShowStartResult.h"
#include "photos/TextureBuilder.h"

#include <cstdint>
#include <optional>
#include <string>

class CAllocTex;
class PhotoSupply;
class ProgramState;
struct ShortageReport;

// The start-up could not set up the catalogue from the program's photo folder. Shows the
// message with its cause, writes ERRORMSG when there are too few photos, then ends the
// program.
void endStartUp(ProgramState& program, const ShortageReport& why, int32_t L,
                const std::string& importLogPath);

// Called before a show. Returns true when the show may start (imports then pause until
// the show ends). Returns false while imports are still running and fewer than L photos
// are ready; if the user asked for the show, a message explains why. When no more photos
// can come, a library waits and shows the reason once; the program's own folder ends the
// program, as at start-up.
bool beginShowSupply(PhotoSupply& supply, CAllocTex& core, ProgramState& program, bool askedByUser);

// Photos of a batch could not be read and were set aside: a notice, and the show goes on.
void tellUnreadablePhotos();

// The message shown to the user when a show has ended with a failure. A start without a
// context or without a first batch ends the program. A later batch that cannot be
// prepared is reported. Unreadable photos that left fewer than L are reported as a
// shortage.
void tellShowFailure(PhotoSupply& supply, const CAllocTex& core, ProgramState& program,
                     ShowStartResult started, std::optional<BuildResult> failure);
