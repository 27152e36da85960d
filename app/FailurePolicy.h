// What the program does when a show cannot have its photos or its picture: the message
// the user reads, what Settei.ini keeps under ERRORMSG, and whether the program ends.
// These decisions are made here only; the texts of the causes are in PhotoShortage.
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

// The start-up could not set up the catalogue from the program's photo folder: the
// message with its cause, ERRORMSG when there are too few photos, then the end.
void endStartUp(ProgramState& program, const ShortageReport& why, int32_t L,
                const std::string& importLogPath);

// Before a show: true when it may start (imports then pause until the show ends). While
// imports are still under way with fewer than L photos ready, false (a show asked for by
// the user is told why). When no more photos can come, a library waits and says why once;
// the program's own folder ends as at the start-up.
bool beginShowSupply(PhotoSupply& supply, CAllocTex& core, ProgramState& program, bool askedByUser);

// Photos of a batch could not be read and were set aside: a notice, and the show goes on.
void tellUnreadablePhotos();

// What the user hears when a show has ended by a failure: a start without a context or a
// first batch ends the program; a later batch that cannot be prepared is told; photos
// that could not be read and left fewer than L are told as a shortage.
void tellShowFailure(PhotoSupply& supply, const CAllocTex& core, ProgramState& program,
                     ShowStartResult started, std::optional<BuildResult> failure);
