// A local server that plays an OpenAI-compatible API and the backend's admission procedure for
// the function's tests: each answer is set by the test, each request is kept for it to read.
import { createHandler } from "../ai-assistant/handler.ts";

export interface Seen {
  path: string;
  headers: Headers;
  json?: any;
  form?: FormData;
}

export interface Answer {
  status?: number;
  body: unknown;
}

export class FakeServices {
  readonly seen: Seen[] = [];
  chat: Answer = { body: {} };
  transcription: Answer = { body: { text: "" } };
  admission: Answer = { body: { enabled: true, admitted: true } };
  private readonly server: Deno.HttpServer<Deno.NetAddr>;

  constructor() {
    this.server = Deno.serve({ hostname: "127.0.0.1", port: 0, onListen() {} }, (request) => this.serve(request));
  }

  get url(): string {
    return `http://127.0.0.1:${this.server.addr.port}`;
  }

  last(path: string): Seen | undefined {
    return this.seen.findLast((s) => s.path === path);
  }

  private async serve(request: Request): Promise<Response> {
    const path = new URL(request.url).pathname;
    const seen: Seen = { path, headers: request.headers };
    if (request.headers.get("content-type")?.startsWith("multipart/form-data")) seen.form = await request.formData();
    else seen.json = await request.json().catch(() => undefined);
    this.seen.push(seen);
    const answer = path === "/v1/chat/completions"
      ? this.chat
      : path === "/v1/audio/transcriptions"
      ? this.transcription
      : path === "/rest/v1/rpc/ai_begin_request"
      ? this.admission
      : { status: 404, body: {} };
    const body = typeof answer.body === "string" ? answer.body : JSON.stringify(answer.body);
    return new Response(body, { status: answer.status ?? 200, headers: { "content-type": "application/json" } });
  }

  async close() {
    await this.server.shutdown();
  }
}

/** A chat completion whose message content is the given text (JSON of a reply, usually). */
export const completion = (content: unknown, extra: Record<string, unknown> = {}) => ({
  choices: [{
    index: 0,
    finish_reason: "stop",
    message: { role: "assistant", content: typeof content === "string" ? content : JSON.stringify(content) },
    ...extra,
  }],
});

export const apiKey = "sk-test-4b1f0c9e-secret";
export const userToken = "eyJ.user-token-7d2a.sig";

/** The function with these secrets, its backend and its API both played by `services`. */
export function functionWith(services: FakeServices, secrets: Record<string, string>) {
  const env: Record<string, string> = { SUPABASE_URL: services.url, SUPABASE_ANON_KEY: "sb_publishable_x", ...secrets };
  return createHandler({ env: (name) => env[name] });
}

export const openAiSecrets = (services: FakeServices): Record<string, string> => ({
  AI_PROVIDER: "openai",
  AI_BASE_URL: `${services.url}/v1`,
  AI_API_KEY: apiKey,
  AI_CHAT_MODEL: "chat-model-1",
  AI_TRANSCRIPTION_MODEL: "transcribe-model-1",
});

export const generalContext = {
  notebooks: ["يعقوب"],
  customers: ["محمد"],
  currencies: ["SDG", "USD"],
  default_currency: "SDG",
};

export function post(body: unknown, token = userToken): Request {
  return new Request("http://function.test/functions/v1/ai-assistant", {
    method: "POST",
    headers: { authorization: `Bearer ${token}`, apikey: "sb_publishable_x", "content-type": "application/json" },
    body: JSON.stringify(body),
  });
}

/** A WAV recording's header with the given length; its data are silence. */
export function wav(seconds: number, byteRate = 100): Uint8Array {
  const data = Math.round(seconds * byteRate);
  const bytes = new Uint8Array(44 + data);
  const view = new DataView(bytes.buffer);
  const ascii = (at: number, text: string) => [...text].forEach((c, i) => (bytes[at + i] = c.charCodeAt(0)));
  ascii(0, "RIFF");
  view.setUint32(4, 36 + data, true);
  ascii(8, "WAVE");
  ascii(12, "fmt ");
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true); // PCM
  view.setUint16(22, 1, true); // mono
  view.setUint32(24, byteRate, true); // sample rate (8-bit mono: bytes per second)
  view.setUint32(28, byteRate, true);
  view.setUint16(32, 1, true);
  view.setUint16(34, 8, true);
  ascii(36, "data");
  view.setUint32(40, data, true);
  return bytes;
}

export const base64 = (bytes: Uint8Array) => btoa(String.fromCharCode(...bytes));
