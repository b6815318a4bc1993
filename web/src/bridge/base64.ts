// Byte, text and Base64 conversions used by every message that crosses the bridge.

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8');

export function utf8Encode(text: string): Uint8Array {
  return encoder.encode(text);
}

export function utf8Decode(bytes: Uint8Array): string {
  return decoder.decode(bytes);
}

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  }
  return btoa(binary);
}

/** Throws on text that is not Base64; callers log and keep their state. */
export function base64ToBytes(text: string): Uint8Array {
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}

export function base64ToText(text: string): string {
  return utf8Decode(base64ToBytes(text));
}

/** One record of a ParamRealValue payload: parameter index and its plain value. */
export interface RealValueRecord {
  index: number;
  value: number;
}

export const kRealValueRecordSize = 12;

/** Records are 12 bytes each; trailing bytes that do not fill a record are ignored. */
export function decodeRealValues(bytes: Uint8Array): RealValueRecord[] {
  const count = Math.floor(bytes.length / kRealValueRecordSize);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const out: RealValueRecord[] = [];
  for (let i = 0; i < count; i++) {
    const at = i * kRealValueRecordSize;
    out.push({ index: view.getInt32(at, true), value: view.getFloat64(at + 4, true) });
  }
  return out;
}

export function encodeRealValues(records: RealValueRecord[]): Uint8Array {
  const out = new Uint8Array(records.length * kRealValueRecordSize);
  const view = new DataView(out.buffer);
  records.forEach((r, i) => {
    view.setInt32(i * kRealValueRecordSize, r.index, true);
    view.setFloat64(i * kRealValueRecordSize + 4, r.value, true);
  });
  return out;
}

/** The ResizeEditor payload: int32 little-endian width, then height. */
export function encodeEditorSize(width: number, height: number): Uint8Array {
  const out = new Uint8Array(8);
  const view = new DataView(out.buffer);
  view.setInt32(0, Math.round(width), true);
  view.setInt32(4, Math.round(height), true);
  return out;
}
