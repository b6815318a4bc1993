// The Standard MIDI File that holds an MKS-80 bulk dump, paced for playback into the unit, and the
// default name a saved dump is offered under.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace cv9::mks {

// Format 0, 480 ticks per quarter, tempo 500000 us; WSF, every complete SysEx message of the dump
// 192 ticks (200 ms) apart, EOF, end of track. WSF and EOF carry the unit of the dump's first DAT
// (0 without one). Empty when the dump is empty, datCount < 1, or no complete message is found.
std::vector<std::uint8_t> buildBulkDumpSmf(std::span<const std::uint8_t> dump, int datCount);

// MIDI variable-length quantity: seven bits per byte, most significant first, bit 7 set on all
// but the last byte (1 to 5 bytes).
void appendVarLen(std::vector<std::uint8_t>& out, std::uint32_t value);

void appendBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value);

// "MKS-80-Backup-YYYYmmdd-HHMMSS" (no extension) for the given local time, or for now (the
// platform's local time).
std::string MakeBackupFileName(const platform::LocalTime& localTime);
std::string MakeBackupFileName();

} // namespace cv9::mks
