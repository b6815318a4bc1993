// The twelve converters between MKS-80 parameter bytes and the instrument's normalized values.
// Every encoder returns its lowest-value byte for x <= 0 and its highest-value byte for x >= 1.
#pragma once

#include <cstdint>

namespace cv9::mks {

double decodePercent(std::uint8_t b);
std::uint8_t encodePercent(double x);

double decodeFourStepReversed(std::uint8_t b);
std::uint8_t encodeFourStepReversed(double x);

double decodeThreeStepReversed(std::uint8_t b);
std::uint8_t encodeThreeStepReversed(double x);

double decodeSwitchReversed(std::uint8_t b);
std::uint8_t encodeSwitchReversed(double x);

double decodeLfoWave(std::uint8_t b);
std::uint8_t encodeLfoWave(double x);

double decodeSyncMode(std::uint8_t b);
std::uint8_t encodeSyncMode(double x);

double decodeVco1Range(std::uint8_t b);
std::uint8_t encodeVco1Range(double x);

double decodeVco2Range(std::uint8_t b);
std::uint8_t encodeVco2Range(double x);

// Key mode has no encoder of its own: it is sent with encodeFourStepReversed.
double decodeKeyMode(std::uint8_t b);

double decodeSplitPoint(std::uint8_t b);
std::uint8_t encodeSplitPoint(double x);

double decodeFiveStep(std::uint8_t b);
std::uint8_t encodeFiveStep(double x);

double decodeHoldMode(std::uint8_t b);
std::uint8_t encodeHoldMode(double x);

} // namespace cv9::mks
