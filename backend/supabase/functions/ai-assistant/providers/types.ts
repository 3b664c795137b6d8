// What a provider is given and what it answers. A provider's answer is raw: the function checks
// it against the action vocabulary before it leaves.
import type { Context, Mode, Previous } from "../request.ts";
import type { AudioMime } from "../limits.ts";

export interface Command {
  mode: Mode;
  text: string;
  context: Context;
  previous: Previous | null;
}

export interface Provider {
  readonly name: string;
  /** The answer as an object of the reply format, not yet checked. */
  answer(command: Command): Promise<Record<string, unknown>>;
}

export interface Transcriber {
  /** What was said in the recording; empty when nothing could be heard. */
  transcribe(audio: Uint8Array, mime: AudioMime): Promise<string>;
}
