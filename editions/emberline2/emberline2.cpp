/*
 * Holds the full edition's effect data: thirty named factory programs, a table from parameter
 * index to meaning, the global and preference parameter lists, and the effect configuration that
 * gathers them. kPresetTable turns the program rows into preset-table entries. config() combines
 * every table with the edition's identity, band settings and oversampling buffer lengths into one
 * EffectConfig. That object is built on the first call, and every Emberline constructor receives
 * it.
 */
#include "editions/emberline2/emberline2.h"

namespace emberline2 {

using effect::ParamId;

// Each row holds a program name and one value per host parameter, starting at index 0, and every
// value shown lies in 0..1. A row with fewer than 42 values still compiles and zero-fills the
// rest, while a row with more fails to compile. With fewer than 30 rows, the trailing entries
// would keep a null name and zero values.
const std::array<FactoryProgramValues, kNumPrograms> kFactoryPrograms{{
    {"Default", {1.0f, 0.0f, 1.0f, 1.0f, 0.5f, 0.0f, 1.0f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Mastering First Aid", {1.0f, 1.0f, 1.0f, 1.0f, 0.535f, 0.0f, 1.0f, 0.5f, 0.54f, 0.55f, 1.0f, 0.57f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Mix First Aid 1", {1.0f, 1.0f, 1.0f, 1.0f, 0.55f, 0.0f, 0.5f, 0.5f, 0.75f, 0.75f, 0.65f, 0.65f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Mix First Aid 2", {1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.1f, 0.5f, 0.5f, 0.65f, 0.57f, 0.7f, 0.65f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Mix First Aid 3", {1.0f, 1.0f, 1.0f, 1.0f, 0.6f, 0.0f, 1.0f, 0.5f, 0.56f, 0.57f, 1.0f, 0.57f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Mix First Aid 4", {1.0f, 1.0f, 1.0f, 1.0f, 0.58f, 0.0f, 0.65f, 0.5f, 0.71f, 0.71f, 0.65f, 0.75f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Mix Extra Pressure", {1.0f, 1.0f, 1.0f, 1.0f, 0.6f, 0.2f, 0.6f, 0.75f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.48f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Mix Finalize 1", {1.0f, 1.0f, 1.0f, 1.0f, 0.65f, 0.0f, 0.4f, 0.75f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.75f, 0.5f, 0.25f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Mix Finalize 2", {1.0f, 1.0f, 1.0f, 1.0f, 0.6f, 0.1f, 0.25f, 0.75f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.75f, 0.5f, 0.25f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Mix Finalize 3", {1.0f, 1.0f, 1.0f, 1.0f, 0.55f, 0.2f, 0.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.75f, 0.5f, 0.25f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Mix liteDriven Tape", {1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.15f, 0.0f, 0.0f, 0.485f, 0.54f, 1.0f, 0.4f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.75f, 0.5f, 0.25f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Mix semiDriven Tape", {1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.25f, 0.0f, 0.0f, 0.485f, 0.54f, 1.0f, 0.4f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.75f, 0.5f, 0.25f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Mix heavyDriven Tape", {1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.4f, 0.0f, 0.0f, 0.485f, 0.54f, 1.0f, 0.4f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.75f, 0.5f, 0.25f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"MultiBandLimiter Slow", {1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"MultiBandLimiter Fast", {1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f, 0.65f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"MultiBandCompLim Light", {1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.3f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"MultiBandCompLim Med", {1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"MultiBandCompLim Heavy", {1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.75f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Guitar Track", {1.0f, 0.0f, 1.0f, 0.0f, 0.8f, 0.75f, 0.472f, 0.35f, 0.75f, 0.5f, 0.3f, 0.5f, 1.0f, 0.3f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Clean Guitar Track", {1.0f, 0.0f, 1.0f, 0.0f, 0.625f, 0.155f, 1.0f, 0.31f, 0.58f, 0.35f, 0.825f, 0.575f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"HeavyRythmGuitar Trk", {1.0f, 0.0f, 1.0f, 0.0f, 0.54f, 0.18f, 0.7f, 1.0f, 0.65f, 0.35f, 0.67f, 0.5f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Lead Guitar 1 Track", {1.0f, 0.0f, 1.0f, 0.0f, 0.58f, 0.09f, 1.0f, 0.31f, 0.52f, 0.35f, 0.825f, 0.575f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Lead Guitar 2 Track", {1.0f, 0.0f, 1.0f, 0.0f, 0.58f, 0.09f, 1.0f, 0.22f, 0.52f, 0.475f, 0.825f, 0.575f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Vintage Guitar Trk", {1.0f, 0.0f, 1.0f, 0.0f, 0.75f, 0.125f, 0.145f, 0.35f, 0.25f, 0.75f, 0.75f, 0.85f, 1.0f, 0.375f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Bass Line Track", {1.0f, 0.0f, 1.0f, 0.0f, 0.72f, 0.45f, 0.28f, 0.45f, 0.5f, 0.665f, 0.5f, 0.6f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Funky Bass Drum Trk", {1.0f, 0.0f, 1.0f, 0.0f, 0.72f, 0.082f, 0.682f, 0.82f, 0.5f, 0.665f, 0.5f, 0.5f, 1.0f, 0.28f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Snare Drum Track", {1.0f, 0.0f, 1.0f, 0.0f, 0.675f, 0.3f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Track Tape Slow", {1.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.2f, 0.25f, 0.5f, 0.42f, 0.4f, 0.8f, 0.1f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Track Tape Normal", {1.0f, 0.0f, 1.0f, 1.0f, 0.5f, 0.25f, 0.5f, 0.5f, 0.42f, 0.42f, 0.9f, 0.15f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Track Tape Fast", {1.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.25f, 0.75f, 0.5f, 0.45f, 0.42f, 1.0f, 0.2f, 1.0f, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
}};

namespace {

// Maps each parameter index to its meaning. Indices 0..41 are the 42 host parameters and index 42
// stays None. Indices 43..48 and 57 lie past the host range but still carry a meaning.
constexpr std::array<ParamId, effect::kMaxParamIndex> kParamMap = [] {
  std::array<ParamId, effect::kMaxParamIndex> map{};
  // The fill must run before the loops. A value-initialized ParamId is 0, which the loop below
  // makes Process, so without the fill every skipped index would read as Process.
  map.fill(ParamId::None);
  // 0..30 follow the order of the meanings, Process to L R.
  for (int i = 0; i <= 30; ++i) map[i] = static_cast<ParamId>(i);
  // Host indices 31..41 all share ProgramOnly instead of a meaning of their own.
  for (int i = 31; i <= 41; ++i) map[i] = ParamId::ProgramOnly;
  // Indices 49..56 stay None, among them the editor's page switches, LEDs and latency area.
  map[43] = ParamId::VuIntegr;
  map[44] = ParamId::VuRefer;
  map[45] = ParamId::PpmIntegr;
  map[46] = ParamId::PpmReturn;
  map[47] = ParamId::OverIndic;
  map[48] = ParamId::KnobMode;
  // Index 57 is the editor's channel selector, the last of its 58 indices.
  map[57] = ParamId::ChannelSelector;
  return map;
}();

constexpr std::array<ParamId, 7> kGlobals{ParamId::Process, ParamId::MonoStereo, ParamId::Meters, ParamId::MeterType,
                                          ParamId::Reserved, ParamId::MeterScale, ParamId::Weq};
// The save order below names the same six parameters with the last two swapped, so KnobMode comes
// before OverIndic there.
constexpr std::array<ParamId, 6> kPreferenceLoad{ParamId::VuIntegr, ParamId::VuRefer, ParamId::PpmIntegr,
                                                 ParamId::PpmReturn, ParamId::OverIndic, ParamId::KnobMode};
constexpr std::array<ParamId, 6> kPreferenceSave{ParamId::VuIntegr, ParamId::VuRefer, ParamId::PpmIntegr,
                                                 ParamId::PpmReturn, ParamId::KnobMode, ParamId::OverIndic};

// Built during static initialization from the rows above, which are defined earlier in this file
// and so are initialized first. Entry k takes row k's name and values, which keeps the program
// order.
const std::array<presets::FactoryProgram, kNumPrograms> kPresetTable = [] {
  std::array<presets::FactoryProgram, kNumPrograms> table{};
  for (int k = 0; k < kNumPrograms; ++k) table[k] = {kFactoryPrograms[k].name, kFactoryPrograms[k].values};
  return table;
}();

}  // namespace

// Built on the first call and returned by reference afterwards, and the initialization of a
// function-local static runs only once even if first calls race on several threads. The designated
// initializers must follow EffectConfig's member order, or the code fails to compile. The three
// oversampling lengths line up by position: each latency base is its ring length plus one and each
// peak window is half its ring length, for example 513 = 512 + 1 and 256 = 512 / 2.
const effect::EffectConfig& config() {
  static const effect::EffectConfig kConfig{
      .presets = {.uniqueId = fourCharCode('K', 'R', 'Z', 'T'),
                  .numParams = kNumParams,
                  .numPrograms = kNumPrograms,
                  .registryKey = "Emberline20",
                  .factoryPrograms = kPresetTable},
      .effectName = "VOQ Emberline2",
      .productString = "VOQ Emberline2 - analog saturation & compression emulator",
      .vendorVersion = 2510,
      .paramAt = kParamMap,
      .globalParams = kGlobals,
      .preferenceLoadOrder = kPreferenceLoad,
      .preferenceSaveOrder = kPreferenceSave,
      .bandSaturation = {16.0, 0.25},
      .bandRelease = {256.0, 0.0625},
      .bandSaturationDisplaySpanDb = 24.0,
      .hasOversampling = true,
      .monoPassThroughScaled = true,
      .oversamplerLatency = true,
      .latencyBase = {{513, 1025, 2049}},
      .delayRingLength = {{512, 1024, 2048}},
      .peakWindowLength = {{256, 512, 1024}},
  };
  // Every caller, including each Emberline constructor, gets this same object, which lives until
  // the program ends.
  return kConfig;
}

}  // namespace emberline2
