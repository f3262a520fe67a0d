// Level steps: audio whose gain changed once every block of B samples and
// was not smoothed (an envelope, a fade or automation applied per block of a
// plug-in's buffer) jumps at every block's first sample. An MDCT frame that
// starts on such a jump keeps its splatter out of the coefficients, so where
// the music above it leaves little but the steps (audio upsampled to 96 kHz,
// above all) the frames count more near-zero coefficients at that one
// alignment, sharply, as at a codec's grid. So the steps are found apart
// from the grids, from where the jumps lie in the samples, and a grid on
// them is not counted. That is the safer of two mistakes: decoders of quiet
// audio can jump at their own frames' boundaries too, and a block as long as
// a codec's frame starting where its frames do cannot be told from them (3
// of 1,764 lossy corpus items were missed so). Window-free.
#pragma once

#include "frame_set.h"

// Block lengths looked for, a power of two each (a plug-in's buffer).
const int LEVEL_STEP_BLOCKS[] = {128, 256, 512, 1024};
// A snippet votes for the phase where its jumps are largest; the steps are
// found where at least this many snippets, and at least LEVEL_STEP_SHARE of
// those that vote, agree within a sample. By chance three in B agree.
const int LEVEL_STEP_VOTES_MIN = 8;
const double LEVEL_STEP_SHARE = 0.25;
// The block found is the longest that agrees at least this share as well as
// the best length does.
const double LEVEL_STEP_NEARLY = 0.7;
// A grid lies on the steps within this many samples (AAC's long frames
// were found up to 28 samples after blocks of 1,024; Vorbis's on them).
const int LEVEL_STEP_REACH = 32;

struct LevelSteps
{
    int block = 0;  // the longest block length found, 0 when none
    int phase = 0;  // the track's sample index of a block's first sample, modulo `block`
    int agreeing = 0;
    int voting = 0;
};

LevelSteps FindLevelSteps(const FrameSet& set);
// Whether a grid of `span` samples (a frame's hop, or a moving grid's step)
// at `alignment` (its frames' first samples modulo `span`) lies on the steps:
// on every step that the shorter of the two periods shares.
bool GridOnLevelSteps(const LevelSteps& steps, int alignment, int span);
