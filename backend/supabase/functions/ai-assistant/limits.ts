// What one request may carry: the length of the typed command and of a recording. A recording's
// length is read from its own header (WAV: data bytes over byte rate; FLAC: STREAMINFO samples
// over sample rate).
import { AssistantError } from "./errors.ts";

export const maxTextLength = 600;
export const maxAudioSeconds = 25;
// The sheet stops recording when its one-second timer reaches 25, so the file runs a little past
// 25 s; a second of grace keeps such recordings.
export const audioGraceSeconds = 1;
// Far above 26 s of what the program records (16 kHz mono), below what a request should carry.
export const maxAudioBytes = 3 * 1024 * 1024;

export type AudioMime = "audio/flac" | "audio/wav";

export function checkTextLength(text: string): void {
  if (text.length > maxTextLength) {
    throw new AssistantError("text_too_long", `text: more than ${maxTextLength} characters`, "text");
  }
}

export function checkAudioLength(bytes: Uint8Array, mime: AudioMime): void {
  if (bytes.length > maxAudioBytes) {
    throw new AssistantError("audio_too_long", `audio_base64: more than ${maxAudioBytes} bytes`, "audio_base64");
  }
  const seconds = mime === "audio/wav" ? wavSeconds(bytes) : flacSeconds(bytes);
  if (seconds === null) {
    throw new AssistantError("voice_not_understood", `audio_base64: not a readable ${mime} recording`, "audio_base64");
  }
  if (seconds > maxAudioSeconds + audioGraceSeconds) {
    throw new AssistantError(
      "audio_too_long",
      `audio_base64: ${seconds.toFixed(1)} s, more than ${maxAudioSeconds} s`,
      "audio_base64",
    );
  }
}

const ascii = (bytes: Uint8Array, at: number, length: number) =>
  String.fromCharCode(...bytes.subarray(at, at + length));

/** Seconds of a RIFF/WAVE recording, or null when its header is not one. */
export function wavSeconds(bytes: Uint8Array): number | null {
  if (bytes.length < 12 || ascii(bytes, 0, 4) !== "RIFF" || ascii(bytes, 8, 4) !== "WAVE") return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let byteRate = 0;
  for (let at = 12; at + 8 <= bytes.length;) {
    const id = ascii(bytes, at, 4);
    const size = view.getUint32(at + 4, true);
    const body = at + 8;
    if (id === "fmt " && size >= 16 && body + 16 <= bytes.length) {
      byteRate = view.getUint32(body + 8, true);
    } else if (id === "data") {
      if (byteRate <= 0) return null;
      // A recorder that streams to the file may leave the size unset (0 or all ones): the bytes
      // that are there count.
      const present = bytes.length - body;
      const dataBytes = size === 0 || size > present ? present : size;
      return dataBytes / byteRate;
    }
    at = body + size + (size % 2);
  }
  return null;
}

/**
 * Seconds of a FLAC stream by its STREAMINFO block; null when the stream does not begin so. A
 * stream that does not state its sample count (0) is bounded by its size only.
 */
export function flacSeconds(bytes: Uint8Array): number | null {
  if (bytes.length < 8 + 34 || ascii(bytes, 0, 4) !== "fLaC" || (bytes[4] & 0x7f) !== 0) return null;
  const length = (bytes[5] << 16) | (bytes[6] << 8) | bytes[7];
  if (length < 34) return null;
  const info = 8 + 10;
  const sampleRate = (bytes[info] << 12) | (bytes[info + 1] << 4) | (bytes[info + 2] >> 4);
  const samples = (bytes[info + 3] & 0x0f) * 2 ** 32 +
    ((bytes[info + 4] << 24) >>> 0) + (bytes[info + 5] << 16) + (bytes[info + 6] << 8) + bytes[info + 7];
  if (sampleRate <= 0) return null;
  return samples / sampleRate;
}
