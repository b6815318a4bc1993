// MIDI messages of the performance wheels, sent to the plug-in's MIDI input.

import { HostBridge } from './HostBridge';
import { clamp } from '../util/math';

export const kControlChange = 176;
export const kPitchBend = 224;

/** Control change 7 (volume) or 1 (modulation) for a wheel position 0..1. */
export function wheelCcMessage(cc: number, position: number): [number, number, number] {
  return [kControlChange, cc, clamp(Math.round(position * 127), 0, 127)];
}

/** Pitch bend for a wheel position 0..1 (0.5 is the centre, 8192). */
export function bendMessage(position: number): [number, number, number] {
  const v = clamp(Math.round(position * 16383), 0, 16383);
  return [kPitchBend, v & 127, (v >> 7) & 127];
}

export function sendWheelCc(cc: number, position: number): void {
  HostBridge.sendMidi(...wheelCcMessage(cc, position));
}

export function sendBend(position: number): void {
  HostBridge.sendMidi(...bendMessage(position));
}
